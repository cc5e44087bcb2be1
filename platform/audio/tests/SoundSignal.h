#pragma once
// Test signals and their measures: generated PCM, and the level and pitch of
// what the loopback device mixed (interleaved 16-bit stereo).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace soundtest {

constexpr double kPi = 3.14159265358979323846;

// A sine of `frames` frames as 16-bit little-endian PCM, the same on every channel.
inline std::string Sine16(unsigned frames, unsigned channels, double hz, unsigned rate, double amplitude)
{
    std::string bytes(frames * channels * 2, '\0');
    for (unsigned f = 0; f < frames; ++f) {
        const auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * kPi * hz * f / rate)));
        for (unsigned c = 0; c < channels; ++c) std::memcpy(&bytes[(f * channels + c) * 2], &v, 2);
    }
    return bytes;
}

// A ramp that never repeats within 65536 frames: makes every position recognisable.
inline std::string Ramp16(unsigned frames, unsigned channels)
{
    std::string bytes(frames * channels * 2, '\0');
    for (unsigned f = 0; f < frames; ++f) {
        for (unsigned c = 0; c < channels; ++c) {
            const auto v = static_cast<int16_t>(static_cast<int>((f * 7 + c * 1000) % 20000) - 10000);
            std::memcpy(&bytes[(f * channels + c) * 2], &v, 2);
        }
    }
    return bytes;
}

inline int16_t SampleAt(const std::string& pcm, unsigned index)
{
    int16_t v;
    std::memcpy(&v, &pcm[index * 2], 2);
    return v;
}

// Root mean square of one channel (0 left, 1 right) over frames [from, to).
inline double Rms(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t f = from; f < to; ++f) {
        const double v = stereo[f * 2 + channel];
        sum += v * v;
    }
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Sign changes of one channel over frames [from, to), ignoring samples near zero.
inline int ZeroCrossings(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to)
{
    int crossings = 0;
    int last = 0;
    for (size_t f = from; f < to; ++f) {
        const int v = stereo[f * 2 + channel];
        const int sign = v > 64 ? 1 : v < -64 ? -1 : 0;
        if (sign != 0) {
            if (last != 0 && sign != last) ++crossings;
            last = sign;
        }
    }
    return crossings;
}

// The mixer's delay: frames before the left channel first carries a loud
// sample (the test sources start loud).
inline unsigned MixerLag(const std::vector<int16_t>& stereo)
{
    for (size_t f = 0; f < stereo.size() / 2; ++f)
        if (std::abs(static_cast<int>(stereo[f * 2])) > 100) return static_cast<unsigned>(f);
    return static_cast<unsigned>(stereo.size() / 2);
}

// Largest absolute sample of one channel over frames [from, to).
inline int Peak(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to)
{
    int peak = 0;
    for (size_t f = from; f < to; ++f) peak = std::max(peak, std::abs(static_cast<int>(stereo[f * 2 + channel])));
    return peak;
}

} // namespace soundtest
