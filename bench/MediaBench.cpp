// A 640x480 movie of 60 frames (a moving pattern, lossy with a key frame every
// 12, and lossless), played through the media layer: frames per second of the
// decode alone on the calling thread and with the decoder's frame threads, and
// the time per frame of the copy into a 32-bit picture, the part a movie unit
// leaves on its main thread when a worker decodes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "MovieWriter.h"
#include "platform/media/MediaFileSource.h"
#include "platform/media/MediaMovie.h"

using Clock = std::chrono::steady_clock;
using vlxtools::MovieWriter;
using namespace vlmedia;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 60;
constexpr int kRuns = 5;

struct Timing {
    double decodeFps;
    double copyMicroseconds;
};

// Median over runs of a whole pass: decode rate, and copy time per frame.
bool Measure(const std::string& path, bool singleThreaded, Timing* out)
{
    std::vector<double> decodes, copies;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int run = 0; run < kRuns; ++run) {
        MediaMovie movie;
        MediaMovie::Options options;
        options.singleThreaded = singleThreaded;
        options.soundTrack = -1;
        if (movie.Open(MediaFileSource::Open(path), options) != 0) return false;
        double decode = 0, copy = 0;
        int frames = 0;
        do {
            const auto start = Clock::now();
            if (!movie.DoFrame()) return false;
            const auto decoded = Clock::now();
            movie.CopyToBuffer(picture.data(), kWidth * 4, kHeight, MediaPixelFormat::Bgra32);
            copy += std::chrono::duration<double, std::micro>(Clock::now() - decoded).count();
            decode += std::chrono::duration<double>(decoded - start).count();
            ++frames;
        } while (!movie.NextFrame());
        decodes.push_back(frames / decode);
        copies.push_back(copy / frames);
    }
    std::sort(decodes.begin(), decodes.end());
    std::sort(copies.begin(), copies.end());
    *out = Timing{decodes[kRuns / 2], copies[kRuns / 2]};
    return true;
}

} // namespace

int main()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velmora-media-bench";
    std::filesystem::create_directories(dir);
    MovieWriter::Spec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.frames = kFrames;
    spec.framesPerSecond = 30;
    spec.keyFrameInterval = 12;
    spec.pixel = [](int x, int y, int k) {
        return 0xFF000000u | static_cast<std::uint32_t>((x + 4 * k) & 0xFF) << 16 |
               static_cast<std::uint32_t>((y * 2 + k) & 0xFF) << 8 | static_cast<std::uint32_t>((x ^ y) & 0xFF);
    };
    struct Movie {
        const char* name;
        const char* container;
        const char* codec;
    } movies[] = {{"mpeg4 in avi", "avi", "mpeg4"}, {"ffv1 in mkv", "matroska", "ffv1"}};
    std::printf("%-14s %22s %22s %20s\n", "movie", "decode fps, 1 thread", "decode fps, threads", "copy us per frame");
    int status = 0;
    for (const Movie& m : movies) {
        spec.container = m.container;
        spec.videoCodec = m.codec;
        const std::string path = (dir / (std::string(m.codec) + ".movie")).string();
        const std::string error = MovieWriter::Write(spec, path);
        Timing single{}, threaded{};
        if (!error.empty() || !Measure(path, true, &single) || !Measure(path, false, &threaded)) {
            std::printf("%-14s failed %s\n", m.name, error.c_str());
            status = 1;
            continue;
        }
        std::printf("%-14s %22.1f %22.1f %20.1f\n", m.name, single.decodeFps, threaded.decodeFps,
                    single.copyMicroseconds);
    }
    std::filesystem::remove_all(dir);
    return status;
}
