// The audio stand-in heard through the loopback device: the level and pan
// laws, formats refused as the original refuses them, and a ring fed behind
// its play cursor that plays its bytes in order across laps.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "SoundSignal.h"
#include "platform/audio/AudioOutput.h"
#include "vlx/IVLAudioBuffer.h"
#include "vlx/IVLAudioDevice.h"
#include "vlx/VLAudioResult.h"

namespace {

using namespace vlx;
using namespace soundtest;

constexpr unsigned kRate = vlaudio::kLoopbackRate;
// Frames after a start or a stop by which the mixer's own delay has passed.
constexpr unsigned kSettle = 256;

// Each test gets the loopback device, pulls its mix by hand through Render, and creates buffers
// that TearDown releases before it closes the device.
class AudioBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vlaudio::SetAudioOutput(vlaudio::AudioOutput::Loopback);
        ASSERT_EQ(vlaudio::OpenAudioDevice(&device_), VL_AUDIO_OK);
    }
    void TearDown() override
    {
        for (IVLAudioBuffer* buffer : buffers_) buffer->Release();
        vlaudio::CloseAudioDevice(device_);
        vlaudio::SetAudioOutput(vlaudio::AudioOutput::Default);
    }

    // Describes an unplayed PCM buffer at kRate with volume, pan and frequency control. blockAlign
    // is one frame, for example 2 channels × 16 bits / 8 = 4 bytes.
    VLAudioBufferDesc Desc(unsigned channels, unsigned bits, unsigned bytes, bool streamed)
    {
        VLAudioBufferDesc desc;
        desc.flags = VL_AUDIO_CTRLVOLUME | VL_AUDIO_CTRLPAN | VL_AUDIO_CTRLFREQUENCY;
        desc.bytes = bytes;
        desc.channels = static_cast<u16>(channels);
        desc.sampleRate = kRate;
        desc.bitsPerSample = static_cast<u16>(bits);
        desc.blockAlign = static_cast<u16>(channels * bits / 8);
        desc.bytesPerSecond = kRate * desc.blockAlign;
        desc.streamed = streamed;
        return desc;
    }

    // A buffer holding `pcm` whole.
    IVLAudioBuffer* Filled(const std::string& pcm, unsigned channels, bool streamed = false)
    {
        IVLAudioBuffer* buffer = nullptr;
        EXPECT_EQ(device_->CreateBuffer(Desc(channels, 16, static_cast<unsigned>(pcm.size()), streamed), &buffer),
                  VL_AUDIO_OK);
        // On a failed create, the EXPECT_EQ has already recorded the failure, and nullptr comes
        // back without being tracked.
        if (!buffer) return nullptr;
        buffers_.push_back(buffer);
        // The lock takes the whole buffer, so all of pcm lands from offset 0.
        Write(buffer, 0, pcm, VL_AUDIO_LOCK_ENTIREBUFFER);
        return buffer;
    }

    // Copies bytes in at offset, splitting them across the two parts that a wrapping lock returns.
    // A failing ASSERT here only returns from this helper, not from the calling test.
    static void Write(IVLAudioBuffer* buffer, u32 offset, const std::string& bytes, u32 flags = 0)
    {
        void* first = nullptr;
        void* second = nullptr;
        u32 firstBytes = 0;
        u32 secondBytes = 0;
        ASSERT_EQ(buffer->Lock(offset, static_cast<u32>(bytes.size()), &first, &firstBytes, &second, &secondBytes,
                               flags),
                  VL_AUDIO_OK);
        std::memcpy(first, bytes.data(), firstBytes);
        if (secondBytes) std::memcpy(second, bytes.data() + firstBytes, secondBytes);
        ASSERT_EQ(buffer->Unlock(first, firstBytes, second, secondBytes), VL_AUDIO_OK);
    }

    // Pulls the next frames of the mix, interleaved left and right.
    std::vector<int16_t> Render(unsigned frames)
    {
        std::vector<int16_t> out(frames * 2);
        EXPECT_TRUE(vlaudio::RenderLoopback(out.data(), frames));
        return out;
    }

    // Plays a ring of `ringBytes` that holds the start of `source` and feeds it
    // the rest behind its play cursor, 10 ms at a time, until less than a ring is left.
    std::vector<int16_t> Stream(IVLAudioBuffer* ring, const std::string& source, u32 ringBytes)
    {
        // The ring already holds the first ringBytes of source, so feeding starts from there, at
        // ring offset 0.
        u32 fed = ringBytes;
        u32 write = 0;
        ring->Play(VL_AUDIO_PLAY_LOOPING);
        std::vector<int16_t> out;
        while (fed + ringBytes < source.size()) {
            const std::vector<int16_t> part = Render(441);
            out.insert(out.end(), part.begin(), part.end());
            u32 play = 0;
            ring->GetCurrentPosition(&play, nullptr);
            // Counts the bytes the cursor has freed since the last write, across the wrap, capped
            // at the ring's end so that each Write is one piece. With a 17640-byte ring, write at
            // 16000 and play at 1000, this gives 2640, capped to 1640; the rest follows on the
            // next pass, from 0.
            u32 distance = play >= write ? play - write : play + ringBytes - write;
            if (write + distance > ringBytes) distance = ringBytes - write;
            // The cursor is where the writer is, so nothing has been freed and the loop renders
            // on.
            if (distance == 0) continue;
            Write(ring, write, source.substr(fed, distance));
            fed += distance;
            write = (write + distance) % ringBytes;
        }
        return out;
    }

    IVLAudioDevice* device_ = nullptr;
    std::vector<IVLAudioBuffer*> buffers_;
};

