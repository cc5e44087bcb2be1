// The seven sound-effect classes: their registration on "SoundEffect", their
// defaults and clamped parameters, a sound's effect list, and effects heard
// through the loopback device.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <map>
#include "SoundModuleFixture.h"
#include "VLDSound.h"
#include "VLDSoundFXKind.h"
#include "VLDSoundFXUnit.h"
#include "WavBuilder.h"
#include "platform/audio/tests/SoundSignal.h"
#include "support/InputFixtures.h"
#include "vlx/IVLExternal.h"
#include "vlx/SAttributeInfos.h"
#include "vlx/SUnitClassInfos.h"

namespace {

using namespace vlx;
using namespace soundtest;

constexpr int kSoundEffectClass = 42;

// Records the classes and attributes registered on it.
class RecordingUnitFactory : public vlxtest::FakeUnitFactory {
public:
    std::vector<SUnitClassInfos> classes;
    std::vector<SAttributeInfos> attributes;

    int FindClassByName(const char* name) override { return std::strcmp(name, "SoundEffect") == 0 ? kSoundEffectClass : -1; }
    int RegisterClass(const SUnitClassInfos* infos, int* classIndex) override
    {
        classes.push_back(*infos);
        *classIndex = 100 + static_cast<int>(classes.size()) - 1;
        return 0;
    }
    int RegisterAttribute(const SAttributeInfos* infos) override
    {
        attributes.push_back(*infos);
        return 0;
    }
};

// A unit of an effect class: its module object answers the effect id.
class EffectUnit final : public vlxtest::FakeUnit {
public:
    EffectUnit(int index, IVLExternal* object) : FakeUnit(index, 0, "effect"), external(object) {}
    int QueryInterface(const u64* id, void** out) override
    {
        if (*id == VLDSoundFX::IID) return external->QueryInterface(id, out);
        return FakeUnit::QueryInterface(id, out);
    }
    IVLExternal* external;
};

class SoundEffectTest : public SoundModuleFixture {
protected:
    void SetUp() override
    {
        core.Add(&factory);
        SoundModuleFixture::SetUp();
    }
    void TearDown() override
    {
        for (auto& unit : units) delete unit.second;
        SoundModuleFixture::TearDown();
        for (IVLExternal* effect : effects) effect->Release();
    }

    int ClassOf(const char* name)
    {
        for (size_t i = 0; i < factory.classes.size(); ++i)
            if (factory.classes[i].name == name) return static_cast<int>(i);
        return -1;
    }
    // A new effect unit of the class, attached as the unit factory would.
    VLDSoundFXUnit* NewEffect(const char* className)
    {
        const int k = ClassOf(className);
        IVLExternal* external = factory.classes[k].createExternal();
        external->Attach(nullptr);
        effects.push_back(external);
        const int index = static_cast<int>(units.size()) + 1;
        units[index] = new EffectUnit(index, external);
        factory.Add(units[index]);
        return static_cast<VLDSoundFXUnit*>(static_cast<VLDSoundFX*>(Face(external)));
    }
    int IndexOf(VLDSoundFXUnit* effect)
    {
        for (auto& unit : units)
            if (Face(unit.second->external) == static_cast<VLDSoundFX*>(effect)) return unit.first;
        return -1;
    }
    static void* Face(IVLExternal* external)
    {
        void* out = nullptr;
        const u64 id = VLDSoundFX::IID;
        external->QueryInterface(&id, &out);
        return out;
    }
    // Sets a parameter by the attribute's offset, as the factory writes it, then calls its change callback.
    template <class T>
    void Set(VLDSoundFXUnit* effect, const char* className, const char* attribute, T value)
    {
        const SAttributeInfos& info = Attribute(className, attribute);
        u8* base = static_cast<u8*>(dynamic_cast<void*>(static_cast<IVLExternal*>(effect)));
        std::memcpy(base + info.offset, &value, sizeof value);
        info.onChanged(static_cast<IVLExternal*>(effect));
    }
    template <class T>
    T Get(VLDSoundFXUnit* effect, const char* className, const char* attribute)
    {
        const SAttributeInfos& info = Attribute(className, attribute);
        const u8* base = static_cast<const u8*>(dynamic_cast<void*>(static_cast<IVLExternal*>(effect)));
        T value;
        std::memcpy(&value, base + info.offset, sizeof value);
        return value;
    }
    const SAttributeInfos& Attribute(const char* className, const char* name)
    {
        const int classIndex = 100 + ClassOf(className);
        for (const SAttributeInfos& info : factory.attributes)
            if (info.classIndex == classIndex && info.name == name) return info;
        ADD_FAILURE() << className << " " << name;
        return factory.attributes.front();
    }
    VLUnitRefArray Refs(std::initializer_list<int> indices)
    {
        VLUnitRefArray array;
        for (int index : indices) array.Add(new vlxtest::FakeUnitRef(index));
        return array;
    }

