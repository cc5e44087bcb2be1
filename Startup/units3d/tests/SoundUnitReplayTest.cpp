// The order in which the factory runs the Sound class's hooks again when a
// unit becomes active and inactive, with and without a file: registration
// order on the way in, the reverse on the way out, the sound loaded by the
// "Sound" hook and released by it.
#include "SoundUnitFixture.h"

namespace {

using namespace vlxtest;

std::vector<std::string>* g_hooks = nullptr;

class RecordingSound : public vlx::VLUnitSound {
public:
    static vlx::VLUnit* Create() { return new RecordingSound(); }
    int Reload() override { return Note("Sound", [this] { return VLUnitSound::Reload(); }); }
    int OnStreamedChanged() override { return Note("Streamed", [this] { return VLUnitSound::OnStreamedChanged(); }); }
    int ApplyVolume() override { return Note("Volume", [this] { return VLUnitSound::ApplyVolume(); }); }
    int ApplyEffects() override { return Note("Effects", [this] { return VLUnitSound::ApplyEffects(); }); }
    int ApplyAllowReading() override
    {
        return Note("AllowReading", [this] { return VLUnitSound::ApplyAllowReading(); });
    }

private:
    // Notes the outermost hook of each change, with whether a sound was loaded after it.
    template <class F>
    int Note(const char* hook, F call)
    {
        ++depth_;
        const int result = call();
        --depth_;
        if (depth_ == 0 && g_hooks) g_hooks->push_back(std::string(hook) + (Sound() ? "+" : ""));
        return result;
    }
    int depth_ = 0;
};

class SoundUnitReplayTest : public SoundUnitFixture {};

TEST_F(SoundUnitReplayTest, HooksRunAgainInRegistrationOrderAndTheSoundFollowsTheActiveState)
{
    vlx::SUnitClassInfos infos;
    infos.name = "RecordingSound";
    infos.uid = 0xD501;
    infos.parentIndex = soundClass;
    infos.createUnit = &RecordingSound::Create;
    int classIndex = -1;
    ASSERT_EQ(factory->RegisterClass(&infos, &classIndex), 0);
    const std::string path = WriteSine("tone.wav", 0.1);
    const struct {
        const char* file;
        std::vector<std::string> on;
        std::vector<std::string> off;
    } table[] = {
        {"", {"Streamed", "AllowReading", "Sound", "Volume", "Effects"},
         {"Effects", "Volume", "Sound", "AllowReading", "Streamed"}},
        {"tone.wav", {"Streamed", "AllowReading", "Sound+", "Volume+", "Effects+"},
         {"Effects+", "Volume+", "Sound", "AllowReading", "Streamed"}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.file);
        vlx::VLUnit* unit = Make<vlx::VLUnit>(classIndex, "R");
        ASSERT_NE(unit, nullptr);
        if (*c.file) Set(unit, "Sound", path);
        std::vector<std::string> hooks;
        g_hooks = &hooks;
        unit->SetEnabled(false);
        EXPECT_EQ(hooks, c.off);
        hooks.clear();
        unit->SetEnabled(true);
        EXPECT_EQ(hooks, c.on);
        g_hooks = nullptr;
        unit->Release();
    }
}

TEST_F(SoundUnitReplayTest, SoundEffectUnitsCarryTheModulesEffect)
{
    const int effectClass = ClassIndex("SoundEffect");
    ASSERT_GE(effectClass, 0);
    vlx::VLUnit* plain = Make<vlx::VLUnit>(effectClass, "Plain");
    vlx::VLUnit* echo = Make<vlx::VLUnit>(ClassIndex("SoundEffectEcho"), "Echo");
    ASSERT_NE(echo, nullptr);
    const vlx::u64 fx = vlx::VLID_VLDSoundFX;
    void* out = nullptr;
    EXPECT_EQ(plain->QueryInterface(&fx, &out), 2);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(echo->QueryInterface(&fx, &out), 0);
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(Text(echo, "WetDryMix"), "50");
    Set(echo, "WetDryMix", "150");
    EXPECT_EQ(Text(echo, "WetDryMix"), "100");
}

} // namespace
