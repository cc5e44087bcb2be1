#include "AlCompressor.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlaudio {

using namespace vlx;

namespace {

float At(const float* values, u32 count, u32 i, float otherwise) { return i < count ? values[i] : otherwise; }

// One sample as a part of full scale, and back.
double Read(const u8* frames, u32 index, u32 bitsPerSample)
{
    if (bitsPerSample == 8) return (static_cast<double>(frames[index]) - 128.0) / 128.0;
    s16 v;
    std::memcpy(&v, frames + index * 2, 2);
    return v / 32768.0;
}

void Write(u8* frames, u32 index, u32 bitsPerSample, double value)
{
    value = std::max(-1.0, std::min(value, 1.0));
    if (bitsPerSample == 8) {
        frames[index] = static_cast<u8>(std::min(255L, std::lround(128.0 + value * 128.0)));
        return;
    }
    const s16 v = static_cast<s16>(std::min(32767L, std::lround(value * 32768.0)));
    std::memcpy(frames + index * 2, &v, 2);
}

// The factor by which an envelope moves toward its target in one frame.
double Step(float milliseconds, u32 sampleRate)
{
    const double frames = milliseconds / 1000.0 * sampleRate;
    return frames < 1.0 ? 1.0 : 1.0 - std::exp(-1.0 / frames);
}

} // namespace

void AlCompressor::SetParameters(const float* values, u32 count)
{
    gain_ = At(values, count, 0, 0.0f);
    attack_ = At(values, count, 1, 10.0f);
    release_ = At(values, count, 2, 200.0f);
    threshold_ = At(values, count, 3, -20.0f);
    ratio_ = std::max(1.0f, At(values, count, 4, 3.0f));
    predelay_ = std::max(0.0f, At(values, count, 5, 4.0f));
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
        const u32 heard = std::min(f + ahead, count - 1);
        double level = 0.0;
        for (u32 c = 0; c < channels; ++c)
            level = std::max(level, std::fabs(Read(frames, heard * channels + c, bitsPerSample)));
        envelope_ += (level - envelope_) * (level > envelope_ ? rise : fall);
        const double decibels = envelope_ > 1e-6 ? 20.0 * std::log10(envelope_) : -120.0;
        const double over = std::max(0.0, decibels - threshold_);
        const double gain = std::pow(10.0, (gain_ - over * slope) / 20.0);
        for (u32 c = 0; c < channels; ++c) {
            const u32 index = f * channels + c;
            Write(frames, index, bitsPerSample, Read(frames, index, bitsPerSample) * gain);
        }
    }
}

} // namespace vlaudio