    // What a sound of the PCM mixes in `frames` frames from its start, through the effect when one is given.
    std::vector<int16_t> Render(const std::string& pcm, VLDSoundFXUnit* effect, unsigned frames)
    {
        WavFields fields;
        fields.data = pcm;
        IVLSound* sound = Load("C:\\render.wav", BuildWav(fields), false);
        if (effect) {
            EXPECT_EQ(sound->SetEffects(Refs({IndexOf(effect)})), 0);
        }
        sound->Play(false);
        std::vector<int16_t> out = Mix(frames);
        sound->Stop();
        Mix(kRate / 4);
        return out;
    }

    RecordingUnitFactory factory;
    std::map<int, EffectUnit*> units;
    std::vector<IVLExternal*> effects;
};

TEST_F(SoundEffectTest, SevenClassesRegisterOnSoundEffectInOrder)
{
    const char* names[] = {"SoundEffectEcho",       "SoundEffectReverb",  "SoundEffectChorus", "SoundEffectCompressor",
                           "SoundEffectDistortion", "SoundEffectFlanger", "SoundEffectGargle"};
    const u64 uids[] = {0x004CF273A0C1A8E0ull, 0x001515F91CB573EDull, 0x00597244B0D31F24ull, 0x002EE12ABB604E30ull,
                        0x0012E119CEC195B3ull, 0x0018838EB1DBB03Cull, 0x001522EB87D1334Cull};
    const size_t counts[] = {5, 4, 7, 6, 5, 7, 2};
    ASSERT_EQ(factory.classes.size(), 7u);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(factory.classes[k].name, names[k]);
        EXPECT_EQ(factory.classes[k].uid, uids[k]);
        EXPECT_EQ(factory.classes[k].parentIndex, kSoundEffectClass);
        EXPECT_EQ(factory.classes[k].createUnit, nullptr);
        EXPECT_NE(factory.classes[k].createExternal, nullptr);
        size_t count = 0;
        for (const SAttributeInfos& info : factory.attributes) {
            if (info.classIndex != 100 + k) continue;
            ++count;
            EXPECT_EQ(info.kind, ATTRIBUTE_IN_EXTERNAL);
            EXPECT_EQ(info.count, 1u);
            EXPECT_NE(info.onChanged, nullptr);
            EXPECT_EQ(info.onChangedValue, nullptr);
            EXPECT_EQ(info.listed + info.scriptVisible + info.saved, 3);
            EXPECT_EQ(info.activationGroup + info.skipUnchanged + info.hierarchyLink + info.readOnly + info.notCopied +
                          info.readWhenUnsaved,
                      0);
        }
        EXPECT_EQ(count, counts[k]) << names[k];
    }
    const SAttributeInfos& phase = Attribute("SoundEffectChorus", "Phase~Neg180~Neg90~Zero~Pos90~Pos180");
    EXPECT_EQ(phase.type, ATTRIBUTE_ENUM);
    EXPECT_EQ(phase.uid, 0x00271299F83DE3ECull);
    EXPECT_EQ(Attribute("SoundEffectEcho", "PanDelay").type, ATTRIBUTE_BOOLEAN);
    EXPECT_EQ(Attribute("SoundEffectGargle", "Rate").type, ATTRIBUTE_U32);
    EXPECT_EQ(Attribute("SoundEffectReverb", "HFRatio").uid, 0x00335775D589E4A0ull);
}

