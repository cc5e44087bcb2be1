/*
 * Reads the compressor's six parameters with defaults, then scales interleaved frames in place,
 * one gain per frame. The envelope carries over between calls and starts again only at frame 0.
 */
#include "AlCompressor.h"
#include <algorithm>
#include <cmath>
#include "AlSamples.h"

namespace vlaudio {

using namespace vlx;

namespace {

// The factor by which an envelope moves toward its target in one frame.
double Step(float milliseconds, u32 sampleRate)
{
    // At 10 ms and 44100 Hz, frames is 441 and the step is 1 − e^(−1/441), about 0.00227. Under
    // one frame the envelope jumps straight to its target.
    const double frames = milliseconds / 1000.0 * sampleRate;
    return frames < 1.0 ? 1.0 : 1.0 - std::exp(-1.0 / frames);
}

} // namespace

void AlCompressor::SetParameters(const float* values, u32 count)
{
    gain_ = ParameterAt(values, count, 0, 0.0f);
    attack_ = ParameterAt(values, count, 1, 10.0f);
    release_ = ParameterAt(values, count, 2, 200.0f);
    threshold_ = ParameterAt(values, count, 3, -20.0f);
    // Keeping the ratio at 1 or more keeps the slope between 0 and just under 1.
    ratio_ = std::max(1.0f, ParameterAt(values, count, 4, 3.0f));
    predelay_ = std::max(0.0f, ParameterAt(values, count, 5, 4.0f));
}

void AlCompressor::Apply(u8* frames, u32 count, u32 channels, u32 bitsPerSample, u64 firstFrame, u32 sampleRate)
{
    if (!on_ || count == 0) return;
    if (firstFrame == 0) envelope_ = 0.0;
    const double rise = Step(attack_, sampleRate);
    const double fall = Step(release_, sampleRate);
    const u32 ahead = static_cast<u32>(predelay_ / 1000.0f * sampleRate);
    const double slope = 1.0 - 1.0 / ratio_;
    for (u32 f = 0; f < count; ++f) {
        // The look-ahead stops at the last frame of this piece.
        const u32 heard = std::min(f + ahead, count - 1);
        double level = 0.0;
        for (u32 c = 0; c < channels; ++c)
            level = std::max(level, std::fabs(ReadSample(frames, heard * channels + c, bitsPerSample)));
        envelope_ += (level - envelope_) * (level > envelope_ ? rise : fall);
        const double decibels = envelope_ > 1e-6 ? 20.0 * std::log10(envelope_) : -120.0;
        const double over = std::max(0.0, decibels - threshold_);
        // With threshold −20 dB, ratio 3 and an envelope at −8 dB, over is 12 and the gain is −8
        // dB, about 0.4.
        const double gain = std::pow(10.0, (gain_ - over * slope) / 20.0);
        for (u32 c = 0; c < channels; ++c) {
            const u32 index = f * channels + c;
            WriteSample(frames, index, bitsPerSample, ReadSample(frames, index, bitsPerSample) * gain);
        }
    }
}

} // namespace vlaudio
