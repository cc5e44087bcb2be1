// Sound module figures on the loopback device, mixed at the pace of real
// time: 64 streamed voices (half WAV, half Ogg Vorbis) and 200 static
// looping voices at once, with the CPU time each second of audio costs (the
// mixer's share and the streaming workers' share) and the workers' wake-ups;
// then the decode speed of the WAV and Ogg readers against the libraries
// alone (a plain copy for WAV, vorbisfile over memory for Ogg).
#include <time.h>
#include <vorbis/vorbisfile.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>
#include "VLDSoundOggReader.h"
#include "VLDSoundWAVReader.h"
#include "VLDSound/tests/OggEncoder.h"
#include "VLDSound/tests/SoundHost.h"
#include "VLDSound/tests/WavBuilder.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/tests/SoundSignal.h"
#include "support/FakeCore.h"
#include "support/MemoryFileSystem.h"
#include "vlx/IVLCriticalSection.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/IVLSound.h"
#include "vlx/IVLSoundDevice.h"
#include "vlx/IVLThread.h"
#include "vlx/IVLThreadFactory.h"
#include "vlx/VLModuleCreateInfo.h"

// The sound module is linked in directly: main creates it through DllCreateModule and ends with
// Release(3) followed by DllCloseModule.
extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace {

using namespace vlx;
using Clock = std::chrono::steady_clock;

constexpr unsigned kRate = vlaudio::kLoopbackRate;
constexpr int kStreamed = 64;
constexpr int kStatic = 200;
constexpr double kSeconds = 8.0;

// Takes either the process-wide or the calling thread's CPU clock and returns its reading in
// seconds.
double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Raised on every return from Worker::Wait, whether a timeout or the worker's release ended the
// wait.
std::atomic<long> g_wakeUps{0};

// Real worker threads whose pauses count the wake-ups.
class CountingThreads : public IVLThreadFactory {
public:
    // Each worker starts with one reference; the last Release marks it released, wakes a pending
    // Wait, joins the job's thread and deletes the worker.
    class Worker : public IVLThread {
    public:
        int QueryInterface(const u64*, void** out) override
        {
            *out = nullptr;
            // Answers no interface for any id: it sets out to null and returns 2.
            return 2;
        }
        int AddRef() override { return ++refs_; }
        int Release() override
        {
            const int left = --refs_;
            if (left == 0) {
                {
                    std::lock_guard<std::mutex> hold(mutex_);
                    released_ = true;
                }
                wake_.notify_all();
                if (thread_.joinable()) thread_.join();
                delete this;
            }
            return left;
        }
        int Run(VLThreadJob job, void* data, bool) override
        {
            // The job runs on its own std::thread and gets this worker, so it can call Wait on it;
            // the bool argument is ignored.
            thread_ = std::thread([this, job, data] { job(this, data); });
            return 0;
        }
        int SetPriority(int) override { return 0; }
        int Wait(float seconds) override
        {
            std::unique_lock<std::mutex> hold(mutex_);
            // Blocks until the timeout runs out or the worker is released; either way the return
            // counts as one wake-up.
            wake_.wait_for(hold, std::chrono::duration<float>(seconds), [this] { return released_; });
            ++g_wakeUps;
            return 0;
        }

    private:
        std::atomic<int> refs_{1};
        std::mutex mutex_;
        std::condition_variable wake_;
        bool released_ = false;
        std::thread thread_;
    };

    // Built on a recursive mutex, so a thread that already holds the lock can Enter again.
    class Lock : public IVLCriticalSection {
    public:
        int QueryInterface(const u64*, void** out) override
        {
            *out = nullptr;
            return 2;
        }
        int AddRef() override { return ++refs_; }
        int Release() override
        {
            const int left = --refs_;
            if (left == 0) delete this;
            return left;
        }
        int Enter() override
        {
            mutex_.lock();
            return 0;
        }
        int Leave() override
        {
            mutex_.unlock();
            return 0;
        }

    private:
        std::atomic<int> refs_{1};
        std::recursive_mutex mutex_;
    };

    int QueryInterface(const u64* id, void** out) override
    {
        if (AnswerInterface<IVLThreadFactory>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    IVLThread* CreateThread() override { return new Worker(); }
    // This factory offers no events: CreateEvent returns nullptr.
    IVLThreadEvent* CreateEvent() override { return nullptr; }
    IVLCriticalSection* CreateCriticalSection() override { return new Lock(); }
    int Sleep(float seconds) override
    {
        std::this_thread::sleep_for(std::chrono::duration<float>(seconds));
        return 0;
    }
};

std::string Wav(const std::string& pcm, unsigned channels)
{
    soundtest::WavFields fields;
    fields.channels = static_cast<uint16_t>(channels);
    fields.rate = kRate;
    fields.data = pcm;
    return soundtest::BuildWav(fields);
}

void Voices(vlxtest::MemoryFileSystem& files, IVLModuleExt* module)
{
    // The same PCM is stored both as WAV and as Ogg, so the two streamed kinds play identical
    // audio.
    const std::string music = soundtest::Sine16(kRate * 12, 2, 220.0, kRate, 3000.0);
    files.files["C:\\music.wav"] = Wav(music, 2);
    files.files["C:\\music.ogg"] = soundtest::EncodeOgg(music, 2, kRate);
    files.files["C:\\click.wav"] = Wav(soundtest::Sine16(kRate, 1, 880.0, kRate, 500.0), 1);
    IVLSoundDevice* device = QueryInterfaceT<IVLSoundDevice>(module);
    std::vector<IVLSound*> sounds;
    for (int i = 0; i < kStreamed; ++i) {
        IVLSound* sound = nullptr;
        // Odd indices open the Ogg file and even ones the WAV file, 32 of each; any sound that
        // fails to open is left out, so the printed voice count can be below 264.
        device->GetSound(i % 2 ? "C:\\music.ogg" : "C:\\music.wav", &sound, true);
        if (sound) sounds.push_back(sound);
    }
    for (int i = 0; i < kStatic; ++i) {
        IVLSound* sound = nullptr;
        device->GetSound("C:\\click.wav", &sound, false);
        if (sound) sounds.push_back(sound);
    }
    for (IVLSound* sound : sounds) {
        sound->SetVolume(40);
        sound->Play(true);
    }

    const long wakeUpsBefore = g_wakeUps;
    const double processBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double mixer = 0.0;
    // The loop renders 800 blocks of 441 stereo frames; block b ends at 10 ms × (b + 1), so the
    // run lasts about 8 s, and Update(0.02) on every other block matches that 20 ms pace.
    std::vector<int16_t> block(441 * 2);
    const auto start = Clock::now();
    const int blocks = static_cast<int>(kSeconds * 100);
    for (int b = 0; b < blocks; ++b) {
        // Only the main thread's CPU time around rendering and updating counts as mixer time; the
        // process total minus that share is reported as the workers' time.
        const double before = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        vlaudio::RenderLoopback(block.data(), 441);
        if (b % 2 == 0) module->Update(0.02f);
        mixer += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
        // Sleeping to an absolute deadline keeps late wake-ups from adding up over the run.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (b + 1)));
    }
    const double total = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    const long wakeUps = g_wakeUps - wakeUpsBefore;
    std::printf("voices: %zu (%d streamed, %d static), %.0f s of audio mixed in real time\n", sounds.size(), kStreamed,
                kStatic, kSeconds);
    std::printf("  CPU per second of audio: %.1f ms (mixer and main thread %.1f ms, streaming workers %.1f ms)\n",
                1000.0 * total / kSeconds, 1000.0 * mixer / kSeconds, 1000.0 * (total - mixer) / kSeconds);
    // The rate is divided by the 64 streamed voices; for example, 5,120 wake-ups over 8 s give
    // 10.0.
    std::printf("  worker wake-ups: %ld (%.1f per worker per second)\n", wakeUps,
                static_cast<double>(wakeUps) / kStreamed / kSeconds);
    for (IVLSound* sound : sounds) sound->Release();
}

// Calls read at least once and repeats it until a second has passed; for example, 2,000,000 bytes
// read 300 times in 1.0 s give 600 MB/s.
template <class Read>
double MegabytesPerSecond(u32 bytes, Read read)
{
    const auto start = Clock::now();
    int rounds = 0;
    do {
        read();
        ++rounds;
    } while (Clock::now() - start < std::chrono::seconds(1));
    return bytes * static_cast<double>(rounds) / 1e6 / std::chrono::duration<double>(Clock::now() - start).count();
}

struct Memory {
    const std::string* bytes;
    size_t position;
};

// Returns the number of bytes copied, which equals the item count when size is 1; at the end of
// the data it returns 0, and vorbisfile treats that as the end of the stream.
size_t MemoryRead(void* out, size_t size, size_t count, void* source)
{
    Memory* m = static_cast<Memory*>(source);
    const size_t n = std::min(size * count, m->bytes->size() - m->position);
    std::memcpy(out, m->bytes->data() + m->position, n);
    m->position += n;
    return n;
}

int MemorySeek(void* source, ogg_int64_t offset, int origin)
{
    Memory* m = static_cast<Memory*>(source);
    // The base is 0 for SEEK_SET, the current position for SEEK_CUR, and the data's size
    // otherwise.
    const long long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? m->position : m->bytes->size();
    m->position = static_cast<size_t>(base + offset);
    return 0;
}

long MemoryTell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->position); }

void DecodeSpeed(vlxtest::MemoryFileSystem& files)
{
    const u32 chunk = 65536;
    std::vector<char> out(chunk);
    for (const char* name : {"C:\\music.wav", "C:\\music.ogg"}) {
        const bool isOgg = std::strstr(name, ".ogg") != nullptr;
        IVLSoundReader* reader = isOgg ? static_cast<IVLSoundReader*>(VLDSoundOggReader::Instance())
                                       : static_cast<IVLSoundReader*>(VLDSoundWAVReader::Instance());
        VLReaderHandle handle = nullptr;
        reader->Open(name, &handle);
        VLSoundStreamFormat format;
        reader->GetFormat(handle, &format);
        // Reads chunk-sized pieces until totalBytes is covered; the last call can ask for more
        // than is left.
        const double ours = MegabytesPerSecond(format.totalBytes, [&] {
            for (u32 done = 0; done < format.totalBytes; done += chunk) reader->Read(handle, out.data(), chunk);
        });
        reader->Close(handle);
        const std::string& bytes = files.files[name];
        double alone = 0.0;
        if (isOgg) {
            alone = MegabytesPerSecond(format.totalBytes, [&] {
                Memory memory{&bytes, 0};
                OggVorbis_File file;
                // With no close callback, ov_clear leaves the bytes alone; they stay owned by the
                // file system's map.
                ov_open_callbacks(&memory, &file, nullptr, 0, {MemoryRead, MemorySeek, nullptr, MemoryTell});
                int section = 0;
                for (u32 done = 0; done < format.totalBytes;) {
                    // In vorbisfile's terms the arguments ask for little-endian, 2-byte, signed
                    // samples.
                    const long got = ov_read(&file, out.data(), static_cast<int>(chunk), 0, 2, 1, &section);
                    if (got <= 0) break;
                    done += static_cast<u32>(got);
                }
                ov_clear(&file);
            });
        } else {
            alone = MegabytesPerSecond(format.totalBytes, [&] {
                for (u32 done = 0; done < format.totalBytes; done += chunk)
                    std::memcpy(out.data(), bytes.data() + 44 + done % (format.totalBytes - chunk), chunk);
            });
        }
        // Gives the megabytes one second of 16-bit audio takes; for a 44,100 Hz stereo file that
        // is 0.1764, so 600 MB/s prints about 3401x.
        const double realTime = format.sampleRate * format.channels * 2 / 1e6;
        std::printf("%s decode: reader %.1f MB/s (%.0fx real time), library alone %.1f MB/s (%.0fx real time)\n",
                    isOgg ? "Ogg" : "WAV", ours, ours / realTime, alone, alone / realTime);
    }
}

} // namespace

int main()
{
    // The loopback output is chosen before the module is created, so the mixer renders only when
    // RenderLoopback asks.
    vlaudio::SetAudioOutput(vlaudio::AudioOutput::Loopback);
    vlxtest::MemoryFileSystem files;
    soundtest::SoundHost host;
    CountingThreads threads;
    vlxtest::FakeCore core;
    // The fake core offers the host, the counting thread factory and the in-memory file system to
    // the module.
    core.Add(&host);
    core.Add(&threads);
    core.Add(&files);
    const VLModuleCreateInfo info{&core, nullptr};
    IVLModuleExt* module = DllCreateModule(&info);
    // The module is initialised through stages 0 to 3 in order, and Release(3) at the end matches
    // the last stage.
    for (int stage = 0; stage <= 3; ++stage) module->Init(stage);
    // Without a device, the run stops with exit code 1 before any voice is made.
    if (!QueryInterfaceT<IVLSoundDevice>(module)) {
        std::printf("no loopback device\n");
        return 1;
    }
    Voices(files, module);
    DecodeSpeed(files);
    module->Release(3);
    DllCloseModule();
    return 0;
}