TEST_F(SoundEffectTest, NewUnitsReadTheirDefaults)
{
    VLDSoundFXUnit* chorus = NewEffect("SoundEffectChorus");
    EXPECT_FLOAT_EQ(Get<float>(chorus, "SoundEffectChorus", "WetDryMix"), 50.0f);
    EXPECT_FLOAT_EQ(Get<float>(chorus, "SoundEffectChorus", "Depth"), 10.0f);
    EXPECT_FLOAT_EQ(Get<float>(chorus, "SoundEffectChorus", "Feedback"), 25.0f);
    EXPECT_FLOAT_EQ(Get<float>(chorus, "SoundEffectChorus", "Frequency"), 1.1f);
    EXPECT_EQ(Get<u32>(chorus, "SoundEffectChorus", "Waveform~Triangle~Sinus"), 1u);
    EXPECT_FLOAT_EQ(Get<float>(chorus, "SoundEffectChorus", "Delay"), 16.0f);
    EXPECT_EQ(Get<u32>(chorus, "SoundEffectChorus", "Phase~Neg180~Neg90~Zero~Pos90~Pos180"), 3u);
    VLDSoundFXUnit* gargle = NewEffect("SoundEffectGargle");
    EXPECT_EQ(Get<u32>(gargle, "SoundEffectGargle", "Rate"), 20u);
    EXPECT_EQ(Get<u32>(gargle, "SoundEffectGargle", "WaveShape~Triangle~Square"), 0u);
    VLDSoundFXUnit* echo = NewEffect("SoundEffectEcho");
    EXPECT_EQ(Get<u8>(echo, "SoundEffectEcho", "PanDelay"), 0);
    EXPECT_EQ(chorus->GetTypeIndex(), 2);
}

TEST_F(SoundEffectTest, ChangedValuesAreClampedToTheirRange)
{
    VLDSoundFXUnit* chorus = NewEffect("SoundEffectChorus");
    Set(chorus, "SoundEffectChorus", "Feedback", -150.0f);
    EXPECT_FLOAT_EQ(Get<float>(chorus, "SoundEffectChorus", "Feedback"), -99.0f);
    // No number goes to the low end, where the mixer puts it.
    for (float nan : {std::nanf(""), -std::nanf("")}) {
        Set(chorus, "SoundEffectChorus", "Feedback", 10.0f);
        Set(chorus, "SoundEffectChorus", "Feedback", nan);
        EXPECT_FLOAT_EQ(Get<float>(chorus, "SoundEffectChorus", "Feedback"), -99.0f);
    }
    Set(chorus, "SoundEffectChorus", "Phase~Neg180~Neg90~Zero~Pos90~Pos180", u32{9});
    EXPECT_EQ(Get<u32>(chorus, "SoundEffectChorus", "Phase~Neg180~Neg90~Zero~Pos90~Pos180"), 4u);
    VLDSoundFXUnit* gargle = NewEffect("SoundEffectGargle");
    Set(gargle, "SoundEffectGargle", "Rate", u32{0});
    EXPECT_EQ(Get<u32>(gargle, "SoundEffectGargle", "Rate"), 1u);
    VLDSoundFXUnit* reverb = NewEffect("SoundEffectReverb");
    Set(reverb, "SoundEffectReverb", "HFRatio", 1.0f);
    EXPECT_FLOAT_EQ(Get<float>(reverb, "SoundEffectReverb", "HFRatio"), 0.999f);
    VLDSoundFXUnit* echo = NewEffect("SoundEffectEcho");
    Set(echo, "SoundEffectEcho", "PanDelay", u8{5});
    EXPECT_EQ(Get<u8>(echo, "SoundEffectEcho", "PanDelay"), 5);
}

TEST_F(SoundEffectTest, EffectListKeepsTheFirstOfEachTypeAndEmptyChangesNothing)
{
    WavFields fields;
    fields.data = Ramp16(8000, 1);
    IVLSound* sound = Load("C:\\fx.wav", BuildWav(fields), false);
    VLDSoundFXUnit* echo1 = NewEffect("SoundEffectEcho");
    VLDSoundFXUnit* echo2 = NewEffect("SoundEffectEcho");
    VLDSoundFXUnit* reverb = NewEffect("SoundEffectReverb");
    EXPECT_EQ(sound->SetEffects(Refs({IndexOf(echo1), 77, IndexOf(echo2), IndexOf(reverb)})), 0);
    VLDSound* inner = static_cast<VLDSound*>(sound);
    ASSERT_EQ(inner->Effects().size(), 2u);
    EXPECT_EQ(inner->Effects()[0], static_cast<VLDSoundFX*>(echo1));
    EXPECT_EQ(inner->Effects()[1], static_cast<VLDSoundFX*>(reverb));
    EXPECT_EQ(echo1->Sounds().size(), 1u);
    EXPECT_TRUE(echo2->Sounds().empty());
    EXPECT_EQ(sound->SetEffects(VLUnitRefArray()), 0);
    EXPECT_EQ(inner->Effects().size(), 2u);

    // An effect that goes takes itself out; the one left lists the sound once,
    // so that the sound's end leaves it nothing to reach.
    effects.erase(effects.begin());
    static_cast<IVLExternal*>(echo1)->Release();
    ASSERT_EQ(inner->Effects().size(), 1u);
    EXPECT_EQ(reverb->Sounds().size(), 1u);
    sound->Release();
    sounds.clear();
    EXPECT_TRUE(reverb->Sounds().empty());
    Set(reverb, "SoundEffectReverb", "Time", 500.0f);
}