TEST_F(AudioBufferTest, VolumeAndPanFollowTheLawInHundredthsOfADecibel)
{
    struct Case {
        s32 volume;
        s32 pan;
    };
    // Pairs of level and pan in hundredths of a decibel, ranging from unity through a hard pan to
    // silence.
    const Case cases[] = {{0, 0}, {-600, 0}, {-3000, 0}, {0, -2000}, {0, 2000}, {-1000, 10000}, {-200, -600},
                          {-10000, 0}};
    const double amplitude = 8000.0;
    const std::string pcm = Sine16(kRate / 2, 1, 441.0, kRate, amplitude);
    for (const Case& c : cases) {
        IVLAudioBuffer* buffer = Filled(pcm, 1);
        ASSERT_NE(buffer, nullptr);
        ASSERT_EQ(buffer->SetVolume(c.volume), VL_AUDIO_OK);
        ASSERT_EQ(buffer->SetPan(c.pan), VL_AUDIO_OK);
        ASSERT_EQ(buffer->Play(0), VL_AUDIO_OK);
        // A quarter second of a half-second buffer, so it is still playing when stopped.
        const std::vector<int16_t> all = Render(kRate / 4);
        buffer->Stop();
        // Lets the stop pass through the mixer, so this buffer adds nothing to the next case.
        Render(kSettle);
        // Frames before kSettle are dropped, so the mixer's delay does not pull the measured level
        // down.
        const std::vector<int16_t> out(all.begin() + kSettle * 2, all.end());
        // Expected gain is 10^(v/2000), so −600 gives ≈0.501. A positive pan lowers only the left
        // side and a negative one only the right, so pan 10000 leaves the left at 10^−5.
        const double gain = c.volume <= -10000 ? 0.0 : std::pow(10.0, c.volume / 2000.0);
        const double left = gain * (c.pan > 0 ? std::pow(10.0, -c.pan / 2000.0) : 1.0);
        const double right = gain * (c.pan < 0 ? std::pow(10.0, c.pan / 2000.0) : 1.0);
        // RMS of a sine of that amplitude.
        const double full = amplitude / std::sqrt(2.0);
        // Two per cent, plus the dither and the far side's crosstalk in absolute terms.
        EXPECT_NEAR(Rms(out, 0, 0, out.size() / 2), full * left, full * left * 0.02 + 2.0)
            << c.volume << " " << c.pan;
        EXPECT_NEAR(Rms(out, 1, 0, out.size() / 2), full * right, full * right * 0.02 + 2.0)
            << c.volume << " " << c.pan;
    }
}

TEST_F(AudioBufferTest, StereoChannelsPlayOnTheirOwnSideSampleForSample)
{
    // The right channel's ramp is offset by 1000, so a swapped or shifted side fails the match.
    const std::string pcm = Ramp16(4096, 2);
    IVLAudioBuffer* buffer = Filled(pcm, 2);
    ASSERT_NE(buffer, nullptr);
    buffer->Play(0);
    const std::vector<int16_t> out = Render(4096);
    const unsigned lag = MixerLag(out);
    ASSERT_LT(lag, kSettle);
    // Compares interleaved samples, so each side is checked at every frame after the lag.
    for (unsigned i = 0; i < (4096 - lag) * 2; ++i) ASSERT_NEAR(out[lag * 2 + i], SampleAt(pcm, i), 2) << i;
}

