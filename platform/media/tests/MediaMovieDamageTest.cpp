// Damaged, cut and foreign inputs: each is refused with an error or plays
// what it holds; none crashes, reads outside its bytes or opens anything but
// the bytes it was given.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include "TestMovies.h"
#include "ZeroTailSource.h"
#include "platform/media/MediaDemuxer.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaManualClock.h"
#include "platform/media/MediaMemorySource.h"
#include "platform/media/MediaSource.h"

namespace {

using namespace vlmedia;
using namespace mediatest;

// Refused at open; or opened, playing fewer frames than it claims; or opened,
// playing damaged pictures, which the decoders conceal rather than refuse.
enum class Outcome { Refused, EndsEarly, Plays };

const TestMovies& Movies()
{
    return TestMovies::Get();
}

std::string Noise(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

void PutLE32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A plain sound file: no movie container among those accepted.
std::string WaveFile()
{
    std::string wav = "RIFF0000WAVEfmt " + std::string(20, '\0') + "data" + std::string(4 + 800, '\0');
    PutLE32(wav, 4, static_cast<std::uint32_t>(wav.size() - 8));
    PutLE32(wav, 16, 16);
    wav[20] = 1;
    wav[22] = 1;
    PutLE32(wav, 24, 8000);
    PutLE32(wav, 28, 16000);
    wav[32] = 2;
    wav[34] = 16;
    PutLE32(wav, 40, 800);
    return wav;
}

TEST(MediaMovieDamage, EachInputIsRefusedOrStopsEarly)
{
    const std::string solid = ReadFile(Movies().solid.path);
    const std::string lossy = ReadFile(Movies().lossy.path);
    std::string scrambled = solid;
    for (std::size_t i = solid.size() / 3; i < 2 * solid.size() / 3; ++i) scrambled[i] ^= 0x5A;
    struct Case {
        const char* name;
        std::string bytes;
        Outcome outcome;
    } cases[] = {
        {"empty", "", Outcome::Refused},
        {"noise", Noise(4096), Outcome::Refused},
        {"a sound file", WaveFile(), Outcome::Refused},
        {"a playlist naming the movie", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + Movies().solid.path + "\n",
         Outcome::Refused},
        {"a list naming the movie", "ffconcat version 1.0\nfile '" + Movies().solid.path + "'\n", Outcome::Refused},
        {"the container's first bytes", solid.substr(0, 40), Outcome::Refused},
        {"a lossless movie cut in half", solid.substr(0, solid.size() / 2), Outcome::EndsEarly},
        // Its index lies at the end.
        {"a lossy movie cut in half", lossy.substr(0, lossy.size() / 2), Outcome::Refused},
        {"a lossless movie scrambled in its middle", scrambled, Outcome::Plays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaManualClock clock;
        MediaMovie movie;
        const int result = movie.Open(std::make_unique<MediaMemorySource>(c.bytes.data(), c.bytes.size()), {}, &clock);
        if (c.outcome == Outcome::Refused) {
            EXPECT_LT(result, 0);
            EXPECT_FALSE(movie.IsOpen());
            EXPECT_FALSE(DescribeMediaError(result).empty());
            EXPECT_FALSE(movie.DoFrame());
            continue;
        }
        ASSERT_EQ(result, 0);
        int decoded = 0;
        bool wrapped = false;
        for (int k = 0; k < 10 && !wrapped; ++k) {
            if (movie.DoFrame()) {
                ++decoded;
                CopyBgra(movie);
            }
            wrapped = movie.NextFrame();
        }
        if (c.outcome == Outcome::EndsEarly) {
            EXPECT_LT(decoded, 10);
        }
        EXPECT_LE(movie.FrameCount(), 10u);
    }
}

TEST(MediaMovieDamage, ACutMovieCountsTheFramesItReallyHas)
{
    const std::string solid = ReadFile(Movies().solid.path);
    MediaMovie movie;
    ASSERT_EQ(movie.Open(std::make_unique<MediaMemorySource>(solid.data(), solid.size() * 2 / 3), {}), 0);
    ASSERT_EQ(movie.FrameCount(), 10u) << "as the header says";
    unsigned shown = 0;
    while (movie.DoFrame()) {
        ++shown;
        movie.NextFrame();
    }
    EXPECT_TRUE(movie.EndOfStream());
    EXPECT_GT(shown, 0u);
    EXPECT_EQ(movie.FrameCount(), shown);
    EXPECT_EQ(SolidFrameShown(CopyBgra(movie), Movies().solid), static_cast<int>(shown) - 1)
        << "the last picture stays";
    EXPECT_TRUE(movie.NextFrame()) << "the next frame wraps to the first";
    ASSERT_TRUE(movie.DoFrame());
    EXPECT_FALSE(movie.EndOfStream());
    EXPECT_EQ(SolidFrameShown(CopyBgra(movie), Movies().solid), 0);
}

// A container searching such a tail for its next part would read all of it;
// each search gives up after a bounded read, as at the end of the stream.
TEST(MediaMovieDamage, ADamagedTailIsSearchedOnlySoFar)
{
    const std::string solid = ReadFile(Movies().solid.path);
    const std::int64_t bound = MediaDemuxer::kMaxReadPerCall + (1 << 20);
    {
        SCOPED_TRACE("the header and nothing after it");
        std::atomic<std::int64_t> read{0};
        MediaMovie movie;
        EXPECT_LT(movie.Open(std::make_unique<ZeroTailSource>(solid.substr(0, 600), &read), {}), 0);
        EXPECT_LE(read.load(), bound);
    }
    {
        SCOPED_TRACE("half of the pictures");
        std::atomic<std::int64_t> read{0};
        MediaMovie movie;
        ASSERT_EQ(movie.Open(std::make_unique<ZeroTailSource>(solid.substr(0, solid.size() / 2), &read), {}), 0);
        unsigned shown = 0;
        for (; shown < 10 && movie.DoFrame(); ++shown) movie.NextFrame();
        EXPECT_GT(shown, 0u);
        EXPECT_LT(shown, 10u);
        EXPECT_LE(read.load(), static_cast<std::int64_t>(solid.size()) + 2 * bound);
    }
}

TEST(MediaMovieDamage, NothingWorksOnAClosedMovie)
{
    MediaMovie movie;
    EXPECT_NE(movie.Open(nullptr, {}), 0);
    EXPECT_FALSE(movie.DoFrame());
    EXPECT_FALSE(movie.NextFrame());
    EXPECT_TRUE(movie.Wait());
    movie.Goto(3);
    movie.Pause(true);
    EXPECT_EQ(movie.CurrentFrame(), 1u);
    MediaMovie::Rect rect{};
    EXPECT_EQ(movie.GetRects(&rect), 0);
}

// The movie modules hand the program's quit flag to the media layer: once it
// is set, a search through a damaged tail ends at once.
TEST(MediaMovieDamage, TheProgramsQuitEndsEveryRead)
{
    const std::string solid = ReadFile(Movies().solid.path);
    std::atomic<bool> quitting{true};
    MediaDemuxer::SetProgramQuitFlag(&quitting);
    std::atomic<std::int64_t> read{0};
    MediaMovie movie;
    EXPECT_LT(movie.Open(std::make_unique<ZeroTailSource>(solid.substr(0, 600), &read), {}), 0);
    MediaDemuxer::SetProgramQuitFlag(nullptr);
    EXPECT_LT(read.load(), std::int64_t{1} << 20);
}

} // namespace