// A click through an echo of 100 ms without feedback, half wet: the click at
// half level, then its copy at half level 100 ms later. A delay set on a
// playing sound moves the copy.
TEST_F(SoundEffectTest, EchoIsHeardAtItsDelay)
{
    std::string click(kRate * 2 * 2, '\0');
    for (unsigned f = 0; f < 64; ++f) {
        const auto v = static_cast<int16_t>(f % 2 ? -16000 : 16000);
        std::memcpy(&click[f * 2], &v, 2);
    }
    WavFields fields;
    fields.data = click;
    for (float delay : {100.0f, 180.0f}) {
        IVLSound* sound = Load("C:\\click.wav", BuildWav(fields), false);
        VLDSoundFXUnit* echo = NewEffect("SoundEffectEcho");
        Set(echo, "SoundEffectEcho", "Feedback", 0.0f);
        ASSERT_EQ(sound->SetEffects(Refs({IndexOf(echo)})), 0);
        sound->Play(false);
        Set(echo, "SoundEffectEcho", "LeftDelay", delay);
        Set(echo, "SoundEffectEcho", "RightDelay", delay);
        const std::vector<int16_t> out = Mix(kRate / 2);
        const unsigned lag = MixerLag(out);
        ASSERT_LT(lag, 1000u);
        const unsigned tap = lag + static_cast<unsigned>(delay * kRate / 1000.0f);
        EXPECT_NEAR(Peak(out, 0, lag, lag + 64), 8000, 800) << delay;
        EXPECT_LE(Peak(out, 0, lag + 200, tap - 200), 50) << delay;
        EXPECT_NEAR(Peak(out, 0, tap - 200, tap + 264), 8000, 1600) << delay;
        sound->Stop();
        Mix(kRate / 2);
    }
}

// A steady tone through a square gargle: whole, then silent, 20 times a second.
TEST_F(SoundEffectTest, GargleModulatesTheLevel)
{
    WavFields fields;
    fields.data = Sine16(kRate, 1, 2000.0, kRate, 8000.0);
    IVLSound* sound = Load("C:\\tone.wav", BuildWav(fields), false);
    VLDSoundFXUnit* gargle = NewEffect("SoundEffectGargle");
    Set(gargle, "SoundEffectGargle", "WaveShape~Triangle~Square", u32{1});
    ASSERT_EQ(sound->SetEffects(Refs({IndexOf(gargle)})), 0);
    sound->Play(true);
    const std::vector<int16_t> out = Mix(kRate / 2);
    // 50 ms periods: 25 ms whole, 25 ms silent.
    std::vector<double> levels;
    for (unsigned at = kRate / 10; at + 147 <= kRate / 2; at += 147) levels.push_back(Rms(out, 0, at, at + 147));
    int loud = 0;
    int quiet = 0;
    for (double level : levels) {
        if (level > 5000) ++loud;
        if (level < 300) ++quiet;
    }
    EXPECT_GE(loud, static_cast<int>(levels.size()) / 3);
    EXPECT_GE(quiet, static_cast<int>(levels.size()) / 3);
}

