#pragma once
// What the effects worked into a voice's samples share: a parameter from a
// record that may be short, and one sample of 8-bit unsigned or 16-bit
// signed interleaved frames as a part of full scale, and back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "vlx/VLTypes.h"

namespace vlaudio {

inline float ParameterAt(const float* values, vlx::u32 count, vlx::u32 i, float otherwise = 0.0f)
{
    return i < count ? values[i] : otherwise;
}

inline double ReadSample(const vlx::u8* frames, vlx::u32 index, vlx::u32 bitsPerSample)
{
    if (bitsPerSample == 8) return (static_cast<double>(frames[index]) - 128.0) / 128.0;
    vlx::s16 v;
    std::memcpy(&v, frames + index * 2, 2);
    return v / 32768.0;
}

inline void WriteSample(vlx::u8* frames, vlx::u32 index, vlx::u32 bitsPerSample, double value)
{
    value = std::max(-1.0, std::min(value, 1.0));
    if (bitsPerSample == 8) {
        frames[index] = static_cast<vlx::u8>(std::min(255L, std::lround(128.0 + value * 128.0)));
        return;
    }
    const vlx::s16 v = static_cast<vlx::s16>(std::min(32767L, std::lround(value * 32768.0)));
    std::memcpy(frames + index * 2, &v, 2);
}

} // namespace vlaudio
