// Sounds of the module heard through the loopback device: level and pan for
// a table of attenuations and pans, pitch, loops, a streamed sound sample for
// sample against its file and against the static sound, pause, stop and the
// end of a stream; and the buffer values the sound's laws give.
#include <gtest/gtest.h>
#include <cmath>
#include "SoundModuleFixture.h"
#include "VLDSound.h"
#include "VLDSoundInterface.h"
#include "VLDSoundManager.h"
#include "WavBuilder.h"
#include "platform/audio/tests/SoundSignal.h"
#include "vlx/IVLAudioBuffer.h"
#include "vlx/IVLSoundDevice.h"
#include "vlx/VLUnitRefArray.h"

namespace {

using namespace vlx;
using namespace soundtest;

constexpr unsigned kSettle = 256;

std::string WavOf(const std::string& pcm, unsigned channels, unsigned bits = 16)
{
    WavFields fields;
    fields.channels = static_cast<uint16_t>(channels);
    fields.bits = static_cast<uint16_t>(bits);
    fields.data = pcm;
    return BuildWav(fields);
}

class SoundPlaybackTest : public SoundModuleFixture {};

TEST_F(SoundPlaybackTest, LevelAndPanFollowAttenuationAndPan)
{
    struct Case {
        float attenuation;
        float pan;
    };
    const Case cases[] = {{0, 0}, {6, 0}, {30, 0}, {0, -0.2f}, {0, 0.2f}, {10, 1}, {2, -0.06f}, {100, 0}};
    const double amplitude = 8000.0;
    const std::string pcm = Sine16(kRate / 2, 1, 441.0, kRate, amplitude);
    for (const Case& c : cases) {
        IVLSound* sound = Load("C:\\sine.wav", WavOf(pcm, 1), false);
        ASSERT_NE(sound, nullptr);
        sound->SetVolume(c.attenuation);
        sound->SetPan(c.pan);
        sound->Play(false);
        const std::vector<int16_t> out = Mix(kRate / 4);
        sound->Stop();
        Mix(kSettle);
        const double mb = std::trunc(-100.0 * c.attenuation);
        const double pan = std::trunc(c.pan * 10000.0);
        const double gain = mb <= -10000 ? 0.0 : std::pow(10.0, mb / 2000.0);
        const double left = gain * (pan > 0 ? std::pow(10.0, -pan / 2000.0) : 1.0);
        const double right = gain * (pan < 0 ? std::pow(10.0, pan / 2000.0) : 1.0);
        const double full = amplitude / std::sqrt(2.0);
        const size_t end = out.size() / 2;
        EXPECT_NEAR(Rms(out, 0, kSettle, end), full * left, full * left * 0.02 + 2.0) << c.attenuation << " " << c.pan;
        EXPECT_NEAR(Rms(out, 1, kSettle, end), full * right, full * right * 0.02 + 2.0)
            << c.attenuation << " " << c.pan;
    }
}

TEST_F(SoundPlaybackTest, FrequencyFactorChangesThePitch)
{
    const std::string wav = WavOf(Sine16(kRate, 1, 300.0, kRate, 8000.0), 1);
    IVLSound* plain = Load("C:\\tone.wav", wav, false);
    plain->Play(false);
    const int base = ZeroCrossings(Mix(kRate / 4), 0, kSettle, kRate / 4);
    plain->Stop();
    Mix(kSettle);
    IVLSound* faster = Load("C:\\tone.wav", wav, false);
    faster->SetFrequency(1.5f);
    EXPECT_EQ(BufferFrequency(faster), 66150u);
    faster->Play(false);
    const int raised = ZeroCrossings(Mix(kRate / 4), 0, kSettle, kRate / 4);
    EXPECT_NEAR(raised, base * 1.5, 3.0);
    // The factor is bounded by the device's rates.
    faster->SetFrequency(0);
    EXPECT_EQ(BufferFrequency(faster), 100u);
    faster->SetFrequency(1000);
    EXPECT_EQ(BufferFrequency(faster), 200000u);
}

TEST_F(SoundPlaybackTest, LoopRepeatsSampleExact)
{
    const unsigned frames = 5000;
    const std::string pcm = Ramp16(frames, 2);
    IVLSound* sound = Load("C:\\loop.wav", WavOf(pcm, 2), false);
    sound->Play(true);
    const std::vector<int16_t> out = Mix(frames * 4);
    const unsigned lag = MixerLag(out);
    ASSERT_LT(lag, kSettle);
    for (unsigned f = 0; f + lag < frames * 4; ++f) {
        ASSERT_NEAR(out[(f + lag) * 2], SampleAt(pcm, (f % frames) * 2), 2) << f;
        ASSERT_NEAR(out[(f + lag) * 2 + 1], SampleAt(pcm, (f % frames) * 2 + 1), 2) << f;
    }
    EXPECT_TRUE(sound->IsPlaying());
}

// Three seconds through a ring of 65536 bytes (0.37 s), refilled every 0.2 s
// by the worker: the output is the file's PCM, then silence, then the sound
// reports its end.
TEST_F(SoundPlaybackTest, StreamedSoundPlaysItsFileAndEnds)
{
    const unsigned frames = kRate * 3;
    const std::string pcm = Ramp16(frames, 2);
    IVLSound* streamed = Load("C:\\music.wav", WavOf(pcm, 2), true);
    ASSERT_NE(streamed, nullptr);
    ASSERT_TRUE(HasWorker(streamed));
    streamed->Play(false);
    const std::vector<int16_t> out = Mix(frames + kRate / 2);
    const unsigned lag = MixerLag(out);
    ASSERT_LT(lag, kSettle);
    for (unsigned i = 0; i < frames * 2; ++i) ASSERT_NEAR(out[lag * 2 + i], SampleAt(pcm, i), 2) << i;
    EXPECT_LE(Peak(out, 0, frames + lag + 8, out.size() / 2), 2);
    EXPECT_FALSE(streamed->IsPlaying());
    EXPECT_GE(threads.Passes(), 3u * 5u);
}

// 8-bit PCM is centred on 128: what the ring holds past the end of an 8-bit
// stream is silence, not a full negative swing.
TEST_F(SoundPlaybackTest, AnEightBitStreamEndsInSilence)
{
    // It ends between two refill passes, so the ring's tail is heard before the stop.
    const unsigned frames = kRate * 21 / 10;
    IVLSound* streamed = Load("C:\\eight.wav", WavOf(std::string(frames, '\xA0'), 1, 8), true);
    ASSERT_NE(streamed, nullptr);
    ASSERT_TRUE(HasWorker(streamed));
    streamed->Play(false);
    const std::vector<int16_t> out = Mix(frames + kRate / 2);
    EXPECT_GT(Peak(out, 0, kSettle, frames / 2), 4000);
    EXPECT_LE(Peak(out, 0, frames + kSettle, out.size() / 2), 2);
    EXPECT_FALSE(streamed->IsPlaying());
}

// A stream started while its worker sleeps, the sound stopped, is refilled
// before its 0.37 s ring runs out: the whole second plays as the file holds it.
TEST_F(SoundPlaybackTest, AStreamStartedWhileItsWorkerSleepsPlaysWhole)
{
    const unsigned frames = kRate * 2;
    const std::string pcm = Ramp16(frames, 2);
    IVLSound* streamed = Load("C:\\late.wav", WavOf(pcm, 2), true);
    ASSERT_TRUE(HasWorker(streamed));
    Mix(kRate / 20);
    streamed->Play(false);
    const std::vector<int16_t> out = Mix(kRate);
    const unsigned lag = MixerLag(out);
    ASSERT_LT(lag, kSettle);
    for (unsigned i = 0; i < (kRate - kSettle) * 2; ++i) ASSERT_NEAR(out[lag * 2 + i], SampleAt(pcm, i), 2) << i;
}

TEST_F(SoundPlaybackTest, StreamedAndStaticSoundsSoundAlike)
{
    const unsigned frames = kRate * 2;
    const std::string wav = WavOf(Sine16(frames, 2, 523.25, kRate, 9000.0), 2);
    IVLSound* whole = Load("C:\\a.wav", wav, false);
    whole->Play(false);
    const std::vector<int16_t> first = Mix(frames + kSettle);
    Mix(kSettle);
    IVLSound* streamed = Load("C:\\a.wav", wav, true);
    ASSERT_FALSE(static_cast<VLDSound*>(streamed)->IsStatic());
    streamed->Play(false);
    const std::vector<int16_t> second = Mix(frames + kSettle);
    const unsigned lag1 = MixerLag(first);
    const unsigned lag2 = MixerLag(second);
    for (unsigned i = 0; i < frames * 2; ++i) ASSERT_NEAR(first[lag1 * 2 + i], second[lag2 * 2 + i], 3) << i;
}

TEST_F(SoundPlaybackTest, PauseHoldsThePlaceAndStopRewinds)
{
    const unsigned frames = kRate * 2;
    const std::string pcm = Ramp16(frames, 1);
    for (bool stream : {false, true}) {
        IVLSound* sound = Load("C:\\p.wav", WavOf(pcm, 1), stream);
        ASSERT_EQ(static_cast<VLDSound*>(sound)->IsStatic(), !stream);
        sound->Play(false);
        const unsigned lag = MixerLag(Mix(kRate / 2));
        sound->Pause();
        EXPECT_FALSE(sound->IsPlaying());
        const std::vector<int16_t> quiet = Mix(kRate / 2);
        EXPECT_LE(Peak(quiet, 0, kSettle, quiet.size() / 2), 2) << stream;
        sound->Play(false);
        const std::vector<int16_t> resumed = Mix(kRate / 4);
        for (unsigned f = 0; f + lag < kRate / 4; ++f)
            ASSERT_NEAR(resumed[(f + lag) * 2], SampleAt(pcm, kRate / 2 + f), 2) << stream << " " << f;
        sound->Stop();
        Mix(kSettle);
        sound->Play(false);
        const std::vector<int16_t> again = Mix(kRate / 4);
        for (unsigned f = 0; f + lag < kRate / 4; ++f)
            ASSERT_NEAR(again[(f + lag) * 2], SampleAt(pcm, f), 2) << stream << " " << f;
        sound->Stop();
        Mix(kSettle);
    }
}

TEST_F(SoundPlaybackTest, PlayOnAPlayingSoundKeepsItsLoopFlag)
{
    const unsigned frames = 4410;
    IVLSound* sound = Load("C:\\short.wav", WavOf(Ramp16(frames, 1), 1), false);
    sound->Play(false);
    EXPECT_EQ(sound->Play(true), 0);
    Mix(frames * 2);
    EXPECT_FALSE(sound->IsPlaying());
    u32 status = 1;
    static_cast<VLDSound*>(sound)->Buffer()->GetStatus(&status);
    EXPECT_EQ(status, 0u);
}

TEST_F(SoundPlaybackTest, VolumeIsClampedAndPanIsPassedOnUnclamped)
{
    IVLSound* sound = Load("C:\\v.wav", WavOf(Ramp16(1000, 1), 1), false);
    sound->SetVolume(150);
    EXPECT_FLOAT_EQ(sound->GetVolume(), 100.0f);
    EXPECT_EQ(BufferVolume(sound), -10000);
    sound->SetVolume(-5);
    EXPECT_FLOAT_EQ(sound->GetVolume(), 0.0f);
    EXPECT_EQ(BufferVolume(sound), 0);
    sound->SetPan(-0.25f);
    s32 pan = 0;
    static_cast<VLDSound*>(sound)->Buffer()->GetPan(&pan);
    EXPECT_EQ(pan, -2500);
    // Out of range: recorded, refused by the buffer as the original's was.
    sound->SetPan(2.0f);
    EXPECT_FLOAT_EQ(sound->GetPan(), 2.0f);
    static_cast<VLDSound*>(sound)->Buffer()->GetPan(&pan);
    EXPECT_EQ(pan, -2500);
}

// Pans, rates and master attenuations at the float's ends reach the buffer
// as the law gives them within the int range: past the buffer's range they
// are refused as an exact value would be, and no number changes nothing, or
// for the master attenuation gives silence.
TEST_F(SoundPlaybackTest, ValuesAtTheFloatsEndsKeepTheBufferWithinItsRanges)
{
    IVLSound* sound = Load("C:\\v.wav", WavOf(Ramp16(1000, 1), 1), false);
    const float nan = std::nanf(""), inf = INFINITY;
    sound->SetPan(-0.25f);
    for (float pan : {nan, inf, -inf, 1e38f, -1e38f}) {
        sound->SetPan(pan);
        s32 kept = 0;
        static_cast<VLDSound*>(sound)->Buffer()->GetPan(&kept);
        EXPECT_EQ(kept, -2500) << pan;
    }
    sound->SetFrequency(1.5f);
    const struct {
        float factor;
        u32 rate;
    } rates[] = {{nan, 66150u}, {inf, 200000u}, {-inf, 100u}, {1e38f, 200000u}};
    for (const auto& row : rates) {
        EXPECT_EQ(sound->SetFrequency(row.factor), std::isnan(row.factor) ? 1 : 0) << row.factor;
        EXPECT_EQ(BufferFrequency(sound), row.rate) << row.factor;
    }
    sound->SetVolume(20);
    IVLSoundDevice* device = QueryInterfaceT<IVLSoundDevice>(module);
    const struct {
        float master;
        s32 volume;
    } volumes[] = {{nan, -10000}, {inf, -10000}, {1e38f, -10000}, {-1e38f, -2000}, {-inf, -2000}};
    for (const auto& row : volumes) {
        sound->SetVolume(20);
        device->SetMasterVolume(0);
        EXPECT_EQ(BufferVolume(sound), -2000);
        device->SetMasterVolume(row.master);
        EXPECT_EQ(BufferVolume(sound), row.volume) << row.master;
    }
}

TEST_F(SoundPlaybackTest, DurationFormatAndNoEffectsChange)
{
    IVLSound* sound = Load("C:\\d.wav", WavOf(std::string(176400, '\0'), 2), false);
    EXPECT_FLOAT_EQ(sound->GetDuration(), 1.0f);
    const VLSoundBufferFormat* format = sound->GetFormat();
    EXPECT_EQ(format->channels, 2u);
    EXPECT_EQ(format->sampleRate, 44100u);
    EXPECT_EQ(format->bitsPerSample, 16u);
    VLUnitRefArray none;
    EXPECT_EQ(sound->SetEffects(none), 0);
}

TEST_F(SoundPlaybackTest, PlayingDataFollowsThePlayCursorAndWrapsOnce)
{
    const unsigned frames = 8000;
    const std::string pcm = Ramp16(frames, 1);
    IVLSound* sound = Load("C:\\lips.wav", WavOf(pcm, 1), false);
    std::string out(64, '\0');
    u32 count = 0;
    EXPECT_EQ(sound->ReadPlayingData(&out[0], 64, &count), 1);
    EXPECT_EQ(sound->KeepDataCopy(true), 0);
    sound->Play(true);
    Mix(1000);
    ASSERT_EQ(sound->ReadPlayingData(&out[0], 64, &count), 0);
    EXPECT_EQ(count, 64u);
    EXPECT_EQ(out, pcm.substr(2000, 64));
    // Longer than the copy: the rest of it, then its start up to the cursor.
    std::string all(frames * 2 + 100, '\0');
    ASSERT_EQ(sound->ReadPlayingData(&all[0], static_cast<u32>(all.size()), &count), 0);
    EXPECT_EQ(count, frames * 2);
    EXPECT_EQ(all.substr(0, count), pcm.substr(2000) + pcm.substr(0, 2000));
    sound->KeepDataCopy(false);
    EXPECT_EQ(sound->ReadPlayingData(&out[0], 64, &count), 1);
}

TEST_F(SoundPlaybackTest, PerFrameUpdateFindsTheEndOfAStaticSound)
{
    IVLSound* sound = Load("C:\\blip.wav", WavOf(Ramp16(2000, 1), 1), false);
    sound->Play(false);
    Mix(4000);
    EXPECT_TRUE(static_cast<VLDSound*>(sound)->IsStatic());
    module->Update(0.016f);
    u32 status = 1;
    static_cast<VLDSound*>(sound)->Buffer()->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    EXPECT_FALSE(sound->IsPlaying());
}

} // namespace
