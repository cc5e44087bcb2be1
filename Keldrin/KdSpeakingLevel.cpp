#include "KdSpeakingLevel.h"
#include <cmath>
#include <cstdlib>

namespace vlx {

u32 KdSpeakingLevel::WindowBytes(const VLSoundBufferFormat& format)
{
    const u64 bytes = u64(format.channels) * format.sampleRate * format.bitsPerSample * 100 / 8000;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(bytes);
}

// The format comes from the sound's file, whose header can claim any rate:
// the buffer is sized by the data the sound decoded, never by the claim alone.
u32 KdSpeakingLevel::WindowBytes(const VLSoundBufferFormat& format, float duration)
{
    const double held = double(duration) * format.channels * format.sampleRate * format.bitsPerSample / 8.0;
    if (!std::isfinite(held) || held < 0.0) return 0;
    const u32 window = WindowBytes(format);
    return held < window ? static_cast<u32>(std::ceil(held)) : window;
}

float KdSpeakingLevel::Level(const VLSoundBufferFormat& format, const u8* data, u32 count)
{
    // Nothing read reads as silence rather than a division by zero.
    if (count == 0 || !data) return 0.0f;
    double level = 0.0;
    if (format.bitsPerSample == 8) {
        u64 sum = 0;
        for (u32 i = 0; i < count; ++i) sum += data[i];
        level = static_cast<double>(sum) / (static_cast<double>(count) * 255.0);
    } else if (format.bitsPerSample == 16) {
        u64 sum = 0;
        for (u32 i = 0; i + 1 < count; i += 2) {
            const s16 sample = static_cast<s16>(u16(data[i]) | u16(data[i + 1]) << 8);
            sum += static_cast<u64>(std::abs(static_cast<int>(sample)));
        }
        level = static_cast<double>(sum) / (static_cast<double>(count) * 16383.0);
    }
    return level > 1.0 ? 1.0f : static_cast<float>(level);
}

} // namespace vlx