TEST_F(SoundEffectTest, DistortionChangesTheSpectrum)
{
    WavFields fields;
    fields.data = Sine16(kRate, 1, 500.0, kRate, 12000.0);
    IVLSound* plain = Load("C:\\tone.wav", BuildWav(fields), false);
    plain->Play(true);
    const std::vector<int16_t> clean = Mix(kRate / 4);
    plain->Stop();
    Mix(kRate / 4);
    IVLSound* driven = Load("C:\\tone.wav", BuildWav(fields), false);
    VLDSoundFXUnit* distortion = NewEffect("SoundEffectDistortion");
    Set(distortion, "SoundEffectDistortion", "Gain", 0.0f);
    Set(distortion, "SoundEffectDistortion", "Edge", 100.0f);
    ASSERT_EQ(driven->SetEffects(Refs({IndexOf(distortion)})), 0);
    driven->Play(true);
    const std::vector<int16_t> dirty = Mix(kRate / 4);
    // Energy above the tone: the second difference of the signal grows with its harmonics.
    auto roughness = [](const std::vector<int16_t>& s) {
        double sum = 0.0;
        for (size_t f = 2000; f + 1 < s.size() / 2; ++f) {
            const double d = s[(f + 1) * 2] - 2.0 * s[f * 2] + s[(f - 1) * 2];
            sum += d * d;
        }
        return sum;
    };
    const double ratioClean = roughness(clean) / std::pow(Rms(clean, 0, 2000, clean.size() / 2), 2);
    const double ratioDirty = roughness(dirty) / std::pow(Rms(dirty, 0, 2000, dirty.size() / 2), 2);
    EXPECT_GT(ratioDirty, ratioClean * 3);
}

} // namespace

namespace {

// A tone burst that falls silent half way, so that an effect's tail is heard too.
std::string ToneBurst()
{
    std::string pcm = Sine16(vlaudio::kLoopbackRate / 4, 1, 440.0, vlaudio::kLoopbackRate, 8000.0);
    pcm.append(pcm.size(), '\0');
    return pcm;
}

} // namespace

// Each effect with its default parameters changes what is mixed: the
// difference to the plain burst, over the whole or, for the reverb, over the
// tail after the burst, is a part of the plain burst's level.
TEST_F(SoundEffectTest, ReverbChorusFlangerAndCompressorChangeTheOutput)
{
    const unsigned frames = kRate * 3 / 4;
    const std::vector<int16_t> plain = Render(ToneBurst(), nullptr, frames);
    const double plainLevel = Rms(plain, 0, 0, frames);
    ASSERT_GT(plainLevel, 1000.0);
    struct Case {
        const char* effectClass;
        unsigned from; // first frame compared
        double least;  // of the plain level
    };
    const Case cases[] = {
        {"SoundEffectReverb", kRate * 27 / 100, 0.005},
        {"SoundEffectChorus", 0, 0.25},
        {"SoundEffectFlanger", 0, 0.1},
        {"SoundEffectCompressor", 0, 0.25},
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> shaped = Render(ToneBurst(), NewEffect(c.effectClass), frames);
        std::vector<int16_t> difference(shaped.size());
        for (size_t i = 0; i < shaped.size(); ++i)
            difference[i] = static_cast<int16_t>(std::max(-32768, std::min(32767, shaped[i] - plain[i])));
        EXPECT_GT(Rms(difference, 0, c.from, frames), plainLevel * c.least) << c.effectClass;
    }
}

// Short high-frequency decays under a decay near a second, the defaults among
// them, would stop the mixer's reverb (and the process) with an assertion;
// every corner of the range plays on, the tail still sounding.
TEST_F(SoundEffectTest, EveryReverbTimeAndHighFrequencyRatioPlays)
{
    const struct {
        float time, hfRatio;
    } cases[] = {{1000.0f, 0.001f}, {600.0f, 0.15f}, {800.0f, 0.12f}, {1100.0f, 0.1f}, {550.0f, 0.001f},
                 {3000.0f, 0.001f}, {0.001f, 0.001f}, {3000.0f, 0.999f}, {0.001f, 0.999f}};
    for (const auto& c : cases) {
        VLDSoundFXUnit* reverb = NewEffect("SoundEffectReverb");
        Set(reverb, "SoundEffectReverb", "Time", c.time);
        Set(reverb, "SoundEffectReverb", "HFRatio", c.hfRatio);
        const std::vector<int16_t> out = Render(ToneBurst(), reverb, kRate / 2);
        EXPECT_GT(Rms(out, 0, kRate * 27 / 100, kRate / 2), 1.0) << c.time << " " << c.hfRatio;
    }
}

