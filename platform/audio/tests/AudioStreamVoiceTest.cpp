// A movie's voice through the loopback device: it starts once half its ring
// is written, counts what it played, up to a pause, as room for more, and
// plays the silence written after the last sound, not its old sound again.
#include <gtest/gtest.h>
#include <vector>
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioStreamVoice.h"
#include "vlx/IVLAudioDevice.h"
#include "vlx/VLAudioResult.h"

namespace {

using namespace vlx;

constexpr unsigned kRate = vlaudio::kLoopbackRate;
// Frames after a stop by which the mixer's own delay has passed.
constexpr unsigned kSettle = 256;

class AudioStreamVoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vlaudio::SetAudioOutput(vlaudio::AudioOutput::Loopback);
        ASSERT_EQ(vlaudio::OpenAudioDevice(&device_), VL_AUDIO_OK);
        ASSERT_TRUE(voice_.Open(device_, static_cast<int>(kRate)));
    }
    void TearDown() override
    {
        voice_.Close();
        vlaudio::CloseAudioDevice(device_);
        vlaudio::SetAudioOutput(vlaudio::AudioOutput::Default);
    }
    void WriteLoud(std::size_t frames)
    {
        const std::vector<std::int16_t> loud(frames * 2, 8000);
        voice_.Write(loud.data(), frames);
    }
    static bool Heard(unsigned frames)
    {
        std::vector<short> mixed(frames * 2);
        EXPECT_TRUE(vlaudio::RenderLoopback(mixed.data(), frames));
        for (short s : mixed)
            if (s > 4000) return true;
        return false;
    }

    IVLAudioDevice* device_ = nullptr;
    vlaudio::AudioStreamVoice voice_;
};

TEST_F(AudioStreamVoiceTest, StartsOnceHalfWrittenAndCountsWhatPlayedUpToAPause)
{
    const std::size_t ring = voice_.Room();
    EXPECT_EQ(ring, kRate / 2 - 1) << "half a second, one frame kept free";
    voice_.Play();
    WriteLoud(ring / 2 - 1);
    EXPECT_FALSE(Heard(kRate / 10)) << "less than half the ring";
    WriteLoud(ring - (ring / 2 - 1));
    EXPECT_EQ(voice_.Room(), 0u);
    EXPECT_TRUE(Heard(kRate / 5));

    voice_.Pause();
    // A fifth of a second played: that much is free again, paused or not.
    const std::size_t free = voice_.Room();
    EXPECT_GE(free, kRate / 5 - kRate / 100);
    EXPECT_LE(free, kRate / 5 + kRate / 100);
    Heard(kSettle); // the mixer's own delay
    EXPECT_FALSE(Heard(kRate / 10));
    voice_.Play();
    EXPECT_EQ(voice_.Room(), free);
    EXPECT_TRUE(Heard(kRate / 10));
}

TEST_F(AudioStreamVoiceTest, SilenceAfterTheLastSoundIsPlayedAndIsNoSound)
{
    voice_.Play();
    const std::size_t ring = voice_.Room();
    WriteLoud(kRate / 5);
    voice_.WriteSilence(ring - kRate / 5); // fills the ring: it starts
    EXPECT_EQ(voice_.Room(), 0u);
    EXPECT_TRUE(voice_.IsSounding());
    EXPECT_TRUE(Heard(kRate / 5));
    Heard(kSettle);
    EXPECT_FALSE(voice_.IsSounding());
    // Laps of the ring later, kept written with silence: nothing old again.
    for (int i = 0; i < 20; ++i) {
        voice_.WriteSilence(voice_.Room());
        EXPECT_FALSE(Heard(kRate / 10)) << i;
    }
    // Sound written anew after the silence is heard in its turn.
    WriteLoud(voice_.Room());
    EXPECT_TRUE(voice_.IsSounding());
    bool heard = false;
    for (int i = 0; i < 10 && !heard; ++i) heard = Heard(kRate / 10);
    EXPECT_TRUE(heard);
}

} // namespace
