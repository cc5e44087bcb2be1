// Movies made with FFmpeg's encoders, played through the media layer: what
// each frame shows, its size and rate, its sound, seeking, the clock that
// decides which frame is due, and every way of feeding it the same bytes.
#include <gtest/gtest.h>
#include <cstring>
#include "TestMovies.h"
#include "platform/media/MediaChainSource.h"
#include "platform/media/MediaManualClock.h"
#include "platform/media/MediaMemorySource.h"
#include "tests/support/MemoryFileSystem.h"

namespace {

using namespace vlmedia;
using namespace mediatest;

const TestMovies& Movies()
{
    return TestMovies::Get();
}

// Both values are read before any frame is decoded: CurrentFrame is 1-based and starts at 1, and
// DecodedFrame stays -1 until a DoFrame succeeds. The alpha movie is written with 3 frames, but 2
// are expected here: its last frame starts at 0.2 s, and 0.2 s at 10 fps gives 2.
TEST(MediaMovie, ReportsSizeRateAndFrameCount)
{
    struct Case {
        const TestMovie* movie;
        unsigned width, height, frames;
        int rate;
        bool sound;
    } cases[] = {
        {&Movies().solid, 32, 24, 10, 10, true},
        {&Movies().lossy, 32, 24, 10, 25, true},
        // This container tells a duration that ends where the last frame starts.
        {&Movies().alpha, 6, 5, 2, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movie->path);
        auto movie = OpenMovie(*c.movie);
        EXPECT_EQ(movie->Width(), c.width);
        EXPECT_EQ(movie->Height(), c.height);
        EXPECT_EQ(movie->FrameCount(), c.frames);
        EXPECT_EQ(movie->RateNumerator(), c.rate);
        EXPECT_EQ(movie->RateDenominator(), 1);
        EXPECT_EQ(movie->HasSound(), c.sound);
        EXPECT_EQ(movie->CurrentFrame(), 1u);
        EXPECT_EQ(movie->DecodedFrame(), -1);
    }
}

// NextFrame returns true only on the step that wraps from the last frame back to the first. After
// one full pass, FrameCount holds the frames really decoded, so for the alpha movie it rises from
// the 2 its header gave to the 3 written.
TEST(MediaMovie, EveryFrameShowsItsColourAndTheLastWrapsToTheFirst)
{
    for (const TestMovie* test : {&Movies().solid, &Movies().lossy, &Movies().alpha}) {
        SCOPED_TRACE(test->path);
        auto movie = OpenMovie(*test);
        for (int k = 0; k < test->spec.frames; ++k) {
            ASSERT_TRUE(movie->DoFrame()) << "frame " << k;
            EXPECT_EQ(movie->DecodedFrame(), k);
            // Distance compares only the three colour channels, so the tolerance is 0 for the
            // lossless movies and 12 for the lossy one.
            EXPECT_LE(Distance(CopyBgra(*movie), test->spec, k), test->tolerance) << "frame " << k;
            EXPECT_EQ(movie->NextFrame(), k == test->spec.frames - 1) << "frame " << k;
        }
        EXPECT_EQ(movie->FrameCount(), static_cast<unsigned>(test->spec.frames)) << "counted in the first pass";
        EXPECT_EQ(movie->CurrentFrame(), 1u);
        ASSERT_TRUE(movie->DoFrame());
        EXPECT_LE(Distance(CopyBgra(*movie), test->spec, 0), test->tolerance);
    }
}

TEST(MediaMovie, CopiesBottomUpBgr24AndPartialRows)
{
    const TestMovie& test = Movies().alpha;
    auto movie = OpenMovie(test);
    movie->Goto(2);
    ASSERT_TRUE(movie->DoFrame());
    const unsigned w = movie->Width(), h = movie->Height();
    // Rows padded to four bytes, as a bitmap's are, and written from the last row up.
    const long stride = static_cast<long>((w * 3 + 3) & ~3u);
    // For the 6-pixel-wide alpha movie a row holds 18 bytes and the stride rounds up to 20, which
    // leaves two padding bytes per row; the 0xEE fill shows any write past a row.
    std::vector<std::uint8_t> bitmap(stride * h, 0xEE);
    // The buffer passed is the start of the last bitmap row, with a negative stride, so picture
    // row 0 lands in bitmap row h-1 and each later picture row one stride lower.
    ASSERT_TRUE(movie->CopyToBuffer(&bitmap[stride * (h - 1)], -stride, h, MediaPixelFormat::Bgr24));
    for (unsigned r = 0; r < h; ++r) {
        // Bitmap row r holds picture row h-1-r; with h = 5, bitmap row 0 holds picture row 4.
        const unsigned y = h - 1 - r;
        for (unsigned x = 0; x < w; ++x) {
            // Goto is 1-based, so Goto(2) decoded painted frame 1; only the low 24 bits are
            // compared because Bgr24 carries no alpha.
            const std::uint32_t want = Painted(test.spec, static_cast<int>(x), static_cast<int>(y), 1);
            const std::uint8_t* got = &bitmap[r * stride + x * 3];
            // The three bytes are blue, green, red, so read little-endian they rebuild the painted
            // 0xRRGGBB.
            EXPECT_EQ(got[0] | got[1] << 8 | got[2] << 16, static_cast<int>(want & 0xFFFFFF)) << x << "," << y;
        }
        EXPECT_EQ(bitmap[r * stride + w * 3], 0xEE) << "row padding of row " << r;
    }

    std::vector<std::uint8_t> twoRows(w * 4 * h, 0xEE);
    // Asking for 2 rows into a buffer sized for the whole picture must fill exactly 2 * w * 4
    // bytes and leave the rest untouched.
    ASSERT_TRUE(movie->CopyToBuffer(twoRows.data(), static_cast<long>(w) * 4, 2, MediaPixelFormat::Bgra32));
    EXPECT_NE(twoRows[w * 4 * 2 - 1], 0xEE);
    EXPECT_EQ(twoRows[w * 4 * 2], 0xEE) << "nothing beyond the rows asked for";

    // A stride one byte shorter than a BGRA row, a null buffer and a movie never opened are each
    // refused with false.
    EXPECT_FALSE(movie->CopyToBuffer(twoRows.data(), static_cast<long>(w) * 4 - 1, h, MediaPixelFormat::Bgra32));
    EXPECT_FALSE(movie->CopyToBuffer(nullptr, static_cast<long>(w) * 4, h, MediaPixelFormat::Bgra32));
    MediaMovie closed;
    EXPECT_FALSE(closed.CopyToBuffer(twoRows.data(), static_cast<long>(w) * 4, h, MediaPixelFormat::Bgra32));
}

TEST(MediaMovie, AlphaComesFromThePictureOnlyWhenAsked)
{
    const TestMovie& test = Movies().alpha;
    for (bool alpha : {true, false}) {
        SCOPED_TRACE(alpha ? "alpha" : "opaque");
        MediaMovie::Options options;
        options.alpha = alpha;
        auto movie = OpenMovie(test, options);
        ASSERT_TRUE(movie->DoFrame());
        const std::vector<std::uint8_t> bgra = CopyBgra(*movie);
        EXPECT_EQ(Distance(bgra, test.spec, 0), 0);
        for (int y = 0; y < test.spec.height; ++y) {
            for (int x = 0; x < test.spec.width; ++x) {
                // With alpha the byte comes from the picture, e.g. 5 * 40 + 4 * 3 + 0 = 212 at
                // x=5, y=4 of frame 0; without it every pixel is opaque. Distance still reads 0 in
                // both cases, since it ignores alpha.
                const int want = alpha ? static_cast<int>(Painted(test.spec, x, y, 0) >> 24) : 0xFF;
                EXPECT_EQ(bgra[(y * test.spec.width + x) * 4 + 3], want) << x << "," << y;
            }
        }
    }
}

TEST(MediaMovie, RectsNameTheWholeFrameAfterANewPictureOnly)
{
    auto movie = OpenMovie(Movies().solid);
    MediaMovie::Rect rect{};
    EXPECT_EQ(movie->GetRects(&rect), 0);
    ASSERT_TRUE(movie->DoFrame());
    // GetRects reports one rectangle only after DoFrame has produced a new picture, and it covers
    // the whole 32x24 frame; DoFrame again without NextFrame gives nothing new.
    ASSERT_EQ(movie->GetRects(&rect), 1);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.width, 32);
    EXPECT_EQ(rect.height, 24);
    ASSERT_TRUE(movie->DoFrame());
    EXPECT_EQ(movie->GetRects(&rect), 0) << "the same frame again";
}