// A steady tone of peak 8000 (-12.3 dB of full scale) through the
// compressor: above the threshold its level is divided down by the ratio,
// then the output gain applies.
TEST_F(SoundEffectTest, CompressorFollowsItsThresholdRatioAndGain)
{
    const struct {
        float gain, threshold, ratio;
        double expectedPeak;
    } cases[] = {
        {0.0f, -20.0f, 3.0f, 4400.0},  // the defaults: 7.7 dB over, 5.2 dB less
        {-20.0f, 0.0f, 3.0f, 800.0},   // below the threshold: the gain alone
        {6.0f, 0.0f, 3.0f, 15960.0},
        {0.0f, -60.0f, 1.0f, 8000.0},  // a ratio of 1 changes nothing
        {0.0f, -30.0f, 100.0f, 1060.0},
    };
    for (const auto& c : cases) {
        VLDSoundFXUnit* compressor = NewEffect("SoundEffectCompressor");
        Set(compressor, "SoundEffectCompressor", "Gain", c.gain);
        Set(compressor, "SoundEffectCompressor", "Threshold", c.threshold);
        Set(compressor, "SoundEffectCompressor", "Ratio", c.ratio);
        const std::vector<int16_t> out = Render(ToneBurst(), compressor, kRate / 4);
        const double peak = Peak(out, 0, kRate * 15 / 100, kRate * 24 / 100);
        EXPECT_NEAR(20.0 * std::log10(peak / c.expectedPeak), 0.0, 1.0)
            << c.gain << " " << c.threshold << " " << c.ratio << ": " << peak;
    }
}

// The attack sets how soon the tone's onset is held down: at once, or not
// within its first 20 ms.
TEST_F(SoundEffectTest, CompressorAttackTimesTheOnset)
{
    for (const auto& c : {std::make_pair(0.01f, 4400.0), std::make_pair(500.0f, 8000.0)}) {
        VLDSoundFXUnit* compressor = NewEffect("SoundEffectCompressor");
        Set(compressor, "SoundEffectCompressor", "Attack", c.first);
        const std::vector<int16_t> out = Render(ToneBurst(), compressor, kRate / 4);
        const unsigned lag = MixerLag(out);
        const double peak = Peak(out, 0, lag + kRate / 200, lag + kRate / 50);
        EXPECT_NEAR(20.0 * std::log10(peak / c.second), 0.0, 1.0) << c.first << ": " << peak;
    }
}

// Two playing sounds carry one echo; a new delay reaches both. Clicks at 0 and
// 250 ms are echoed 180 ms later, and nothing is heard at the old 500 ms.
TEST_F(SoundEffectTest, OneEchoSharedByTwoPlayingSoundsTakesANewDelayInBoth)
{
    auto click = [](unsigned at) {
        std::string pcm(kRate * 2, '\0');
        for (unsigned f = 0; f < 64; ++f) {
            const auto v = static_cast<int16_t>(f % 2 ? -16000 : 16000);
            std::memcpy(&pcm[(at + f) * 2], &v, 2);
        }
        return pcm;
    };
    WavFields first;
    first.data = click(0);
    WavFields second;
    second.data = click(kRate / 4);
    IVLSound* a = Load("C:\\a.wav", BuildWav(first), false);
    IVLSound* b = Load("C:\\b.wav", BuildWav(second), false);
    VLDSoundFXUnit* echo = NewEffect("SoundEffectEcho");
    Set(echo, "SoundEffectEcho", "Feedback", 0.0f);
    ASSERT_EQ(a->SetEffects(Refs({IndexOf(echo)})), 0);
    ASSERT_EQ(b->SetEffects(Refs({IndexOf(echo)})), 0);
    a->Play(false);
    b->Play(false);
    Set(echo, "SoundEffectEcho", "LeftDelay", 180.0f);
    Set(echo, "SoundEffectEcho", "RightDelay", 180.0f);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_TRUE(b->IsPlaying());
    const std::vector<int16_t> out = Mix(kRate * 9 / 10);
    const unsigned lag = MixerLag(out);
    ASSERT_LT(lag, 1000u);
    auto at = [&](unsigned ms) { return lag + ms * kRate / 1000; };
    auto heard = [&](unsigned ms) { return Peak(out, 0, at(ms) > 100 ? at(ms) - 100 : 0, at(ms) + 200); };
    EXPECT_NEAR(heard(0), 8000, 800);
    EXPECT_NEAR(heard(250), 8000, 800);
    EXPECT_NEAR(heard(180), 8000, 1600);
    EXPECT_NEAR(heard(430), 8000, 1600);
    EXPECT_LE(heard(500), 50);
    EXPECT_LE(heard(750), 50);
}
