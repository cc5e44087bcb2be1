// A movie's sound through the loopback output, mixed in step with the
// engine's frames: heard from the first picture on, up to the movie's end and
// then silent, across a loop, held by a pause and dropped by a stop.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "support/LoopbackSound.h"
#include "BinkFixture.h"

namespace binktest {

using namespace vlx;

using vlxtest::LoopbackSound;

class BinkSoundTest : public BinkFixture {
protected:
    static constexpr unsigned kRate = vlaudio::kLoopbackRate;
    static constexpr unsigned kHundredth = kRate / 100;

    void SetUp() override
    {
        vlaudio::SetAudioOutput(vlaudio::AudioOutput::Loopback);
        ASSERT_EQ(vlaudio::OpenAudioDevice(&loopback.device), 0);
        core.Add(&loopback);
        BinkFixture::SetUp();
    }
    void TearDown() override
    {
        BinkFixture::TearDown();
        vlaudio::CloseAudioDevice(loopback.device);
        vlaudio::SetAudioOutput(vlaudio::AudioOutput::Default);
    }
    // Ten pictures a second, a tone all along.
    std::string WriteToneMovie(const std::string& name, int frames, int sampleRate = static_cast<int>(kRate))
    {
        MovieWriter::Spec spec;
        spec.frames = frames;
        spec.width = 16;
        spec.height = 8;
        spec.tones = {MovieWriter::Tone{440, sampleRate, 2, 12000}};
        EXPECT_EQ(MovieWriter::Write(spec, dir.File(name)), "");
        return Engine(name);
    }
    // The loudest sample of the next `frames` frames of the mix.
    int Peak(unsigned frames)
    {
        std::vector<short> mixed(frames * 2);
        EXPECT_TRUE(vlaudio::RenderLoopback(mixed.data(), frames));
        int peak = 0;
        for (short s : mixed) peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    }
    // The next tenth of a second of the mix, then an engine frame of that
    // length: per hundredth of a second, 'x' when the tone was heard, else '.'.
    // Each hundredth is judged by its last cycle of the tone, past the few
    // frames by which the mixer's output trails what it was given.
    std::string Listen(VLUnitSprite* unit, int tenths)
    {
        constexpr unsigned kCycle = kRate / 440 + 1;
        std::string heard;
        for (int t = 0; t < tenths; ++t) {
            for (int h = 0; h < 10; ++h) {
                Peak(kHundredth - kCycle);
                heard += Peak(kCycle) > 6000 ? 'x' : '.';
            }
            Frame(unit);
        }
        return heard;
    }
    static std::string Tone(std::size_t hundredths) { return std::string(hundredths, 'x'); }
    static std::string Silence(std::size_t hundredths) { return std::string(hundredths, '.'); }

    LoopbackSound loopback;
};

class BinkSoundThreading : public BinkSoundTest, public ::testing::WithParamInterface<u32> {};

TEST_P(BinkSoundThreading, TheToneIsHeardFromTheFirstPictureToTheMoviesEnd)
{
    cpu.processors = GetParam();
    VLUnitSprite* unit = MakeBink(WriteToneMovie("once.mkv", 10), "B", "false");
    ASSERT_TRUE(Of(unit)->HasVoice());
    EXPECT_LT(Peak(kHundredth), 50) << "nothing before the movie plays";
    Frame(unit, 0); // Autoplay
    ASSERT_EQ(Shown(unit, 10), 0);
    // A second of tone while its ten pictures show, then nothing: neither the
    // ring's old sound nor anything of the movie's start.
    EXPECT_EQ(Listen(unit, 20), Tone(100) + Silence(100));
    EXPECT_EQ(Of(unit)->GetState(), VLBink::kStopped);
    EXPECT_EQ(Shown(unit, 10), 9);
}

INSTANTIATE_TEST_SUITE_P(Processors, BinkSoundThreading, ::testing::Values(1u, 2u));

TEST_F(BinkSoundTest, ALoopGoesOnWithTheSoundOfTheNextLap)
{
    // Shorter than the voice's ring, and at a rate the mixer converts.
    VLUnitSprite* unit = MakeBink(WriteToneMovie("loop.mkv", 2, 8000));
    Frame(unit, 0);
    EXPECT_EQ(Listen(unit, 10), Tone(100));
    EXPECT_EQ(Shown(unit, 2), 0);
    EXPECT_TRUE(Events("OnBinkEnd").empty());
}

TEST_F(BinkSoundTest, APlayAfterTheEndStartsTheSoundAgainWithThePicture)
{
    VLUnitSprite* unit = MakeBink(WriteToneMovie("again.mkv", 3), "B", "false");
    Frame(unit, 0);
    EXPECT_EQ(Listen(unit, 5), Tone(30) + Silence(20));
    Of(unit)->Play();
    EXPECT_EQ(Listen(unit, 5), Silence(10) + Tone(30) + Silence(10));
}

TEST_F(BinkSoundTest, PauseHoldsTheSoundAndStopDropsIt)
{
    VLUnitSprite* unit = MakeBink(WriteToneMovie("held.mkv", 30));
    VLBink* bink = Of(unit);
    Frame(unit, 0);
    EXPECT_EQ(Listen(unit, 2), Tone(20));
    bink->Pause();
    EXPECT_EQ(Listen(unit, 3), Silence(30));
    bink->Play();
    EXPECT_EQ(Listen(unit, 2), Tone(20));
    bink->Stop();
    EXPECT_EQ(Listen(unit, 3), Silence(30));
    bink->Play();
    EXPECT_EQ(Listen(unit, 2), Tone(20));
    // A jump starts the sound again from the new frame.
    SetFrameCounter(unit, "20");
    EXPECT_EQ(Listen(unit, 2), Tone(20));
}

TEST_F(BinkSoundTest, TheMoviesToneReachesTheDeviceAtItsVolume)
{
    VLUnitSprite* unit = MakeBink(WriteToneMovie("tone.mkv", 10, 8000));
    ASSERT_TRUE(Of(unit)->HasVoice());
    Frame(unit, 0);
    EXPECT_GT(Peak(4410), 6000);

    Set(unit, "Volume", "0");
    Frame(unit);
    Peak(4410); // what was mixed before the change
    EXPECT_LT(Peak(2205), 50);
}

} // namespace binktest
