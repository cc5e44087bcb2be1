// A movie's sound track plays through the sound module's device (here the
// loopback output) with its pictures: from the first picture on, held by a
// pause, silenced by a stop and heard again when the movie loops.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include "support/LoopbackSound.h"
#include "VideoFixture.h"
#include "platform/audio/AudioOutput.h"
#include "vlx/IVLDSound.h"

namespace videotest {

using namespace vlx;

using vlxtest::LoopbackSound;

class VideoSoundTest : public VideoFixture {
protected:
    static constexpr unsigned kTenthOfASecond = vlaudio::kLoopbackRate / 10;

    void SetUp() override
    {
        vlaudio::SetAudioOutput(vlaudio::AudioOutput::Loopback);
        ASSERT_EQ(vlaudio::OpenAudioDevice(&loopback.device), 0);
        core.Add(&loopback);
        VideoFixture::SetUp();
    }
    void TearDown() override
    {
        VideoFixture::TearDown();
        vlaudio::CloseAudioDevice(loopback.device);
        vlaudio::SetAudioOutput(vlaudio::AudioOutput::Default);
    }
    std::string WriteToneMovie(const std::string& name, int frames)
    {
        MovieWriter::Spec spec;
        spec.frames = frames;
        spec.width = 16;
        spec.height = 8;
        spec.pixel = Painted;
        spec.tones = {MovieWriter::Tone{440, static_cast<int>(vlaudio::kLoopbackRate), 2, 12000}};
        EXPECT_EQ(MovieWriter::Write(spec, dir.File(name)), "");
        return Engine(name);
    }
    // The loudest sample of the next `frames` frames of the mix.
    static int Peak(unsigned frames)
    {
        std::vector<short> mixed(frames * 2);
        EXPECT_TRUE(vlaudio::RenderLoopback(mixed.data(), frames));
        int peak = 0;
        for (short s : mixed) peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    }
    static bool Loud(int peak) { return peak > 6000; }
    // Mixes a hundredth of a second at a time until the tone is heard, or
    // stops being heard, as the streaming thread takes the change in its own
    // time; false when it never does.
    static bool AwaitTone(bool heard)
    {
        for (int i = 0; i < 2000; ++i) {
            if (Loud(Peak(vlaudio::kLoopbackRate / 100)) == heard) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    LoopbackSound loopback;
};

TEST_F(VideoSoundTest, TheToneStartsWithTheFirstPictureAndFollowsPauseAndStop)
{
    VLUnitSprite* unit = MakeVideo(WriteToneMovie("tone.mkv", 10));
    VLVideo* video = Of(unit);
    ASSERT_TRUE(video->HasSound());
    EXPECT_FALSE(Loud(Peak(kTenthOfASecond))) << "a stopped movie is silent";

    video->OnResume(); // Autoplay
    ASSERT_TRUE(WaitFor(unit, 0));
    // The clock has not moved: the first picture is still up, and its sound
    // is already heard, whole, not a moment later.
    EXPECT_TRUE(Loud(Peak(vlaudio::kLoopbackRate / 100)));
    EXPECT_TRUE(Loud(Peak(kTenthOfASecond)));

    video->OnSuspend();
    ASSERT_TRUE(AwaitTone(false));
    EXPECT_FALSE(Loud(Peak(kTenthOfASecond)));
    video->OnResume();
    EXPECT_TRUE(AwaitTone(true));

    video->Stop();
    ASSERT_TRUE(AwaitTone(false));
    EXPECT_FALSE(Loud(Peak(kTenthOfASecond)));
    video->Play();
    EXPECT_TRUE(AwaitTone(true));
}

TEST_F(VideoSoundTest, ALoopStartsTheSoundAgainWithThePicture)
{
    VLUnitSprite* unit = MakeVideo(WriteToneMovie("short.mkv", 2));
    VLVideo* video = Of(unit);
    video->OnResume();
    ASSERT_TRUE(WaitFor(unit, 0));
    clock.Advance(100000);
    ASSERT_TRUE(WaitFor(unit, 1));
    // A fifth of a second of tone, then the silence after its end.
    Peak(kTenthOfASecond * 2);
    ASSERT_TRUE(AwaitTone(false));
    clock.Advance(100000);
    PumpEvents(unit);
    ASSERT_TRUE(WaitFor(unit, 0));
    EXPECT_TRUE(AwaitTone(true));
    EXPECT_TRUE(Events("OnVideoEnd").empty());
}

TEST_F(VideoSoundTest, AMovieWithoutSoundPlaysItsPictures)
{
    VLUnitSprite* unit = MakeVideo(WriteMovie("mute.mkv"));
    VLVideo* video = Of(unit);
    EXPECT_FALSE(video->HasSound());
    video->OnResume();
    EXPECT_TRUE(WaitFor(unit, 0));
    clock.Advance(100000);
    EXPECT_TRUE(WaitFor(unit, 1));
    EXPECT_FALSE(Loud(Peak(kTenthOfASecond)));
}

} // namespace videotest
