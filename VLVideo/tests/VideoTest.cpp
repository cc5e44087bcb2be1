#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "VideoFixture.h"
#include "core/VLQuitRequest.h"
#include "core/VLQuitState.h"
#include "platform/media/MediaDemuxer.h"

namespace videotest {

using namespace vlx;

TEST_F(VideoFixture, PlaysFramesUprightAndLoopsWithoutEnding)
{
    VLUnitSprite* unit = MakeVideo(WriteMovie("m.mkv"));
    VLVideo* video = Of(unit);
    ASSERT_TRUE(video->IsBuilt());
    video->OnResume(); // Autoplay
    EXPECT_TRUE(WaitFor(unit, 0));
    EXPECT_EQ(Events("OnVideoStart"), std::vector<std::string>{"M"});
    EXPECT_EQ(interface->Playing(), 1);
    EXPECT_EQ(unit->GetDimension()[0], 16);
    for (int k = 1; k < 4; ++k) {
        clock.Advance(100000);
        EXPECT_TRUE(WaitFor(unit, k)) << k;
    }
    PumpEvents(unit);
    EXPECT_TRUE(Shows(unit, 3)) << "the last picture is shown for its whole time";
    clock.Advance(100000);
    PumpEvents(unit); // the end of the stream goes back to the start
    EXPECT_TRUE(WaitFor(unit, 0));
    EXPECT_TRUE(Events("OnVideoEnd").empty());
    EXPECT_EQ(video->GetState(), VLVideo::kPlaying);
}

TEST_F(VideoFixture, WithoutLoopTheEndStopsAndTells)
{
    VLUnitSprite* unit = MakeVideo(WriteMovie("once.mkv", 2), "M", false);
    VLVideo* video = Of(unit);
    video->OnResume();
    // The clock moves only once a picture is shown: the next one is due a period after it.
    EXPECT_TRUE(WaitFor(unit, 0));
    clock.Advance(100000);
    EXPECT_TRUE(WaitFor(unit, 1));
    clock.Advance(100000);
    PumpEvents(unit);
    EXPECT_EQ(Events("OnVideoEnd"), std::vector<std::string>{"M"});
    EXPECT_EQ(video->GetState(), VLVideo::kStopped);
    EXPECT_EQ(interface->Playing(), 0);
}

TEST_F(VideoFixture, RowsArePaddedToFourBytes)
{
    struct Case {
        int width;
        u32 stride;
    };
    for (const Case& c : {Case{100, 300}, Case{101, 304}}) {
        VLUnitSprite* unit = MakeVideo(WriteMovie("w" + std::to_string(c.width) + ".mkv", 1, c.width, 50),
                                       "W" + std::to_string(c.width));
        const VLSpriteRenderer* renderer = Of(unit)->Renderer();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->Stride(), c.stride);
        EXPECT_EQ(renderer->Height(), 50u);
    }
}

// A video that also has "Image" set writes its pictures into the shown frame
// image; one with fewer rows or columns than the movie takes the picture's
// top-left part and nothing past its own rows.
TEST_F(VideoFixture, AFrameImageSmallerThanTheMovieTakesThePicturesTopLeft)
{
    const std::string movie = WriteMovie("f.mkv", 1);
    for (const auto& side : {std::pair<int, int>{4, 4}, std::pair<int, int>{16, 2}}) {
        const std::string name = std::to_string(side.first) + "x" + std::to_string(side.second);
        SCOPED_TRACE(name);
        VLUnitSprite* unit = Make<VLUnitSprite>(videoClass, "I" + name);
        Set(unit, "Image", WriteImage(name + ".tga", vlxtest::Filled(side.first, side.second, 0xFF0000FFu)));
        Set(unit, "VideoFile", movie);
        Of(unit)->OnResume();
        vlxtest::RecordingTexture* texture = vlxtest::RecordingGraphicDevice::Of(unit->FrameTexture(0));
        ASSERT_NE(texture, nullptr);
        const int right = side.first - 1, bottom = side.second - 1; // a pixel that is not black
        for (int i = 0; i < 2000 && texture->Pixel(right, bottom) != Painted(right, bottom, 0); ++i) {
            Of(unit)->OnDraw();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int y = 0; y < side.second; ++y)
            for (int x = 0; x < side.first; ++x) EXPECT_EQ(texture->Pixel(x, y), Painted(x, y, 0)) << x << "," << y;
        for (int y = 0; y < side.second; ++y)
            EXPECT_EQ(texture->bytes[std::size_t(y) * texture->pitch + std::size_t(side.first) * 4], 0xCD);
    }
}

// A picture handed over shorter or longer than the negotiated size is copied
// as far as both buffers go.
TEST(VideoRendererTest, PicturesOfAnotherSizeAreCopiedAsFarAsTheyGo)
{
    vlx::VLSpriteRenderer renderer(nullptr);
    renderer.SetMediaType(4, 2); // 12 bytes a row, 24 in all
    for (const std::size_t size : {std::size_t{5}, std::size_t{100}}) {
        const std::vector<vlx::u8> picture(size, 7);
        renderer.DoRenderSample(picture.data(), picture.size());
    }
    renderer.Upload();
    EXPECT_EQ(renderer.Stride(), 12u);
}

