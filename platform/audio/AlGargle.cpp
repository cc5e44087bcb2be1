#include "AlGargle.h"
#include <cmath>
#include "AlSamples.h"

namespace vlaudio {

using namespace vlx;

void AlGargle::SetParameters(const float* values, u32 count)
{
    const float rate = count > 0 ? values[0] : 20.0f;
    rate_ = !(rate >= 1.0f) ? 1u : rate > 1000.0f ? 1000u : static_cast<u32>(rate);
    square_ = count > 1 && values[1] >= 0.5f;
}

// Each cycle starts at full level: the triangle falls to silence half way and
// rises again, the square holds full level for the first half.
void AlGargle::Apply(u8* frames, u32 count, u32 channels, u32 bitsPerSample, u64 firstFrame, u32 sampleRate) const
{
    if (!on_ || sampleRate == 0) return;
    for (u32 f = 0; f < count; ++f) {
        const double phase = static_cast<double>((firstFrame + f) * rate_ % sampleRate) / sampleRate;
        const double gain = square_ ? (phase < 0.5 ? 1.0 : 0.0) : std::fabs(2.0 * phase - 1.0);
        for (u32 c = 0; c < channels; ++c) {
            const u32 index = f * channels + c;
            WriteSample(frames, index, bitsPerSample, ReadSample(frames, index, bitsPerSample) * gain);
        }
    }
}

} // namespace vlaudio
