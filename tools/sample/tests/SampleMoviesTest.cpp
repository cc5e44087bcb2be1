#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include "VLVideo/tests/VideoFixture.h"
#include "tools/sample/SampleMovies.h"

namespace {

using namespace vlx;

// Each channel of a pixel of the lossy movie within a few steps of its colour.
bool Near(u32 pixel, u32 colour)
{
    for (int shift = 0; shift <= 24; shift += 8)
        if (std::abs(int(pixel >> shift & 0xFF) - int(colour >> shift & 0xFF)) > 24) return false;
    return true;
}

// The sample's "Video" unit as the generator makes it, beside the video module
// and the host's 2D classes, playing the sample's own movie.
class SampleMoviesTest : public videotest::VideoFixture {
protected:
    // The project's folder is the working folder when the host starts, as for
    // the generator and the program: the unit's relative movie path is found from it.
    vlxtest::ScopedCurrentDirectory here{dir.Path()};
};

TEST_F(SampleMoviesTest, TheVideoUnitPlaysTheMovieIntoItsSpriteOnActivation)
{
    std::filesystem::create_directories(std::filesystem::path(dir.Path()) / "movies");
    ASSERT_TRUE(vlsample::WriteSampleMovie(std::filesystem::path(dir.Path()) / "movies" / "bars.avi"));
    VLUnitSprite* unit = dynamic_cast<VLUnitSprite*>(vlsample::AddMovieVideo());
    ASSERT_NE(unit, nullptr);
    VLVideo* video = Of(unit);
    ASSERT_TRUE(video->IsBuilt());
    EXPECT_TRUE(Events("OnError").empty());

    // The project's load makes the stored unit active; the application's activation autoplays it.
    unit->SetParentActive(true);
    unit->UpdateActive();
    video->OnResume();
    EXPECT_EQ(video->GetState(), VLVideo::kPlaying);

    // Frame 0 in the sprite's texture, top to bottom: red, green, blue and yellow bars from the left.
    const u32 bars[4] = {0xFFE04030u, 0xFF30C050u, 0xFF3060E0u, 0xFFF0E060u};
    bool shown = false;
    for (int i = 0; i < 2000 && !shown; ++i) {
        video->OnDraw();
        vlxtest::RecordingTexture* texture = vlxtest::RecordingGraphicDevice::Of(unit->ExternalTexture());
        shown = texture != nullptr;
        for (int y = 4; shown && y < 48; y += 20)
            for (int bar = 0; shown && bar < 4; ++bar) shown = Near(texture->Pixel(bar * 12 + 6, y), bars[bar]);
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(unit->GetDimension()[0], 48);
}

} // namespace