TEST_F(VideoFixture, PausingAndResumingRaisesNothingAndCountsOnlyPlayingVideos)
{
    VLUnitSprite* unit = MakeVideo(WriteMovie("p.mkv"));
    VLVideo* video = Of(unit);
    video->OnResume();
    video->Play();
    EXPECT_EQ(interface->Playing(), 1);
    EXPECT_EQ(Events("OnVideoStart").size(), 2u); // the Autoplay and the Play
    video->OnSuspend();
    EXPECT_EQ(video->GetState(), VLVideo::kPaused);
    EXPECT_EQ(interface->Playing(), 0);
    video->OnResume();
    EXPECT_EQ(video->GetState(), VLVideo::kPlaying);
    EXPECT_EQ(interface->Playing(), 1);
    EXPECT_EQ(Events("OnVideoStart").size(), 2u);
    EXPECT_TRUE(Events("OnVideoEnd").empty());
    video->OnReset();
    video->OnReset(); // a stopped video stops again without drifting the count
    EXPECT_EQ(interface->Playing(), 0);
    EXPECT_EQ(Events("OnVideoEnd").size(), 2u);
}

TEST_F(VideoFixture, FilesThatFailRaiseOnErrorAndLog)
{
    dir.Write("junk.avi", std::string(3000, 'j'));
    VLUnitSprite* junk = MakeVideo(Engine("junk.avi"), "Junk");
    VLUnitSprite* missing = MakeVideo(Engine("missing.avi"), "Missing");
    MakeVideo("ab", "Short");
    EXPECT_EQ(Events("OnError"), (std::vector<std::string>{"Junk", "Missing"}));
    int logged = 0;
    for (const auto& line : log.lines) logged += line.first.rfind("DirectShow error : ", 0) == 0;
    EXPECT_EQ(logged, 2);
    // A video whose graph failed does nothing and raises nothing.
    Of(junk)->Play();
    Of(missing)->Stop();
    EXPECT_TRUE(Events("OnVideoStart").empty());
    EXPECT_TRUE(Events("OnVideoEnd").empty());
    EXPECT_EQ(interface->Playing(), 0);
}

// Once the program quits, every movie read ends: a graph that could not be
// built then raises no OnError and logs no error.
TEST_F(VideoFixture, AGraphTheQuitCutShortIsNoError)
{
    // The core asks it until the fixture's units are gone.
    static VLQuitState quit;
    core.Add(&quit);
    vlmedia::MediaDemuxer::SetProgramQuitFlag(quit.GetQuitFlag());
    const std::string movie = WriteMovie("q.mkv");
    VLQuitRequest::Raise();
    VLUnitSprite* unit = MakeVideo(movie, "Quit");
    VLQuitRequest::Clear();
    vlmedia::MediaDemuxer::SetProgramQuitFlag(nullptr);
    EXPECT_FALSE(Of(unit)->IsBuilt());
    EXPECT_TRUE(Events("OnError").empty());
    for (const auto& line : log.lines) EXPECT_EQ(line.first.find("DirectShow error"), std::string::npos) << line.first;
}

// A script that stops the video from its "OnVideoEnd" ends the same play:
// the end is heard once, where each Stop raised it again.
TEST_F(VideoFixture, StoppingFromTheEndEventEndsThePlayOnce)
{
    VLUnitSprite* unit = MakeVideo(WriteMovie("stop.mkv"), "S");
    VLVideo* video = Of(unit);
    video->OnResume();
    int ends = 0;
    // Bounded, so that an end raised again by each Stop shows as a count.
    scripts.onCall = [&](VLUnit* called, const std::string& name) {
        if (called == unit && name == "OnVideoEnd" && ++ends < 20) video->Stop();
    };
    video->Stop();
    scripts.onCall = nullptr;
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(video->GetState(), VLVideo::kStopped);
    EXPECT_EQ(interface->Playing(), 0);
}

// A script that closes the video's unit during the event a start, reset or
// switch-off raises: nothing of the call is done after it in the closed
// unit's freed object.
TEST_F(VideoFixture, AUnitClosedByItsOwnEventIsNotTouchedAfterIt)
{
    const struct {
        const char* what;
        const char* event;
        std::function<void(VLVideo*)> before, during;
    } cases[] = {
        {"autoplay", "OnVideoStart", [](VLVideo*) {}, [](VLVideo* v) { v->OnResume(); }},
        {"reset", "OnVideoEnd", [](VLVideo* v) { v->OnResume(); }, [](VLVideo* v) { v->OnReset(); }},
        {"switched off", "OnVideoEnd", [](VLVideo* v) { v->OnResume(); }, [](VLVideo* v) { v->OnEnabledChanged(false); }},
    };
    const std::string movie = WriteMovie("closed.mkv");
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VLUnitSprite* unit = MakeVideo(movie, "C" + std::to_string(made++));
        VLVideo* video = Of(unit);
        c.before(video);
        int closed = 0;
        scripts.onCall = [&](VLUnit* called, const std::string& name) {
            if (called != unit || name != c.event || closed++) return;
            factory->SetClosedByScript(unit->GetIndex(), true);
            unit->ReleaseTableReference();
        };
        c.during(video);
        scripts.onCall = nullptr;
        EXPECT_EQ(closed, 1);
    }
    EXPECT_EQ(interface->Playing(), 0);
}

} // namespace videotest