// Every sound frame the movie gives while all its pictures are decoded once.
std::vector<std::int16_t> PlayThrough(MediaMovie& movie)
{
    std::vector<std::int16_t> sound;
    std::int16_t chunk[2 * 256];
    // The do-while decodes the last frame before the wrap ends the loop. After each picture the
    // inner loop drains the queued sound until ReadSound returns 0; each returned frame is two
    // interleaved samples, so 256 frames fill the 512-sample chunk.
    do {
        movie.DoFrame();
        while (std::size_t got = movie.ReadSound(chunk, 256)) sound.insert(sound.end(), chunk, chunk + 2 * got);
    } while (!movie.NextFrame());
    return sound;
}

TEST(MediaMovie, SoundIsTheToneAsSixteenBitStereo)
{
    struct Case {
        const TestMovie* movie;
        int track;
        int tone;
    } cases[] = {
        {&Movies().solid, 0, 0},     // stereo: a tone per side
        {&Movies().lossy, 0, 0},     // mono: the same samples on both sides, at full level
        {&Movies().twoTracks, 1, 1}, // the second track chosen
        {&Movies().twoTracks, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movie->path + " track " + std::to_string(c.track));
        MediaMovie::Options options;
        options.soundTrack = c.track;
        auto movie = OpenMovie(*c.movie, options);
        ASSERT_TRUE(movie->HasSound());
        const MovieWriter::Tone& tone = c.movie->spec.tones[c.tone];
        EXPECT_EQ(movie->SoundRate(), tone.sampleRate);
        const std::vector<std::int16_t> sound = PlayThrough(*movie);
        // Sample frames the whole movie covers: for the lossy movie, 8000 * 10 / 25 = 3200. At
        // least three quarters of that, 2400, must arrive.
        const long total = static_cast<long>(tone.sampleRate) * c.movie->spec.frames / c.movie->spec.framesPerSecond;
        // The tail of the sound may lie past the last picture in the file.
        ASSERT_GE(static_cast<long>(sound.size() / 2), total * 3 / 4);
        ASSERT_LE(static_cast<long>(sound.size() / 2), total);
        for (long i = 0; i < static_cast<long>(sound.size() / 2); ++i) {
            ASSERT_EQ(sound[2 * i], MovieWriter::ToneSample(tone, 0, i)) << "left " << i;
            ASSERT_EQ(sound[2 * i + 1], MovieWriter::ToneSample(tone, tone.channels == 2 ? 1 : 0, i)) << "right " << i;
        }
    }
}

