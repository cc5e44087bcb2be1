// The sample's movies: one short movie of our own, made here with our movie
// writer, shown three ways: played by a "Video" unit into its own sprite, as
// a run-length coded video sprite ("VideoSprite", written by our VSPR writer)
// and as packed sprites (a sprite pack in SprPaks\ holding a picture per
// frame, shown in turn by a timer's script).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "MovieWriter.h"
#include "SprPakWriter.h"
#include "VsprWriter.h"
#include "tools/sample/SampleKit.h"
#include "tools/sample/SampleMovies.h"
#include "tools/sample/SampleParts.h"
#include "units/VLUnit.h"

namespace vlsample {

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 24;
constexpr int kSize = 48;
// The movie's four colours, as 0xAARRGGBB and as RGB 5:6:5 for the sprite pack's pages.
const vlx::u32 kColours[4] = {0xFFE04030u, 0xFF30C050u, 0xFF3060E0u, 0xFFF0E060u};

// Frame k: four bars sliding to the left, two pixels a frame.
int BarAt(int x, int k) { return ((x + k * 2) / (kSize / 4)) % 4; }

} // namespace

bool WriteSampleMovie(const std::filesystem::path& path)
{
    vlxtools::MovieWriter::Spec spec;
    spec.container = "avi";
    spec.videoCodec = "mpeg4";
    spec.width = kSize;
    spec.height = kSize;
    spec.frames = kFrames;
    spec.framesPerSecond = 12;
    spec.keyFrameInterval = 12;
    spec.pixel = [](int x, int, int k) { return kColours[BarAt(x, k)]; };
    return vlxtools::MovieWriter::Write(spec, path.string()).empty();
}

namespace {

// The same bars as palette indices 1..4; the border stays index 0 (clear).
bool WriteVideoSprite(const fs::path& path)
{
    vlxtools::VsprWriter writer;
    writer.width = writer.height = kSize;
    writer.framesPerSecond = 12;
    writer.keyInterval = 8;
    for (int i = 0; i < 4; ++i) writer.palette[i + 1] = kColours[i];
    for (int k = 0; k < kFrames; ++k) {
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(kSize * kSize), 0);
        for (int y = 2; y < kSize - 2; ++y)
            for (int x = 2; x < kSize - 2; ++x)
                frame[static_cast<std::size_t>(y * kSize + x)] = static_cast<std::uint8_t>(1 + BarAt(x, k));
        writer.frames.push_back(std::move(frame));
    }
    return WriteBytes(path, writer.BuildString());
}

std::uint16_t Rgb565(vlx::u32 argb)
{
    return static_cast<std::uint16_t>((argb >> 19 & 0x1F) << 11 | (argb >> 10 & 0x3F) << 5 | (argb >> 3 & 0x1F));
}

// One 16 x 16 page per colour, each a packed sprite named movie\barN.tga.
bool WriteSpritePack(const fs::path& path)
{
    vlxtools::SprPakWriter writer;
    writer.pixelFormat = 1;
    writer.pageWidth = writer.pageHeight = writer.lastPageWidth = writer.lastPageHeight = 16;
    for (std::uint32_t i = 0; i < 4; ++i) {
        writer.sprites.push_back({"movie\\bar" + std::to_string(i) + ".tga", 0, 0, 16, 16, i});
        writer.pages.push_back(vlxtools::SprPakWriter::SolidPage(16, 16, 1, Rgb565(kColours[i]), 0xFF));
    }
    return WriteBytes(path, writer.BuildString());
}

void Place(vlx::VLUnit* unit, int x, int y, const char* scale)
{
    const std::string px = std::to_string(x), py = std::to_string(y);
    Apply(unit, {{"Position~X~Y", {px.c_str(), py.c_str()}}, {"Scale~X~Y", {scale, scale}}});
}

} // namespace

bool LinkMovieModules(const std::filesystem::path& work)
{
    return LinkModule(work, "VLVideo.so") && LinkModule(work, "VLVSPR.so");
}

vlx::VLUnit* AddMovieVideo()
{
    vlx::VLUnit* video = MakeStoredUnit("Video", "MovieVideo", 0x002C0A5686840E01ull);
    if (!video) return nullptr;
    Place(video, 560, 420, "1.5");
    // The factory knows the attribute by its name without the spaces.
    Apply(video, {{"VideoFile", {"movies\\bars.avi"}}, {"Loop", {"true"}}, {"Autoplay", {"true"}}});
    const std::string script = "Script";
    // Autoplay waits for the application's activation; the script starts it at once.
    video->SetAttributeByName(&script, "script\\movievideo.lua");
    return video;
}

bool AddSampleMovies(const std::filesystem::path& project)
{
    std::error_code error;
    fs::create_directories(project / "movies", error);
    if (!error) fs::create_directories(project / "SprPaks", error);
    if (error || !WriteSampleMovie(project / "movies" / "bars.avi") ||
        !WriteVideoSprite(project / "movies" / "bars.vspr") || !WriteSpritePack(project / "SprPaks" / "movie.sprvlk"))
        return false;
    // The Video unit opens its movie as soon as its file is set, from the
    // generator's working folder: the movies are seen through it, as the images are.
    fs::create_directory_symlink(project / "movies", "movies", error);
    if (error) return false;

    vlx::VLUnit* video = AddMovieVideo();
    vlx::VLUnit* videoSprite = MakeStoredUnit("VideoSprite", "MovieVideoSprite", 0x002C0A5686840E02ull);
    vlx::VLUnit* packed = MakeStoredUnit("Sprite", "MoviePacked", 0x002C0A5686840E03ull);
    vlx::VLUnit* frames = MakeStoredUnit("Timer", "MoviePackedFrames", 0x002C0A5686840E04ull);
    if (!video || !videoSprite || !packed || !frames) return false;

    Place(videoSprite, 650, 420, "1.5");
    Apply(videoSprite, {{"File@VideoSprite file|*.VSPR", {"movies\\bars.vspr"}},
                        {"Loop", {"true"}},
                        {"Autoplay", {"true"}},
                        // Placed here, not at the file's offset.
                        {"AutoOffset", {"false"}}});

    Place(packed, 740, 420, "3");
    Set(packed, "Image", 0, "movie\\bar0.tga|movie\\bar1.tga|movie\\bar2.tga|movie\\bar3.tga");

    Apply(frames, {{"Time", {"0.25"}}, {"Loop", {"true"}}, {"Autoplay", {"true"}}});
    const std::string script = "Script";
    frames->SetAttributeByName(&script, "script\\moviepacked.lua");
    return true;
}

} // namespace vlsample
