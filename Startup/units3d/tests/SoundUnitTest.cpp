// Sound units heard through the sound module on the loopback device: the
// level of their volume and of the global volume, WAV and Ogg loops, the end
// with "OnEndSound" raised once on the right script (and the units closed or
// disabled by it), autoplay once per activation, pause and stop, the script
// methods, an effect unit changing what is heard, reading allowed for every
// sound a unit loads, and what a unit without a sound or with an unreadable
// file does.
#include <cstring>
#include <utility>
#include "SoundUnitFixture.h"
#include "VLDSound/tests/OggEncoder.h"
#include "sound/VLSoundManager.h"
#include "vlx/IVLUnitSound.h"

namespace {

using namespace vlx;
using namespace vlxtest;
using soundtest::Peak;
using soundtest::Rms;

// Frame count skipped at the start of a measured RMS window, and mixed after a release so the old
// sound's tail is gone before the next case is measured.
constexpr unsigned kSettle = 256;

class SoundUnitTest : public SoundUnitFixture {
protected:
    // Runs frames of the unit factory, mixing `frames` sound frames between them.
    void Frames(int count, unsigned frames = kRate / 10)
    {
        // Each pass mixes first and then advances the factory by the time just mixed, so the
        // update sees the sound as it stands after that stretch; with the default of kRate / 10
        // frames, Frames(4) moves sound and factory on by 0.4 s.
        for (int i = 0; i < count; ++i) {
            Mix(frames);
            factory->Update(float(frames) / kRate);
        }
    }
    // Names of the units whose script received "OnEndSound", in the order the calls were recorded.
    std::vector<std::string> Ends() const { return scripts.Of("OnEndSound"); }
};

TEST_F(SoundUnitTest, PlaysAtTheLevelOfItsVolume)
{
    const std::string path = WriteSine("sine.wav", 0.5);
    // The smallest volume checks a level near silence, where the absolute 2.0 in the tolerance
    // below keeps the comparison meaningful.
    for (float volume : {1.0f, 0.8f, 0.5f, 0.1f, 0.005f}) {
        VLUnitSound* unit = MakeSound({{"Volume", std::to_string(volume)}, {"Sound", path}});
        ASSERT_NE(unit->Sound(), nullptr) << volume;
        ASSERT_EQ(unit->Play(), 0);
        const std::vector<int16_t> out = Mix(kRate / 4);
        // The expected level goes through the manager's own volume-to-attenuation mapping, so the
        // test follows that curve rather than assuming a linear scale.
        const double expected = LevelAt(VLSoundManager::VolumeToAttenuation(volume));
        for (int channel : {0, 1})
            EXPECT_NEAR(Rms(out, channel, kSettle, out.size() / 2), expected, expected * 0.02 + 2.0) << volume;
        unit->Release();
        Mix(kSettle);
    }
}

TEST_F(SoundUnitTest, VolumeSetThroughTheInterfaceAndTheGlobalVolumeReachTheSound)
{
    // The unit's sound follows the global volume only through a manager that the core knows and
    // that has been initialised.
    VLSoundManager manager;
    core.Add(&manager);
    manager.Init(2);
    VLUnitSound* unit = MakeSound({{"Loop", "true"}, {"Sound", WriteSine("sine.wav", 0.2)}});
    IVLUnitSound* face = QueryInterfaceT<IVLUnitSound>(static_cast<IVLUnit*>(unit));
    ASSERT_NE(face, nullptr);
    face->SetVolume(1.0f);
    face->Play();
    Mix(kSettle);
    // LevelAt(0) is the level with no attenuation: volume 1 under a global volume of 1.
    EXPECT_NEAR(Rms(Mix(kRate / 10), 0, 0, kRate / 10), LevelAt(0), LevelAt(0) * 0.02);
    manager.SetGlobalVolume(0.25f);
    const double quieter = LevelAt(VLSoundManager::VolumeToAttenuation(0.25f));
    // Mixed and discarded so the new global volume has taken effect before the measured stretch.
    Mix(kRate / 20);
    EXPECT_NEAR(Rms(Mix(kRate / 10), 0, 0, kRate / 10), quieter, quieter * 0.03);
    manager.SetGlobalVolume(1.0f);
}

TEST_F(SoundUnitTest, LoopingSoundGoesOnAndNeverEnds)
{
    // A WAV, and an Ogg Vorbis file read through the file system.
    const std::string pcm = soundtest::Sine16(kRate / 10, 1, 441.0, kRate, kAmplitude);
    // The Ogg holds the same tenth of a second of sine as the WAV, so both loops are measured the
    // same way.
    dir.Write("short.ogg", soundtest::EncodeOgg(pcm, 1, kRate, 0.6f));
    for (const std::string& path : {WriteSine("short.wav", 0.1), Engine("short.ogg")}) {
        VLUnitSound* unit = MakeSound({{"Loop", "true"}, {"Volume", "1"}, {"Sound", path}});
        scripts.states.insert(unit);
        ASSERT_EQ(unit->Play(), 0) << path;
        // Six frames are 0.6 s, six times the sound's length, so a sound that did not loop would
        // be silent by the measurement below.
        Frames(6);
        const std::vector<int16_t> out = Mix(kRate / 10);
        EXPECT_NEAR(Rms(out, 0, 0, kRate / 10), LevelAt(0), LevelAt(0) * 0.05) << path;
        EXPECT_TRUE(unit->IsPlayingFlag());
        unit->Release();
        Mix(kSettle);
    }
    // Neither loop raised an end while it played or when it was released.
    EXPECT_TRUE(Ends().empty());
}

TEST_F(SoundUnitTest, ScriptMethodsPlayPauseAndStop)
{
    VLUnitSound* unit = MakeSound({{"Volume", "1"}, {"Sound", WriteSine("tone.wav", 1.0)}});
    // Run returns the script error text, empty when the code ran without error.
    lua_State* L = ScriptFor(unit);
    ASSERT_EQ(Run(L, "u:Play()"), "");
    EXPECT_NEAR(Rms(Mix(kRate / 10), 0, kSettle, kRate / 10), LevelAt(0), LevelAt(0) * 0.02);
    ASSERT_EQ(Run(L, "u:Pause()"), "");
    Mix(kSettle);
    // After a settle, a peak of at most 2 counts as silence.
    EXPECT_LE(Peak(Mix(kRate / 20), 0, 0, kRate / 20), 2);
    // Pause keeps the loaded sound; it only stops it playing.
    EXPECT_TRUE(unit->Sound() && !unit->Sound()->IsPlaying());
    ASSERT_EQ(Run(L, "u:Play() u:Stop()"), "");
    EXPECT_FALSE(unit->IsPlayingFlag());
    // Without a sound the methods do nothing.
    Set(unit, "Sound", "");
    // Clearing the file leaves no sound, and the script methods then raise no error.
    EXPECT_EQ(Run(L, "u:Play() u:Pause() u:Stop()"), "");
}

TEST_F(SoundUnitTest, EndRaisesOnEndSoundOnceOnTheNotifiedScript)
{
    const std::string path = WriteSine("short.wav", 0.25);
    struct Case {
        bool notifyOther;
        bool autoDisable;
        std::vector<std::string> ends;
    };
    // Each case names the unit whose script should get the end: the sound unit itself, or the one
    // given by "UnitNotify", with and without AutoDisable.
    const Case cases[] = {{false, false, {"S"}}, {true, false, {"Other"}}, {true, true, {"Other"}}};
    for (const Case& c : cases) {
        // Cleared so Ends only counts calls from this case.
        scripts.calls.clear();
        VLUnit* other = Make<VLUnit>(unitClass, "Other");
        scripts.states.insert(other);
        VLUnitSound* unit = MakeSound({{"Sound", path}, {"AutoDisable", c.autoDisable ? "true" : "false"}});
        scripts.states.insert(unit);
        if (c.notifyOther) Set(unit, "UnitNotify", std::to_string(other->GetIndex()));
        ASSERT_EQ(unit->Play(), 0);
        // 0.1 s into a 0.25 s sound: too early for an end.
        Frames(1);
        EXPECT_TRUE(Ends().empty());
        // After 0.5 s in all the sound is over and the end was raised exactly once.
        Frames(4);
        EXPECT_EQ(Ends(), c.ends) << c.notifyOther << c.autoDisable;
        EXPECT_EQ(unit->IsEnabled(), !c.autoDisable);
        EXPECT_LE(Peak(Mix(kRate / 10), 0, 0, kRate / 10), 2);
        unit->Release();
        other->Release();
        EXPECT_EQ(Ends(), c.ends) << "no second end at close";
    }
}

TEST_F(SoundUnitTest, ClosingUnitWhoseSoundJustEndedStillRaisesOnEndSound)
{
    // The 0.05 s sound finishes within the 0.2 s mixed, but no factory update runs before the
    // release, so the end is only seen when the unit closes.
    VLUnitSound* unit = MakeSound({{"Sound", WriteSine("short.wav", 0.05)}});
    scripts.states.insert(unit);
    unit->Play();
    Mix(kRate / 5);
    unit->Release();
    EXPECT_EQ(Ends(), std::vector<std::string>{"S"});
}

// The script's answer to the end may close the sound unit or the notified
// unit itself; the frame goes on without touching either.
TEST_F(SoundUnitTest, OnEndSoundMayCloseTheUnits)
{
    const std::string path = WriteSine("short.wav", 0.05);
    for (const char* closed : {"S", "Other"}) {
        VLUnit* other = Make<VLUnit>(unitClass, "Other");
        VLUnitSound* unit = MakeSound({{"Sound", path}, {"AutoDisable", "true"}});
        Set(unit, "UnitNotify", std::to_string(other->GetIndex()));
        scripts.states.insert(other);
        const int soundIndex = unit->GetIndex();
        VLUnit* victim = std::strcmp(closed, "S") == 0 ? static_cast<VLUnit*>(unit) : other;
        // The handler releases its target on the first end only; std::exchange clears victim
        // first, so a later call releases nothing twice.
        scripts.onCall = [&](VLUnit*, const std::string& event) {
            if (event == "OnEndSound" && victim) std::exchange(victim, nullptr)->Release();
        };
        unit->Play();
        Frames(3);
        scripts.onCall = nullptr;
        EXPECT_EQ(victim, nullptr) << closed;
        if (std::strcmp(closed, "S") == 0) {
            // Closing the sound unit from its own end frees its index.
            EXPECT_FALSE(factory->IsUnitIndexValid(soundIndex));
            other->Release();
        } else {
            // The notified unit was closed, yet the sound unit was still disabled by AutoDisable.
            EXPECT_FALSE(unit->IsEnabled());
            unit->Release();
        }
    }
}

// A script that plays the sound again from its "OnEndSound" has a sound that
// has not ended: AutoDisable leaves the unit enabled, and the sound is heard.
TEST_F(SoundUnitTest, ASoundPlayedAgainFromItsEndIsNotDisabled)
{
    VLUnitSound* unit = MakeSound({{"Sound", WriteSine("short.wav", 0.1)}, {"AutoDisable", "true"}, {"Volume", "1"}});
    scripts.states.insert(unit);
    int ends = 0;
    scripts.onCall = [&](VLUnit*, const std::string& event) {
        // Plays again only from the first end, so the second end is allowed to disable the unit.
        if (event == "OnEndSound" && ends++ == 0) unit->Play();
    };
    unit->Play();
    // Steps of 0.05 s, at most 0.5 s in all, until the first end arrives.
    for (int frame = 0; frame < 10 && ends == 0; ++frame) Frames(1, kRate / 20);
    ASSERT_EQ(ends, 1);
    EXPECT_TRUE(unit->IsEnabled());
    EXPECT_GT(Rms(Mix(kRate / 40), 0, kSettle, kRate / 40), LevelAt(0) * 0.5);
    // 0.4 s is longer than the 0.1 s sound, so the replayed sound ends too.
    Frames(4);
    scripts.onCall = nullptr;
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(unit->IsEnabled()) << "the second end disables it";
    unit->Release();
}

TEST_F(SoundUnitTest, AutoplayPlaysOncePerActivation)
{
    VLUnitSound* unit = MakeSound({{"Autoplay", "true"}, {"Volume", "1"}, {"Sound", WriteSine("short.wav", 0.1)}});
    scripts.states.insert(unit);
    // Autoplay starts on a factory update; zero elapsed time is enough.
    factory->Update(0.0f);
    EXPECT_GT(Rms(Mix(kRate / 20), 0, kSettle, kRate / 20), LevelAt(0) * 0.9);
    Frames(3);
    EXPECT_EQ(Ends(), std::vector<std::string>{"S"});
    // Without AutoDisable the unit stays enabled after its end.
    EXPECT_TRUE(unit->IsEnabled());
    Frames(2);
    EXPECT_LE(Peak(Mix(kRate / 20), 0, 0, kRate / 20), 2) << "not restarted";
    unit->SetEnabled(false);
    // Disabling a unit drops its sound, and enabling loads it again.
    EXPECT_EQ(unit->Sound(), nullptr);
    unit->SetEnabled(true);
    ASSERT_NE(unit->Sound(), nullptr);
    // The new activation plays automatically once more on the next update.
    factory->Update(0.0f);
    EXPECT_GT(Rms(Mix(kRate / 20), 0, kSettle, kRate / 20), LevelAt(0) * 0.9);
}

TEST_F(SoundUnitTest, AllowedReadingReachesEverySoundTheUnitLoads)
{
    const std::string first = soundtest::Sine16(kRate / 2, 1, 441.0, kRate, kAmplitude);
    // Different frequencies make 64 bytes read back identify which file is playing.
    const std::string second = soundtest::Sine16(kRate / 2, 1, 882.0, kRate, kAmplitude);
    // Whether the playing sound's data reads back as a piece of that file's samples.
    auto reads = [&](VLUnitSound* unit, const std::string& pcm) {
        if (!unit->Sound() || unit->Play() != 0) return false;
        // Mixing a little first gives the playing sound data to read.
        Mix(1000);
        std::string out(64, '\0');
        u32 count = 0;
        // Success needs a zero return, all 64 bytes filled, and those bytes found in that file's
        // samples.
        const bool read = unit->Sound()->ReadPlayingData(&out[0], 64, &count) == 0 && count == 64 &&
                          pcm.find(out) != std::string::npos;
        // Stopped again so each check starts from a stopped sound.
        unit->Stop();
        return read;
    };
    // Allowed before any file: the load that follows keeps its data.
    VLUnitSound* unit = MakeSound({{"AllowReading", "true"}, {"Sound", WriteWav("first.wav", first)}});
    EXPECT_TRUE(reads(unit, first));
    // A file loaded after reading was allowed keeps it allowed.
    Set(unit, "Sound", WriteWav("second.wav", second));
    EXPECT_TRUE(reads(unit, second));
    unit->SetEnabled(false);
    unit->SetEnabled(true);
    EXPECT_TRUE(reads(unit, second)) << "loaded again at activation";
    Set(unit, "AllowReading", "false");
    // Turning reading off reaches the sound already loaded, and the load below stays disallowed.
    EXPECT_FALSE(reads(unit, second));
    Set(unit, "Sound", WriteWav("first.wav", first));
    EXPECT_FALSE(reads(unit, first));
}

TEST_F(SoundUnitTest, StopRewindsAndPauseKeepsThePosition)
{
    // A ramp tells where in the file the sound is.
    const std::string pcm = soundtest::Ramp16(kRate, 1);
    VLUnitSound* unit = MakeSound({{"Volume", "1"}, {"Sound", WriteWav("ramp.wav", pcm)}});
    unit->Play();
    Mix(kRate / 10);
    EXPECT_EQ(unit->Pause(), 0);
    EXPECT_FALSE(unit->IsPlayingFlag());
    // Paused for 0.1 s; the position must not move meanwhile.
    Mix(kRate / 10);
    unit->Play();
    const std::vector<int16_t> resumed = Mix(kRate / 10);
    unit->Stop();
    Mix(kSettle);
    unit->Play();
    const std::vector<int16_t> restarted = Mix(kRate / 10);
    // MixerLag gives the frame at which the sound starts in the mix.
    const unsigned lag = soundtest::MixerLag(restarted);
    ASSERT_LT(lag, 1000u);
    // Interleaved stereo: index lag * 2 is the left channel of that frame, which after Stop must
    // be the ramp's first sample.
    EXPECT_NEAR(restarted[lag * 2], soundtest::SampleAt(pcm, 0), 2);
    // The resumed output is far from the ramp's start, so Pause kept the position.
    EXPECT_GT(std::abs(resumed[0] - soundtest::SampleAt(pcm, 0)), 100) << "resumed where it paused";
}

TEST_F(SoundUnitTest, EchoUnitInTheEffectsListIsHeard)
{
    // One second of mono 16-bit silence whose first 64 frames alternate between ±16000.
    std::string click(kRate * 2, '\0');
    for (unsigned f = 0; f < 64; ++f) {
        const auto v = static_cast<int16_t>(f % 2 ? -16000 : 16000);
        std::memcpy(&click[f * 2], &v, 2);
    }
    const std::string path = WriteWav("click.wav", click);
    VLUnit* echo = Make<VLUnit>(ClassIndex("SoundEffectEcho"), "Echo");
    ASSERT_NE(echo, nullptr);
    // Zero feedback gives a single echo, 150 ms later on both channels.
    Set(echo, "Feedback", "0");
    Set(echo, "LeftDelay", "150");
    Set(echo, "RightDelay", "150");
    // The echo delay in frames: at a rate of 48000 this would be 7200.
    const unsigned tap = 150 * kRate / 1000;
    for (bool withEcho : {false, true}) {
        VLUnitSound* unit = MakeSound({{"Volume", "1"}, {"Sound", path}});
        // The sound uses the echo unit when its index is in its "Effects" list.
        if (withEcho) Set(unit, "Effects", std::to_string(echo->GetIndex()));
        unit->Play();
        const std::vector<int16_t> out = Mix(kRate / 2);
        const unsigned lag = soundtest::MixerLag(out);
        ASSERT_LT(lag, 1000u);
        // Between the end of the click and the echo both cases are quiet.
        EXPECT_LE(Peak(out, 0, lag + 200, lag + tap - 200), 50) << withEcho;
        // The window spans the echo's 64 frames with a 200-frame margin on each side; only the
        // echo case is loud there.
        const int late = Peak(out, 0, lag + tap - 200, lag + tap + 264);
        if (withEcho)
            EXPECT_GT(late, 4000);
        else
            EXPECT_LE(late, 50);
        unit->Release();
        // Mixing half a second after the release drains what remains before the next case.
        Mix(kRate / 2);
    }
}

TEST_F(SoundUnitTest, WithoutSoundTheUnitAnswersOne)
{
    // A path that loads nothing leaves the unit without a sound.
    VLUnitSound* unit = MakeSound({{"Sound", "ab"}});
    EXPECT_EQ(unit->Sound(), nullptr);
    EXPECT_EQ(unit->Play(), 1);
    EXPECT_EQ(unit->Stop(), 1);
    EXPECT_EQ(unit->Pause(), 1);
    // Started non-null so the test proves QueryInterface clears it.
    void* out = reinterpret_cast<void*>(1);
    const u64 id = IVLSound::IID;
    EXPECT_EQ(unit->QueryInterface(&id, &out), 1);
    EXPECT_EQ(out, nullptr);
    // A missing sound alone writes nothing to the log.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SoundUnitTest, LoadedSoundAnswersItsIdAndItsLength)
{
    VLUnitSound* unit = MakeSound({{"Sound", WriteSine("half.wav", 0.5)}});
    void* out = nullptr;
    const u64 id = IVLSound::IID;
    EXPECT_EQ(unit->QueryInterface(&id, &out), 0);
    // The sound interface the unit answers is its loaded sound itself.
    EXPECT_EQ(out, unit->Sound());
    unit->SetEnabled(false);
    unit->SetEnabled(true);
    // After loading again on activation, the length comes from the file: 0.5 s.
    EXPECT_EQ(Text(unit, "Length"), "0.5");
}

// Scripts read the length of the sound loaded now and cannot write it; the
// project keeps no length, which the next load takes from the file again.
TEST_F(SoundUnitTest, ScriptsReadTheLengthWhichIsNeverSaved)
{
    // The name "Voice" finds the unit in the saved XML and again after loading.
    VLUnitSound* unit = MakeSound({{"Sound", WriteSine("half.wav", 0.5)}}, "Voice");
    lua_State* L = ScriptFor(unit);
    // The base library is loaded so the later check can call assert.
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('base'); a = u.Length"), "");
    Set(unit, "Sound", WriteSine("quarter.wav", 0.25));
    // Assigning Length changes nothing: c still reads the quarter second of the new file.
    ASSERT_EQ(Run(L, "b = u.Length; u.Length = 9; c = u.Length"), "");
    ASSERT_EQ(Run(L, "assert(a == 0.5, a); assert(b == 0.25, b); assert(c == 0.25, c)"), "");
    EXPECT_TRUE(Reported("Attribute Length is read only.")) << testing::PrintToString(reports);
    Set(unit, "Sound", "");
    // With no sound loaded the length reads "0".
    EXPECT_EQ(Text(unit, "Length"), "0");

    Set(unit, "Sound", Engine("half.wav"));
    // Radius is a saved value checked next to the unsaved Length.
    Set(unit, "Radius", "4");
    factory->TakeUnitImage(unit, true, nullptr);
    ASSERT_EQ(serialize.BeginSave(Engine("p.xvlx"), 0, true), 0);
    ASSERT_EQ(factory->SaveUnits(0), 0);
    ASSERT_EQ(serialize.Close(), 0);
    const std::string xml = dir.Read("p.xvlx");
    const size_t record = xml.find("Voice");
    ASSERT_NE(record, std::string::npos) << xml;
    // No Length element follows the unit's record in the saved project.
    EXPECT_EQ(xml.find("<Length", record), std::string::npos) << xml;

    factory->Release(2);
    factory->Init(2);
    ASSERT_EQ(serialize.Open(Engine("p.xvlx"), 0), 0);
    ASSERT_EQ(factory->LoadUnits(false, 0), 0);
    serialize.Close();
    IVLUnit* found = nullptr;
    factory->FindUnit("Voice", nullptr, &found);
    auto* loaded = dynamic_cast<VLUnitSound*>(found);
    ASSERT_NE(loaded, nullptr);
    // The reloaded unit is active, so it has loaded its file and measured its length again.
    ASSERT_TRUE(loaded->IsActive());
    EXPECT_EQ(Text(loaded, "Length"), "0.5");
    // Radius came back from the project.
    EXPECT_EQ(Text(loaded, "Radius"), "4");
}

TEST_F(SoundUnitTest, UnreadableFileRaisesOnErrorAndLogsThePath)
{
    // A file with a RIFF header but no valid WAV content.
    dir.Write("broken.wav", "RIFF....WAVEjunk");
    VLUnitSound* unit = Make<VLUnitSound>(soundClass, "S");
    scripts.states.insert(unit);
    Set(unit, "Sound", Engine("broken.wav"));
    EXPECT_EQ(unit->Sound(), nullptr);
    // The failed load raised "OnError" once, on the unit's own script.
    EXPECT_EQ(scripts.Of("OnError"), std::vector<std::string>{"S"});
    bool logged = false;
    // A log line names the path of the file that failed.
    for (const auto& line : log.lines) logged |= line.first.find("Error loading sound file " + Engine("broken.wav")) != std::string::npos;
    EXPECT_TRUE(logged);
    // A failed load does not deactivate the unit.
    EXPECT_TRUE(unit->IsActive());
}

} // namespace
