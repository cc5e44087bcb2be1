// A movie played by its own streaming thread into a renderer: bottom-up
// bitmaps handed over as frames fall due on the clock, the event at the end,
// and the position set again for the next lap.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include "TestMovies.h"
#include "ZeroTailSource.h"
#include "platform/media/MediaAudioRenderer.h"
#include "platform/media/MediaDemuxer.h"
#include "platform/media/MediaGraph.h"
#include "platform/media/MediaManualClock.h"
#include "platform/media/MediaMemorySource.h"
#include "platform/media/MediaSource.h"
#include "platform/media/MediaVideoRenderer.h"

namespace {

using namespace vlmedia;
using namespace mediatest;

const TestMovies& Movies()
{
    return TestMovies::Get();
}

// Keeps what the streaming thread hands over, under its own lock as a renderer must.
class RecordingRenderer : public MediaVideoRenderer {
public:
    void SetMediaType(unsigned width, unsigned height) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        width_ = width;
        height_ = height;
    }

    void DoRenderSample(const std::uint8_t* data, std::size_t size) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.emplace_back(data, data + size);
        arrived_.notify_all();
    }

    // Waits, at most a long while, for the count of samples; the samples then.
    std::vector<std::vector<std::uint8_t>> WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return samples_.size() >= count; });
        return samples_;
    }

    unsigned width_ = 0, height_ = 0;

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::vector<std::uint8_t>> samples_;
};

// The painted frame a bottom-up solid bitmap shows, -1 when none.
int FrameOf(const std::vector<std::uint8_t>& bitmap, const TestMovie& movie)
{
    const std::uint32_t colour = bitmap[0] | bitmap[1] << 8 | bitmap[2] << 16;
    for (int k = 0; k < movie.spec.frames; ++k) {
        if ((MovieWriter::SolidColour(k) & 0xFFFFFF) == colour) return k;
    }
    return -1;
}

// A ring of a fixed size that nothing plays: it keeps what the streaming
// thread writes since the last flush, and how it was driven.
class RecordingSound : public MediaAudioRenderer {
public:
    static constexpr std::size_t kRingFrames = 12000;

    bool SetFormat(int sampleRate) override
    {
        rate_ = sampleRate;
        return true;
    }
    std::size_t Room() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return kRingFrames - samples_.size() / 2;
    }
    void Write(const std::int16_t* samples, std::size_t frames) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.insert(samples_.end(), samples, samples + frames * 2);
        changed_.notify_all();
    }
    void Run() override { Drive(true); }
    void Pause() override { Drive(false); }
    void Flush() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.clear();
        ++flushes_;
    }

    // Waits, at most a long while, until the ring is full; what it holds then.
    std::vector<std::int16_t> WaitFull()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return samples_.size() >= kRingFrames * 2; });
        return samples_;
    }
    bool WaitRunning(bool running)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return running_ == running; });
    }
    int Flushes()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return flushes_;
    }

    int rate_ = 0;

private:
    void Drive(bool running)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = running;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::int16_t> samples_;
    bool running_ = false;
    int flushes_ = 0;
};

// The frames of a ring that differ from the movie's tone over its length,
// then from silence: -1 when none does.
long FirstWrongFrame(const std::vector<std::int16_t>& ring, const TestMovie& test)
{
    const MovieWriter::Tone& tone = test.spec.tones[0];
    const long toneFrames = static_cast<long>(test.spec.frames) * tone.sampleRate / test.spec.framesPerSecond;
    for (long i = 0; i < static_cast<long>(ring.size() / 2); ++i) {
        for (int c = 0; c < 2; ++c) {
            const std::int16_t want = i < toneFrames ? MovieWriter::ToneSample(tone, c, i) : std::int16_t{0};
            if (ring[static_cast<std::size_t>(i) * 2 + c] != want) return i;
        }
    }
    return -1;
}

