// A 640x480 movie of 60 frames (a moving pattern, lossy with a key frame every
// 12, and lossless), played through the media layer: frames per second of the
// decode alone on the calling thread and with the decoder's frame threads, and
// the time per frame of the copy into a 32-bit picture, the part a movie unit
// leaves on its main thread when a worker decodes.
//
// Then decode and upload, as a movie unit plays: each frame is copied into a
// dynamic texture of the OpenGL device stand-in (on a hidden offscreen window)
// and uploaded. Without the worker the main thread decodes, copies and uploads;
// with it a worker of its own decodes the next frame once the main thread has
// uploaded the last one, and the two take turns under one lock as the unit's
// worker and main thread do. Figures: frames per second of the whole pass and
// the main thread's busy time per frame (waits for the worker not counted).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "BenchTiming.h"
#include "MovieWriter.h"
#include "platform/d9/D9Factory.h"
#include "platform/media/MediaFileSource.h"
#include "platform/media/MediaMovie.h"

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
    *out = Timing{Median(decodes), Median(copies)};
    return true;
}

struct Playback {
    double framesPerSecond;
    double mainMicroseconds;
};

// The movie's current frame into the texture: lock, convert into it, unlock (the upload).
bool Upload(MediaMovie& movie, d9::Texture* texture)
{
    d9::LockedRect locked;
    if (texture->LockRect(0, &locked, nullptr, 0) != d9::D3D_OK) return false;
    const bool copied = movie.CopyToBuffer(locked.bits, locked.pitch, kHeight, MediaPixelFormat::Bgra32);
    return texture->UnlockRect(0) == d9::D3D_OK && copied;
}

// One pass over the movie. With a worker: it decodes frame n + 1 while the main
// thread is free, and the main thread uploads frame n once it is ready.
bool PlayOnce(const std::string& path, bool worker, d9::Texture* texture, Playback* out)
{
    MediaMovie movie;
    MediaMovie::Options options;
    options.soundTrack = -1;
    if (movie.Open(MediaFileSource::Open(path), options) != 0) return false;
    std::mutex lock;
    std::condition_variable changed;
    bool ready = false, wanted = true, finished = false, failed = false;
    auto decode = [&] {
        std::unique_lock<std::mutex> hold(lock);
        while (true) {
            changed.wait(hold, [&] { return wanted || finished; });
            if (finished) return;
            wanted = false;
            failed = !movie.DoFrame();
            finished = movie.NextFrame() || failed;
            ready = true;
            changed.notify_all();
        }
    };
    std::thread decoder;
    if (worker) decoder = std::thread(decode);
    double busy = 0;
    int frames = 0;
    const auto start = Clock::now();
    for (bool last = false; !last && !failed;) {
        if (worker) {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return ready; });
            const auto begin = Clock::now();
            ready = false;
            last = finished;
            if (!Upload(movie, texture)) failed = true;
            wanted = !last;
            busy += std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
            changed.notify_all();
        } else {
            const auto begin = Clock::now();
            failed = !movie.DoFrame() || !Upload(movie, texture);
            last = movie.NextFrame();
            busy += std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
        }
        ++frames;
    }
    const double seconds = Seconds(start);
    if (decoder.joinable()) {
        {
            std::lock_guard<std::mutex> hold(lock);
            finished = true;
        }
        changed.notify_all();
        decoder.join();
    }
    *out = Playback{frames / seconds, busy / frames};
    return !failed;
}

// Medians over runs.
bool Play(const std::string& path, bool worker, d9::Texture* texture, Playback* out)
{
    std::vector<double> rates, busy;
    for (int run = 0; run < kRuns; ++run) {
        Playback once{};
        if (!PlayOnce(path, worker, texture, &once)) return false;
        rates.push_back(once.framesPerSecond);
        busy.push_back(once.mainMicroseconds);
    }
    *out = Playback{Median(rates), Median(busy)};
    return true;
}

// The device stand-in on a hidden offscreen window and one dynamic 640x480 texture.
struct UploadTarget {
    d9::Factory* factory = nullptr;
    d9::Device* device = nullptr;
    d9::Texture* texture = nullptr;

    bool Open()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        factory = d9::CreateGLFactory(nullptr);
        if (!factory) return false;
        d9::PresentParameters pp;
        pp.backBufferWidth = kWidth;
        pp.backBufferHeight = kHeight;
        pp.backBufferFormat = d9::FMT_A8R8G8B8;
        pp.windowed = true;
        return factory->CreateDevice(0, d9::DEVTYPE_HAL, nullptr, d9::CREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                     &device) == d9::D3D_OK &&
               device->CreateTexture(kWidth, kHeight, 1, d9::USAGE_DYNAMIC, d9::FMT_A8R8G8B8, d9::POOL_DEFAULT,
                                     &texture) == d9::D3D_OK;
    }
    ~UploadTarget()
    {
        if (texture) texture->Release();
        if (device) device->Release();
        if (factory) factory->Release();
    }
};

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
    UploadTarget target;
    if (!target.Open()) {
        std::printf("decode and upload: no OpenGL 3.3 device here\n");
        std::filesystem::remove_all(dir);
        return 1;
    }
    std::printf("\ndecode and upload into a 640x480 texture\n%-14s %16s %16s %20s %20s\n", "movie", "fps, no worker",
                "fps, worker", "main us, no worker", "main us, worker");
    for (const Movie& m : movies) {
        const std::string path = (dir / (std::string(m.codec) + ".movie")).string();
        Playback inline_{}, threaded{};
        if (!Play(path, false, target.texture, &inline_) || !Play(path, true, target.texture, &threaded)) {
            std::printf("%-14s failed\n", m.name);
            status = 1;
            continue;
        }
        std::printf("%-14s %16.1f %16.1f %20.1f %20.1f\n", m.name, inline_.framesPerSecond, threaded.framesPerSecond,
                    inline_.mainMicroseconds, threaded.mainMicroseconds);
    }
    std::filesystem::remove_all(dir);
    return status;
}
