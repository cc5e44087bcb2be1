// Writes the sample project's own sounds into a folder (made when missing):
// click.wav, a short click for buttons, and ambient.ogg, a soft chord that
// loops without a seam (every partial and every swell completes whole cycles
// in the loop's length). Every value is fixed: each run writes the same bytes.
//
//   make_sample_sounds <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include "VLDSound/tests/OggEncoder.h"
#include "VLDSound/tests/WavBuilder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned kRate = 44100;

void Put(std::string* pcm, double value)
{
    const double clipped = std::fmax(-1.0, std::fmin(1.0, value));
    const auto sample = static_cast<int16_t>(std::lround(clipped * 32767.0));
    char bytes[2];
    std::memcpy(bytes, &sample, 2);
    pcm->append(bytes, 2);
}

// 40 ms of a 2 kHz tone over a 1.2 kHz one, dying away fast: mono.
std::string ClickPcm()
{
    const unsigned frames = kRate * 40 / 1000;
    std::string pcm;
    for (unsigned f = 0; f < frames; ++f) {
        const double t = double(f) / kRate;
        const double envelope = std::exp(-t * 120.0) * std::fmin(1.0, f / 32.0);
        Put(&pcm, 0.7 * envelope * (0.7 * std::sin(2 * kPi * 2000.0 * t) + 0.3 * std::sin(2 * kPi * 1200.0 * t)));
    }
    return pcm;
}

// Eight seconds of stereo: three partials of a quiet chord, each side swelling
// on its own slow cycle. Frequencies are multiples of 1/8 Hz so that the last
// frame leads back into the first.
std::string AmbientPcm()
{
    const unsigned seconds = 8;
    const unsigned frames = kRate * seconds;
    const double partials[3][2] = {{110.0, 0.5}, {164.875, 0.3}, {220.25, 0.2}};
    std::string pcm;
    for (unsigned f = 0; f < frames; ++f) {
        const double t = double(f) / kRate;
        double tone = 0.0;
        for (const auto& p : partials) tone += p[1] * std::sin(2 * kPi * p[0] * t);
        const double left = 0.6 + 0.4 * std::sin(2 * kPi * t / seconds);
        const double right = 0.6 + 0.4 * std::sin(2 * kPi * 2.0 * t / seconds + kPi / 2);
        Put(&pcm, 0.25 * left * tone);
        Put(&pcm, 0.25 * right * tone);
    }
    return pcm;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_sounds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    soundtest::WavFields click;
    click.rate = kRate;
    click.data = ClickPcm();
    const std::string ambient = soundtest::EncodeOgg(AmbientPcm(), 2, kRate, 0.2f);
    if (ambient.empty()) {
        std::fprintf(stderr, "make_sample_sounds: the Ogg Vorbis encoder refused the stream\n");
        return 1;
    }
    if (!WriteFile(folder + "/click.wav", soundtest::BuildWav(click)) || !WriteFile(folder + "/ambient.ogg", ambient)) {
        std::fprintf(stderr, "make_sample_sounds: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