bool WaitForEvent(MediaGraph& graph, long* code)
{
    for (int i = 0; i < 4000; ++i) {
        if (graph.GetEvent(code)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(MediaGraph, PlaysEachFrameAsItFallsDueThenCompletes)
{
    const TestMovie& test = Movies().solid;
    MediaManualClock clock;
    RecordingRenderer renderer;
    MediaGraph graph;
    ASSERT_EQ(graph.RenderFile(MediaFileSource::Open(test.path), &renderer, &clock), 0);
    EXPECT_EQ(renderer.width_, 32u);
    EXPECT_EQ(renderer.height_, 24u);
    graph.Run();
    // One frame period at a time: each step lets exactly one more frame through.
    for (std::size_t k = 0; k < 10; ++k) {
        const auto samples = renderer.WaitFor(k + 1);
        ASSERT_EQ(samples.size(), k + 1);
        EXPECT_EQ(FrameOf(samples[k], test), static_cast<int>(k));
        ASSERT_EQ(samples[k].size(), 32u * 3 * 24);
        clock.Advance(100000);
    }
    long code = 0;
    ASSERT_TRUE(WaitForEvent(graph, &code));
    EXPECT_EQ(code, MediaGraph::kEventComplete);
    EXPECT_FALSE(graph.GetEvent(&code));

    // Looping: back to the start, and the first frame comes at once.
    graph.SetCurrentPosition(0.0);
    const auto samples = renderer.WaitFor(11);
    ASSERT_EQ(samples.size(), 11u);
    EXPECT_EQ(FrameOf(samples[10], test), 0);
}

TEST(MediaGraph, APositionInSecondsPicksItsFrame)
{
    const TestMovie& test = Movies().solid;
    MediaManualClock clock;
    RecordingRenderer renderer;
    MediaGraph graph;
    ASSERT_EQ(graph.RenderFile(MediaFileSource::Open(test.path), &renderer, &clock), 0);
    graph.SetCurrentPosition(0.55);
    graph.Run();
    auto samples = renderer.WaitFor(1);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(FrameOf(samples[0], test), 5);
    graph.Stop();
    graph.Run();
    samples = renderer.WaitFor(2);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(FrameOf(samples[1], test), 0) << "stop goes back to the start";
}

// Positions a script can give that no frame number holds: not a number and
// anything before the start is the first frame, anything past the integer
// range the last.
TEST(MediaGraph, APositionOutsideEveryFrameNumberGoesToTheFirstOrTheLastFrame)
{
    const TestMovie& test = Movies().solid;
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        int frame;
    } cases[] = {{std::nan(""), 0}, {-inf, 0}, {-1e38, 0}, {inf, 9}, {1e38, 9}, {4.3e8, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        MediaManualClock clock;
        RecordingRenderer renderer;
        MediaGraph graph;
        ASSERT_EQ(graph.RenderFile(MediaFileSource::Open(test.path), &renderer, &clock), 0);
        graph.SetCurrentPosition(c.seconds);
        graph.Run();
        const auto samples = renderer.WaitFor(1);
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_EQ(FrameOf(samples[0], test), c.frame);
    }
}

TEST(MediaGraph, BitmapsRunBottomUpWithPaddedRows)
{
    const TestMovie& test = Movies().alpha;
    MediaManualClock clock;
    RecordingRenderer renderer;
    MediaGraph graph;
    ASSERT_EQ(graph.RenderFile(MediaFileSource::Open(test.path), &renderer, &clock), 0);
    graph.Run();
    const auto samples = renderer.WaitFor(1);
    ASSERT_EQ(samples.size(), 1u);
    const int w = test.spec.width, h = test.spec.height;
    const std::size_t stride = (w * 3 + 3) & ~3;
    ASSERT_EQ(samples[0].size(), stride * h);
    for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &samples[0][r * stride + x * 3];
            const std::uint32_t want = Painted(test.spec, x, h - 1 - r, 0) & 0xFFFFFF;
            EXPECT_EQ(static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16), want) << x << "," << r;
        }
    }
}