TEST_F(AudioBufferTest, FrequencyScalesThePitch)
{
    const std::string pcm = Sine16(kRate, 1, 300.0, kRate, 8000.0);
    IVLAudioBuffer* plain = Filled(pcm, 1);
    plain->Play(0);
    // There are two crossings per cycle of the 300 Hz sine over kRate/4 − kSettle frames, which is
    // what the check below expects.
    const int base = ZeroCrossings(Render(kRate / 4), 0, kSettle, kRate / 4);
    plain->Stop();
    // The first buffer falls silent before the second one is measured.
    Render(kSettle);
    IVLAudioBuffer* doubled = Filled(pcm, 1);
    ASSERT_EQ(doubled->SetFrequency(kRate * 2), VL_AUDIO_OK);
    u32 hz = 0;
    doubled->GetFrequency(&hz);
    EXPECT_EQ(hz, kRate * 2);
    doubled->Play(0);
    const int twice = ZeroCrossings(Render(kRate / 4), 0, kSettle, kRate / 4);
    EXPECT_NEAR(base, 2.0 * 300.0 * (kRate / 4 - kSettle) / kRate, 2.0);
    // Twice the rate reads the source twice as fast and doubles the crossings. The source holds a
    // second of frames, enough for a quarter second at double speed.
    EXPECT_NEAR(twice, 2 * base, 3);
}

TEST_F(AudioBufferTest, RefusesWhatTheOriginalRefuses)
{
    struct Case {
        unsigned channels, bits, bytes, rate;
        int result;
    };
    // Three channels, 24 bits, zero channels and a rate of 50 are refused as formats. Sizes of 2
    // and 3 bytes are refused as parameters, while 4 bytes of 8-bit stereo are accepted.
    const Case cases[] = {{3, 16, 4096, kRate, VL_AUDIO_E_BADFORMAT}, {1, 24, 4096, kRate, VL_AUDIO_E_BADFORMAT},
                          {0, 16, 4096, kRate, VL_AUDIO_E_BADFORMAT}, {1, 16, 4096, 50, VL_AUDIO_E_BADFORMAT},
                          {1, 16, 2, kRate, VL_AUDIO_E_INVALIDPARAM}, {1, 8, 3, kRate, VL_AUDIO_E_INVALIDPARAM},
                          {2, 8, 4, kRate, VL_AUDIO_OK}};
    for (const Case& c : cases) {
        VLAudioBufferDesc desc = Desc(c.channels, c.bits, c.bytes, false);
        desc.sampleRate = c.rate;
        IVLAudioBuffer* buffer = nullptr;
        EXPECT_EQ(device_->CreateBuffer(desc, &buffer), c.result) << c.channels << " " << c.bits << " " << c.bytes;
        if (buffer) buffers_.push_back(buffer);
        // Every refused create leaves the out pointer null.
        EXPECT_EQ(buffer != nullptr, c.result == VL_AUDIO_OK);
    }
    IVLAudioBuffer* buffer = Filled(Sine16(100, 1, 100, kRate, 10), 1);
    // Out-of-range level, pan and frequency are each refused.
    EXPECT_EQ(buffer->SetVolume(1), VL_AUDIO_E_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), VL_AUDIO_E_INVALIDPARAM);
    EXPECT_EQ(buffer->SetPan(10001), VL_AUDIO_E_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(99), VL_AUDIO_E_INVALIDPARAM);
    // Starts at 1, so the check shows that GetVolume wrote the level, which the refused sets left
    // at 0.
    s32 volume = 1;
    buffer->GetVolume(&volume);
    EXPECT_EQ(volume, 0);
}