// Read on ahead of the pictures, as a movie unit keeps its voice written,
// the sound comes whole, its last block included, and then tells its end.
TEST(MediaMovie, SoundReadAheadComesWholeAndEnds)
{
    // The check is exact here, unlike PlayThrough's three quarters, because FillSound asks for
    // sampleRate / 4 frames ahead of the pictures, 2000 at 8000 Hz, which reaches the sound lying
    // past the last picture.
    for (const TestMovie* test : {&Movies().solid, &Movies().lossy}) {
        SCOPED_TRACE(test->path);
        auto movie = OpenMovie(*test);
        const MovieWriter::Tone& tone = test->spec.tones[0];
        const long total = static_cast<long>(tone.sampleRate) * test->spec.frames / test->spec.framesPerSecond;
        std::vector<std::int16_t> sound;
        std::int16_t chunk[2 * 256];
        do {
            movie->DoFrame();
            movie->FillSound(static_cast<std::size_t>(tone.sampleRate / 4));
            while (std::size_t got = movie->ReadSound(chunk, 256)) sound.insert(sound.end(), chunk, chunk + 2 * got);
        } while (!movie->NextFrame());
        EXPECT_TRUE(movie->SoundEnded());
        ASSERT_EQ(static_cast<long>(sound.size() / 2), total);
        for (long i = 0; i < total; ++i) ASSERT_EQ(sound[2 * i], MovieWriter::ToneSample(tone, 0, i)) << i;
        // Goto clears SoundEnded, so after a seek the sound can be read again.
        movie->Goto(0);
        EXPECT_FALSE(movie->SoundEnded()) << "read again from the start";
    }
}