TEST(MediaGraph, AMovieThatDoesNotOpenStartsNoWorker)
{
    const std::string noise(2000, '\x42');
    RecordingRenderer renderer;
    MediaGraph graph;
    EXPECT_LT(graph.RenderFile(std::make_unique<MediaMemorySource>(noise.data(), noise.size()), &renderer), 0);
    EXPECT_FALSE(graph.IsBuilt());
    EXPECT_EQ(renderer.width_, 0u);
    graph.Run();
    graph.Stop();
    long code = 0;
    EXPECT_FALSE(graph.GetEvent(&code));
}

} // namespace

namespace {

// The sound is written ahead while the graph still stands at its first
// picture, whole and in order, silence after its end; it runs and pauses with
// the pictures, and a new position writes it again from there.
TEST(MediaGraph, SoundIsWrittenAheadAndFollowsThePictures)
{
    const TestMovie& test = Movies().solid;
    MediaManualClock clock;
    RecordingRenderer renderer;
    RecordingSound sound;
    MediaGraph graph;
    ASSERT_EQ(graph.RenderFile(MediaFileSource::Open(test.path), &renderer, &clock, &sound), 0);
    EXPECT_TRUE(graph.HasSound());
    EXPECT_EQ(sound.rate_, 8000);
    EXPECT_EQ(FirstWrongFrame(sound.WaitFull(), test), -1);

    graph.Run();
    EXPECT_TRUE(sound.WaitRunning(true));
    ASSERT_EQ(renderer.WaitFor(1).size(), 1u);
    graph.Pause();
    EXPECT_TRUE(sound.WaitRunning(false));

    // Played to its end, then back to the start as a loop does.
    graph.Run();
    ASSERT_TRUE(sound.WaitRunning(true)); // the clock moves once the pictures run again
    for (std::size_t k = 1; k < 10; ++k) {
        clock.Advance(100000);
        ASSERT_EQ(renderer.WaitFor(k + 1).size(), k + 1);
    }
    clock.Advance(100000);
    long code = 0;
    ASSERT_TRUE(WaitForEvent(graph, &code));
    const int flushes = sound.Flushes();
    graph.SetCurrentPosition(0.0);
    for (int i = 0; i < 4000 && sound.Flushes() == flushes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(sound.Flushes(), flushes);
    EXPECT_EQ(FirstWrongFrame(sound.WaitFull(), test), -1);
}

TEST(MediaGraph, AMovieWithoutSoundPlaysSilent)
{
    const TestMovie& test = Movies().alpha;
    RecordingRenderer renderer;
    RecordingSound sound;
    MediaGraph graph;
    ASSERT_EQ(graph.RenderFile(MediaFileSource::Open(test.path), &renderer, nullptr, &sound), 0);
    EXPECT_FALSE(graph.HasSound());
    EXPECT_EQ(sound.rate_, 0);
    graph.Run();
    EXPECT_EQ(renderer.WaitFor(1).size(), 1u);
}

TEST(MediaGraph, ClosingEndsAReadThatWouldNotEnd)
{
    const std::string movie = ReadFile(Movies().solid.path);
    std::atomic<std::int64_t> read{0};
    MediaManualClock clock;
    RecordingRenderer renderer;
    RecordingSound sound;
    auto graph = std::make_unique<MediaGraph>();
    ASSERT_EQ(graph->RenderFile(std::make_unique<ZeroTailSource>(movie, &read), &renderer, &clock, &sound), 0);
    // The sound is read ahead past the movie's end, on into the zeros.
    const std::int64_t deep = static_cast<std::int64_t>(movie.size()) + (16 << 20);
    for (int i = 0; i < 20000 && read < deep; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(read, deep);
    graph.reset();
    // The streaming thread gave the read up at once, not at the end of its search.
    EXPECT_LT(read, MediaDemuxer::kMaxReadPerCall);
}

} // namespace