TEST_F(AudioBufferTest, StaticBufferLoopsSampleExactAndEndsWithoutLoop)
{
    const unsigned frames = 3000;
    const std::string pcm = Ramp16(frames, 1);
    IVLAudioBuffer* looping = Filled(pcm, 1);
    looping->Play(VL_AUDIO_PLAY_LOOPING);
    // Three laps: frame f must match source frame f mod 3000, so the wrap adds no gap or repeat.
    const std::vector<int16_t> out = Render(frames * 3);
    const unsigned lag = MixerLag(out);
    for (unsigned f = 0; f + lag < frames * 3; ++f)
        ASSERT_NEAR(out[(f + lag) * 2], SampleAt(pcm, f % frames), 2) << f;
    u32 status = 0;
    looping->GetStatus(&status);
    EXPECT_EQ(status, u32{VL_AUDIO_STATUS_PLAYING | VL_AUDIO_STATUS_LOOPING});
    looping->Stop();
    Render(kSettle);

    IVLAudioBuffer* once = Filled(pcm, 1);
    once->Play(0);
    const std::vector<int16_t> single = Render(frames * 2);
    // Past one length plus the settle time, a non-looping play has ended and is silent.
    EXPECT_LE(Peak(single, 0, frames + kSettle, frames * 2), 2);
    once->GetStatus(&status);
    // A buffer that ran to its end reports no status flags.
    EXPECT_EQ(status, 0u);
}

TEST_F(AudioBufferTest, StopKeepsThePositionAndPlayResumes)
{
    const std::string pcm = Ramp16(8000, 1);
    IVLAudioBuffer* buffer = Filled(pcm, 1);
    buffer->Play(0);
    const unsigned lag = MixerLag(Render(1000));
    buffer->Stop();
    u32 play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    // The cursor counts bytes, so 1000 rendered mono 16-bit frames put it at 2000.
    EXPECT_EQ(play, 2000u);
    // Silent once the stop has passed through the mixer.
    EXPECT_LE(Peak(Render(kSettle + 500), 0, kSettle, kSettle + 500), 2);
    buffer->Play(0);
    const std::vector<int16_t> out = Render(1000);
    // Play resumes at frame 1000, behind the same lag as the first start.
    for (unsigned f = 0; f + lag < 1000; ++f) ASSERT_NEAR(out[(f + lag) * 2], SampleAt(pcm, 1000 + f), 2) << f;
    buffer->Stop();
    Render(kSettle);
    // Moving the cursor of a stopped buffer makes the next play start from there.
    buffer->SetCurrentPosition(0);
    buffer->Play(0);
    const std::vector<int16_t> again = Render(kSettle + 100);
    for (unsigned f = 0; f < 100; ++f) ASSERT_NEAR(again[(f + lag) * 2], SampleAt(pcm, f), 2) << f;
}

// The writer follows the play cursor, as a streamed sound's worker does: the
// output is the source in order, across many laps of a small ring.
TEST_F(AudioBufferTest, RingFedBehindThePlayCursorPlaysTheSourceInOrder)
{
    // A tenth-of-a-second ring against a second of source, so the stream takes several laps.
    const unsigned ringFrames = 4410; // 0.1 s, four segments
    const unsigned channels = 2;
    const std::string source = Ramp16(kRate, channels);
    IVLAudioBuffer* ring = Filled(source.substr(0, ringFrames * channels * 2), channels, true);
    ASSERT_NE(ring, nullptr);
    const std::vector<int16_t> out = Stream(ring, source, ringFrames * channels * 2);
    // More than five rings of output, so the check covers several wraps.
    ASSERT_GT(out.size() / 2, ringFrames * 5);
    const unsigned lag = MixerLag(out);
    for (size_t i = 0; i + lag * 2 < out.size(); ++i)
        ASSERT_NEAR(out[lag * 2 + i], SampleAt(source, static_cast<unsigned>(i)), 2) << i;
}

// Each voice takes two of the mixer's sources; its default number would stop
// at 128 voices.
TEST_F(AudioBufferTest, HoldsSeveralHundredVoices)
{
    const std::string pcm = Sine16(441, 1, 441.0, kRate, 40.0);
    // All 400 start in phase on the same short sine and loop, so they keep sounding.
    for (int i = 0; i < 400; ++i) {
        IVLAudioBuffer* buffer = Filled(pcm, 1);
        ASSERT_NE(buffer, nullptr) << i;
        buffer->Play(VL_AUDIO_PLAY_LOOPING);
    }
    const std::vector<int16_t> out = Render(4410);
    // In-phase voices add: 400 × 40 = 16000, which gives an RMS near 11314, checked within 5%.
    EXPECT_NEAR(Rms(out, 0, kSettle, 4410), 400 * 40 / std::sqrt(2.0), 400 * 40 * 0.05);
}