TEST(MediaMovie, NoSoundWhenNoneIsAskedOrTheTrackIsMissing)
{
    // Track -1 asks for no sound; track 1 does not exist in the solid movie, which has one tone.
    // In either case nothing must be queued after a full pass.
    for (int track : {-1, 1}) {
        MediaMovie::Options options;
        options.soundTrack = track;
        auto movie = OpenMovie(Movies().solid, options);
        EXPECT_FALSE(movie->HasSound()) << track;
        PlayThrough(*movie);
        EXPECT_EQ(movie->QueuedSoundFrames(), 0u);
    }
}

TEST(MediaMovie, GotoShowsThatFrame)
{
    // 1-based; 0 is the first; beyond the last is the last. Back and forth
    // across the key frames of the lossy movie.
    const struct {
        unsigned go;
        int shown;
    } steps[] = {{7, 6}, {3, 2}, {10, 9}, {1, 0}, {6, 5}, {0, 0}, {99, 9}, {2, 1}};
    for (const TestMovie* test : {&Movies().solid, &Movies().lossy}) {
        SCOPED_TRACE(test->path);
        // Every step runs both with and without a single thread. In the lossy movie frames such as
        // 6 and 2 fall between key frames, yet each must still show its own picture.
        for (bool singleThreaded : {false, true}) {
            MediaMovie::Options options;
            options.singleThreaded = singleThreaded;
            auto movie = OpenMovie(*test, options);
            for (const auto& step : steps) {
                movie->Goto(step.go);
                // CurrentFrame is the shown index plus one, so Goto(0) and Goto(1) both give 1 and
                // Goto(99) gives 10.
                EXPECT_EQ(movie->CurrentFrame(), static_cast<unsigned>(step.shown + 1));
                ASSERT_TRUE(movie->DoFrame()) << "goto " << step.go;
                EXPECT_EQ(SolidFrameShown(CopyBgra(*movie), *test), step.shown) << "goto " << step.go;
            }
        }
    }
}

TEST(MediaMovie, GotoDropsTheQueuedSound)
{
    auto movie = OpenMovie(Movies().solid);
    ASSERT_TRUE(movie->DoFrame());
    movie->NextFrame();
    ASSERT_TRUE(movie->DoFrame());
    // Two decoded frames leave sound waiting; Goto must drop it so sound from before the jump does
    // not play after it.
    ASSERT_GT(movie->QueuedSoundFrames(), 0u);
    movie->Goto(5);
    EXPECT_EQ(movie->QueuedSoundFrames(), 0u);
}

// The loop of a movie unit: while the next frame is due, decode it and advance;
// the frame shown at each step of the clock.
class MediaMovieClock : public ::testing::Test {
protected:
    // 100000 microseconds is one frame at 10 fps, the solid movie's rate.
    static constexpr std::int64_t kPeriod = 100000; // 10 fps

    void SetUp() override
    {
        clock_.Set(5000000);
        movie_ = OpenMovie(Movies().solid, {}, &clock_);
        // Opened as a unit opens it: paused, the first frame decoded at once.
        movie_->Pause(true);
        // ShowNext decodes frame 0 and moves on, so the first Wait measures toward frame 1.
        ShowNext();
    }

    // The order matters: the frame is decoded and identified first, then NextFrame moves on, so
    // each due Wait shows the following frame.
    void ShowNext()
    {
        ASSERT_TRUE(movie_->DoFrame());
        shown_ = SolidFrameShown(CopyBgra(*movie_), Movies().solid);
        movie_->NextFrame();
    }

    // Wait returns true while the next frame is not yet due or the movie is paused; only a false
    // return shows a frame, so each call shows at most one.
    int Step(std::int64_t microseconds)
    {
        clock_.Advance(microseconds);
        if (!movie_->Wait()) ShowNext();
        return shown_;
    }

    MediaManualClock clock_;
    std::unique_ptr<MediaMovie> movie_;
    int shown_ = -1;
};

TEST_F(MediaMovieClock, EachFrameComesOneFramePeriodAfterTheOneBefore)
{
    EXPECT_EQ(shown_, 0);
    EXPECT_TRUE(movie_->Wait()) << "paused";
    movie_->Pause(false);
    EXPECT_TRUE(movie_->Wait());
    // Half periods: each frame is due at a whole period, the movie wraps after the tenth.
    const int expected[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 0, 0, 1};
    for (int i = 0; i < static_cast<int>(sizeof expected / sizeof expected[0]); ++i) {
        EXPECT_EQ(Step(kPeriod / 2), expected[i]) << "at " << (i + 1) * kPeriod / 2 << " us";
    }
}

