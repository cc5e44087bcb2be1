#pragma once
// The movies the media tests decode, written once per test program with our
// movie writer, and the checks that compare decoded pictures with what was painted.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "MovieWriter.h"
#include "platform/media/MediaFileSource.h"
#include "platform/media/MediaMovie.h"
#include "tests/support/TempDir.h"

namespace mediatest {

using vlxtools::MovieWriter;

// 0xAARRGGBB of a pixel of the patterned movie: every pixel and frame differs.
inline std::uint32_t Pattern(int x, int y, int k)
{
    return 0xFF000000u | static_cast<std::uint32_t>(x * 7) << 16 | static_cast<std::uint32_t>(y * 9) << 8 |
           static_cast<std::uint32_t>(k * 23);
}

struct TestMovie {
    MovieWriter::Spec spec;
    std::string path;
    int tolerance; // per channel: 0 for the lossless codecs
};

class TestMovies {
public:
    static const TestMovies& Get()
    {
        static TestMovies movies;
        return movies;
    }

    // 32x24, 10 frames at 10 fps of solid colours, lossless, a stereo tone.
    TestMovie solid;
    // The same pictures lossy, at 25 fps, a key frame every 4, a mono tone.
    TestMovie lossy;
    // 6x5 patterned pictures with alpha, lossless, no sound.
    TestMovie alpha;
    // Two sound tracks of different tones.
    TestMovie twoTracks;

    const vlxtest::TempDir& Dir() const { return dir_; }

private:
    TestMovies()
    {
        solid.spec.tones = {MovieWriter::Tone{440, 8000, 2, 12000}};
        solid.tolerance = 0;
        lossy.spec.container = "avi";
        lossy.spec.videoCodec = "mpeg4";
        lossy.spec.framesPerSecond = 25;
        lossy.spec.keyFrameInterval = 4;
        lossy.spec.tones = {MovieWriter::Tone{250, 8000, 1, 10000}};
        lossy.tolerance = 12;
        alpha.spec.container = "nut";
        alpha.spec.width = 6;
        alpha.spec.height = 5;
        alpha.spec.frames = 3;
        alpha.spec.alpha = true;
        alpha.spec.pixel = [](int x, int y, int k) {
            return (Pattern(x, y, k) & 0x00FFFFFF) | static_cast<std::uint32_t>(x * 40 + y * 3 + k) << 24;
        };
        alpha.tolerance = 0;
        twoTracks.spec.frames = 4;
        twoTracks.spec.tones = {MovieWriter::Tone{440, 8000, 1, 9000}, MovieWriter::Tone{1000, 8000, 1, 9000}};
        twoTracks.tolerance = 0;
        Write(solid, "solid.mkv");
        Write(lossy, "lossy.avi");
        Write(alpha, "alpha.nut");
        Write(twoTracks, "two-tracks.mkv");
    }

    void Write(TestMovie& movie, const std::string& name)
    {
        movie.path = dir_.File(name);
        const std::string error = MovieWriter::Write(movie.spec, movie.path);
        if (!error.empty()) ADD_FAILURE() << name << ": " << error;
    }

    vlxtest::TempDir dir_;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::uint32_t Painted(const MovieWriter::Spec& spec, int x, int y, int k)
{
    return spec.pixel ? spec.pixel(x, y, k) : MovieWriter::SolidColour(k);
}

// The largest difference of a colour channel between a BGRA picture and the painted frame k.
inline int Distance(const std::vector<std::uint8_t>& bgra, const MovieWriter::Spec& spec, int k)
{
    int worst = 0;
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            const std::uint32_t want = Painted(spec, x, y, k);
            const std::uint8_t* got = &bgra[(static_cast<size_t>(y) * spec.width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const int painted = static_cast<int>((want >> (8 * c)) & 0xFF);
                worst = std::max(worst, std::abs(static_cast<int>(got[c]) - painted));
            }
        }
    }
    return worst;
}

inline std::vector<std::uint8_t> CopyBgra(vlmedia::MediaMovie& movie)
{
    std::vector<std::uint8_t> bgra(static_cast<size_t>(movie.Width()) * movie.Height() * 4);
    EXPECT_TRUE(movie.CopyToBuffer(bgra.data(), static_cast<long>(movie.Width()) * 4, movie.Height(),
                                   vlmedia::MediaPixelFormat::Bgra32));
    return bgra;
}

// Which painted frame a decoded solid picture shows: the nearest colour, -1 when none is near.
inline int SolidFrameShown(const std::vector<std::uint8_t>& bgra, const TestMovie& movie)
{
    for (int k = 0; k < movie.spec.frames; ++k) {
        if (Distance(bgra, movie.spec, k) <= movie.tolerance) return k;
    }
    return -1;
}

inline std::unique_ptr<vlmedia::MediaMovie> OpenMovie(const TestMovie& movie,
                                                      vlmedia::MediaMovie::Options options = {},
                                                      const vlmedia::MediaClock* clock = nullptr)
{
    auto opened = std::make_unique<vlmedia::MediaMovie>();
    const int result = opened->Open(vlmedia::MediaFileSource::Open(movie.path), options, clock);
    EXPECT_EQ(result, 0) << movie.path;
    return opened;
}

} // namespace mediatest