TEST_F(AudioBufferTest, EffectsNeedTheCapabilityAndAnInstalledType)
{
    const std::string pcm = Sine16(441, 1, 441.0, kRate, 100.0);
    IVLAudioBuffer* plain = Filled(pcm, 1);
    const u32 echo = 0;
    const float values[5] = {50, 50, 500, 500, 0};
    // A buffer made without VL_AUDIO_CTRLFX takes no effects.
    EXPECT_EQ(plain->SetFX(1, &echo), VL_AUDIO_E_INVALIDCALL);
    IVLAudioBuffer* capable = nullptr;
    VLAudioBufferDesc desc = Desc(1, 16, static_cast<unsigned>(pcm.size()), false);
    desc.flags |= VL_AUDIO_CTRLFX;
    ASSERT_EQ(device_->CreateBuffer(desc, &capable), VL_AUDIO_OK);
    buffers_.push_back(capable);
    // Parameters are refused until the effect's type has been installed with SetFX.
    EXPECT_EQ(capable->SetEffectParameters(echo, values, 5), VL_AUDIO_E_INVALIDCALL);
    const u32 all[7] = {0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(capable->SetFX(7, all), VL_AUDIO_OK);
    EXPECT_EQ(capable->SetEffectParameters(echo, values, 5), VL_AUDIO_OK);
    // Clearing the effects removes the installed types, so parameters are refused once more.
    EXPECT_EQ(capable->SetFX(0, nullptr), VL_AUDIO_OK);
    EXPECT_EQ(capable->SetEffectParameters(echo, values, 5), VL_AUDIO_E_INVALIDCALL);
}

// A steady level through the gargle: each cycle starts at full level, the
// triangle falls straight to silence half way and rises again, the square
// holds full level for the first half. New parameters on a playing or a
// paused buffer take effect at the place it had reached; a buffer that
// plays on is faded in again over one mixer update.
TEST_F(AudioBufferTest, GargleShapesTheLevelSampleForSample)
{
    constexpr double kLevel = 8000.0;
    constexpr unsigned kFade = 2200;
    // A second of mono frames, each at kLevel.
    std::string pcm(kRate * 2, '\0');
    for (unsigned f = 0; f < kRate; ++f) {
        const int16_t v = static_cast<int16_t>(kLevel);
        std::memcpy(&pcm[f * 2], &v, 2);
    }
    VLAudioBufferDesc desc = Desc(1, 16, static_cast<unsigned>(pcm.size()), false);
    desc.flags |= VL_AUDIO_CTRLFX;
    IVLAudioBuffer* buffer = nullptr;
    ASSERT_EQ(device_->CreateBuffer(desc, &buffer), VL_AUDIO_OK);
    buffers_.push_back(buffer);
    Write(buffer, 0, pcm, VL_AUDIO_LOCK_ENTIREBUFFER);
    const u32 gargle = 6;
    ASSERT_EQ(buffer->SetFX(1, &gargle), VL_AUDIO_OK);
    const float triangle20[2] = {20, 0};
    ASSERT_EQ(buffer->SetEffectParameters(gargle, triangle20, 2), VL_AUDIO_OK);
    // Frames of `out` from `from` on that miss the shape, `out` starting at data frame `first`.
    auto misses = [](const std::vector<int16_t>& out, unsigned first, unsigned from, double rate, bool square) {
        int missed = 0;
        for (unsigned f = from; f < out.size() / 2; ++f) {
            // first + f is the data frame. The first call passes 0u − lag, which wraps so that
            // output frame f maps to data frame f − lag.
            const double cycles = (first + f) * rate / kRate;
            const double phase = cycles - std::floor(cycles);
            const double want = kLevel * (square ? (phase < 0.5 ? 1.0 : 0.0) : std::fabs(2.0 * phase - 1.0));
            // The resampler spreads a square's edges over a few frames.
            const bool edge = square && std::fabs(std::fmod(phase + 0.25, 0.5) - 0.25) < 0.002;
            // The edge test above uses fmod(phase + 0.25, 0.5) − 0.25 as the distance to the
            // nearest half cycle: phase 0.499 gives 0.001, so that frame counts as an edge.
            if (!edge && std::fabs(out[f * 2] - want) > 4) ++missed;
        }
        return missed;
    };
    ASSERT_EQ(buffer->Play(0), VL_AUDIO_OK);
    const std::vector<int16_t> first = Render(kRate / 10);
    const unsigned lag = MixerLag(first);
    ASSERT_LT(lag, 64u);
    // From frame lag on, the output is the triangle from data frame 0.
    EXPECT_EQ(misses(first, 0u - lag, lag, 20, false), 0);

    const float square50[2] = {50, 1};
    ASSERT_EQ(buffer->SetEffectParameters(gargle, square50, 2), VL_AUDIO_OK);
    // The first render used kRate/10 frames of data, so this one starts there. Its first kFade
    // frames are the fade-in after the new parameters and are not checked.
    EXPECT_EQ(misses(Render(kRate / 10), kRate / 10 - lag, kFade, 50, true), 0);

    ASSERT_EQ(buffer->Stop(), VL_AUDIO_OK);
    ASSERT_EQ(buffer->SetEffectParameters(gargle, triangle20, 2), VL_AUDIO_OK);
    u32 status = 1;
    ASSERT_EQ(buffer->GetStatus(&status), VL_AUDIO_OK);
    // Parameters set on a stopped buffer do not start it.
    EXPECT_EQ(status, 0u);
    EXPECT_LE(Peak(Render(kRate / 20), 0, 0, kRate / 20), 4);
    ASSERT_EQ(buffer->Play(0), VL_AUDIO_OK);
    // Resumes at data frame kRate/5 − lag, where the stop left it, already with the new triangle.
    EXPECT_EQ(misses(Render(kRate / 10), kRate / 5 - lag, kFade, 20, false), 0);

    ASSERT_EQ(buffer->SetFX(0, nullptr), VL_AUDIO_OK);
    EXPECT_EQ(buffer->SetEffectParameters(gargle, triangle20, 2), VL_AUDIO_E_INVALIDCALL);
    const std::vector<int16_t> plain = Render(kRate / 10);
    // With the effect gone, the level after the fade is plain kLevel.
    EXPECT_NEAR(Rms(plain, 0, kFade, kRate / 10), kLevel, 4);
}

// A streamed ring counts its frames across laps: the triangle runs on.
TEST_F(AudioBufferTest, GargleOfARingRunsOnAcrossItsLaps)
{
    const unsigned ringFrames = 4410;
    std::string source(kRate * 2, '\0');
    for (unsigned f = 0; f < kRate; ++f) {
        const int16_t v = 8000;
        std::memcpy(&source[f * 2], &v, 2);
    }
    VLAudioBufferDesc desc = Desc(1, 16, ringFrames * 2, true);
    desc.flags |= VL_AUDIO_CTRLFX;
    IVLAudioBuffer* ring = nullptr;
    ASSERT_EQ(device_->CreateBuffer(desc, &ring), VL_AUDIO_OK);
    buffers_.push_back(ring);
    const u32 gargle = 6;
    ASSERT_EQ(ring->SetFX(1, &gargle), VL_AUDIO_OK);
    const float triangle7[2] = {7, 0}; // cycles that do not fit a lap
    ASSERT_EQ(ring->SetEffectParameters(gargle, triangle7, 2), VL_AUDIO_OK);
    Write(ring, 0, source.substr(0, ringFrames * 2), VL_AUDIO_LOCK_ENTIREBUFFER);
    const std::vector<int16_t> out = Stream(ring, source, ringFrames * 2);
    ASSERT_GT(out.size() / 2, ringFrames * 5);
    const unsigned lag = MixerLag(out);
    ASSERT_LT(lag, 64u);
    for (unsigned f = 0; f + lag < out.size() / 2; ++f) {
        // The phase is counted from data frame 0 through every lap, not restarted at each wrap of
        // the ring.
        const double cycles = f * 7.0 / kRate;
        ASSERT_NEAR(out[(f + lag) * 2], 8000.0 * std::fabs(2.0 * (cycles - std::floor(cycles)) - 1.0), 4) << f;
    }
}

TEST_F(AudioBufferTest, OneDeviceAtATime)
{
    IVLAudioDevice* second = nullptr;
    // The fixture already holds the device, so a second open is refused and nothing is written to
    // its out pointer.
    EXPECT_EQ(vlaudio::OpenAudioDevice(&second), VL_AUDIO_E_INVALIDCALL);
    EXPECT_EQ(second, nullptr);
}

} // namespace