TEST_F(MediaMovieClock, PauseHoldsTheFrameAndKeepsTheTimeLeft)
{
    movie_->Pause(false);
    EXPECT_EQ(Step(kPeriod), 1);
    EXPECT_EQ(Step(kPeriod * 3 / 10), 1);
    // 0.3 of the period toward frame 2 has passed. The 50 paused periods do not count, so 0.7
    // remains after resuming.
    movie_->Pause(true);
    EXPECT_EQ(Step(kPeriod * 50), 1);
    EXPECT_TRUE(movie_->Wait());
    movie_->Pause(false);
    EXPECT_EQ(Step(kPeriod * 6 / 10), 1) << "0.1 period still to go";
    EXPECT_EQ(Step(kPeriod * 1 / 10), 2);
}

TEST_F(MediaMovieClock, AfterAStallTheMovieGoesOnAtItsPace)
{
    movie_->Pause(false);
    EXPECT_EQ(Step(kPeriod * 7), 1) << "one frame per call, however late";
    // Frame 2 is due at once after the late frame 1; after it the schedule starts again from now,
    // so frame 3 needs a whole period more.
    EXPECT_EQ(Step(0), 2);
    EXPECT_EQ(Step(0), 2) << "the lateness is forgiven, not caught up";
    EXPECT_EQ(Step(kPeriod), 3);
}

TEST_F(MediaMovieClock, GotoMakesTheFrameDueAtOnce)
{
    movie_->Pause(false);
    movie_->Goto(6);
    // Goto(6) shows frame index 5 with no wait; the next frame then needs one full period, and
    // 99999 us falls one short.
    EXPECT_EQ(Step(0), 5);
    EXPECT_EQ(Step(kPeriod - 1), 5);
    EXPECT_EQ(Step(1), 6);
}

// One movie through every source (disk, memory, a window of a pack file, the
// engine's file chain): the same pictures and the same sound.
TEST(MediaMovie, EverySourceGivesTheSameMovie)
{
    for (const TestMovie* test : {&Movies().solid, &Movies().lossy}) {
        SCOPED_TRACE(test->path);
        const std::string bytes = ReadFile(test->path);
        ASSERT_FALSE(bytes.empty());
        vlxtest::TempDir dir;
        // The pack puts 1000 'P' bytes before the movie and 333 'Q' bytes after it; the window of
        // offset 1000 and the movie's length must read the movie alone.
        dir.Write("pack.bin", std::string(1000, 'P') + bytes + std::string(333, 'Q'));
        vlxtest::MemoryFileSystem chain;
        chain.files["C:\\game\\movie"] = bytes;
        chain.readChunk = 1000;
        std::unique_ptr<MediaSource> sources[] = {
            MediaFileSource::Open(test->path),
            std::make_unique<MediaMemorySource>(bytes.data(), bytes.size()),
            MediaFileSource::Open(dir.File("pack.bin"), 1000, static_cast<std::int64_t>(bytes.size())),
            MediaChainSource::Open(&chain, "C:\\game\\movie"),
        };
        constexpr int kSources = sizeof sources / sizeof sources[0];
        std::vector<std::vector<std::uint8_t>> pictures[kSources];
        std::vector<std::int16_t> sounds[kSources];
        for (int s = 0; s < kSources; ++s) {
            MediaMovie movie;
            // Each source is moved into its movie, which owns it from then on.
            ASSERT_EQ(movie.Open(std::move(sources[s]), {}), 0) << "source " << s;
            std::int16_t chunk[2 * 256];
            do {
                ASSERT_TRUE(movie.DoFrame());
                pictures[s].push_back(CopyBgra(movie));
                while (std::size_t got = movie.ReadSound(chunk, 256)) {
                    sounds[s].insert(sounds[s].end(), chunk, chunk + 2 * got);
                }
            } while (!movie.NextFrame());
        }
        // Only the disk source is checked against the spec's frame count. The others must equal it
        // picture for picture and sample for sample, which also checks their counts.
        EXPECT_EQ(pictures[0].size(), static_cast<size_t>(test->spec.frames));
        for (int s = 1; s < kSources; ++s) {
            EXPECT_TRUE(pictures[s] == pictures[0]) << "pictures of source " << s;
            EXPECT_TRUE(sounds[s] == sounds[0]) << "sound of source " << s;
        }
    }
}

} // namespace
