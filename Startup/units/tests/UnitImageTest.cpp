#include "UnitsFixture.h"

namespace {

using namespace vlxtest;
using vlx::VLUnit;
typedef std::vector<std::string> Names;

std::vector<std::string>* g_callbacks = nullptr;

template <int N>
void Note(vlx::IVLUnknown*)
{
    if (g_callbacks) g_callbacks->push_back("G" + std::to_string(N));
}

// Moves the attribute "G3" of the class "Callbacks" into group 1, once.
bool g_moveG3 = false;
void MoveG3(vlx::IVLUnknown* target)
{
    Note<0>(target);
    if (!g_moveG3) return;
    g_moveG3 = false;
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    vlx::SAttributeInfos infos;
    infos.classIndex = factory->FindClassByName("Callbacks");
    infos.uid = 0xA101;
    infos.activationGroup = 1;
    infos.updateMask = vlx::ATTRIBUTE_UPDATE_GROUP;
    factory->UpdateAttribute(&infos);
}

class UnitImageTest : public UnitsFixture {
protected:
    void SetUp() override
    {
        UnitsFixture::SetUp();
        g_callbacks = &callbacks;
        folder = Attr(MakeProbe(), "EditorFolder");
    }
    void TearDown() override
    {
        g_callbacks = nullptr;
        UnitsFixture::TearDown();
    }
    VLUnit* MakeProbe()
    {
        VLUnit* u = MakeUnit();
        probeIndex = u->GetIndex();
        return u;
    }
    // A class whose attributes share the storage of EditorFolder and record their callbacks.
    int CallbackClass(bool skipUnchanged)
    {
        const int cls = DeclareClass("Callbacks", 0xA001);
        const vlx::s32 offset = factory->GetClass(unitClass)->attributes[folder].offset;
        const struct {
            const char* name;
            vlx::u8 group;
            vlx::AttributeCallback callback;
        } attrs[] = {{"G3", 3, &Note<3>}, {"G1", 1, &Note<1>}, {"G0", 0, &Note<0>}, {"G1b", 1, &Note<11>}};
        vlx::u64 uid = 0xA101;
        for (const auto& a : attrs) {
            vlx::SAttributeInfos infos;
            infos.classIndex = cls;
            infos.type = vlx::ATTRIBUTE_STRING;
            infos.name = a.name;
            infos.offset = offset;
            infos.activationGroup = a.group;
            infos.onChanged = a.callback;
            infos.skipUnchanged = skipUnchanged ? 1 : 0;
            infos.uid = uid++;
            factory->RegisterAttribute(&infos);
        }
        return cls;
    }

    std::vector<std::string> callbacks;
    int folder = -1;
    int probeIndex = -1;
};

TEST_F(UnitImageTest, CallbacksReplayByGroupWhenActivityChanges)
{
    VLUnit* unit = MakeUnit(CallbackClass(false));
    EXPECT_EQ(callbacks, (Names{"G0", "G1", "G11", "G3"}));
    callbacks.clear();
    unit->SetEnabled(false);
    EXPECT_EQ(callbacks, (Names{"G3", "G11", "G1", "G0"}));
}

// The replay follows the attributes as they stand at each step: one moved
// into a later group during the replay is notified there, and one added
// between two replays is notified by the next.
TEST_F(UnitImageTest, ReplayFollowsAttributesChangedBetweenAndDuringReplays)
{
    const int cls = CallbackClass(false);
    VLUnit* unit = MakeUnit(cls);
    callbacks.clear();
    vlx::SAttributeInfos g0;
    g0.classIndex = cls;
    g0.uid = 0xA103;
    g0.onChanged = &MoveG3;
    g0.updateMask = vlx::ATTRIBUTE_UPDATE_ONCHANGED;
    factory->UpdateAttribute(&g0);
    unit->SetEnabled(false);
    g_moveG3 = true;
    unit->SetEnabled(true);
    EXPECT_EQ(callbacks, (Names{"G3", "G11", "G1", "G0", "G0", "G3", "G1", "G11"}));

    vlx::SAttributeInfos g2;
    g2.classIndex = cls;
    g2.type = vlx::ATTRIBUTE_STRING;
    g2.name = "G2";
    g2.offset = factory->GetClass(unitClass)->attributes[folder].offset;
    g2.activationGroup = 2;
    g2.onChanged = &Note<2>;
    g2.uid = 0xA105;
    factory->RegisterAttribute(&g2);
    callbacks.clear();
    unit->SetEnabled(false);
    EXPECT_EQ(callbacks, (Names{"G2", "G11", "G1", "G3", "G0"}));
}

TEST_F(UnitImageTest, NameSetByTextMovesTheUnitInTheNameMap)
{
    VLUnit* unit = MakeUnit(unitClass, "Before");
    Rename(unit, "After");
    vlx::IVLUnit* out = nullptr;
    EXPECT_EQ(factory->FindUnit("Before", nullptr, &out), 4);
    EXPECT_EQ(factory->FindUnit("After", nullptr, &out), 0);
    EXPECT_EQ(out, unit);
    std::vector<vlx::u8> fresh;
    factory->TakeUnitImage(unit, true, &fresh);
    EXPECT_EQ(fresh, unit->Image());
}

TEST_F(UnitImageTest, StoppingPlayBringsBackTheStateFromBeforePlay)
{
    core.SetEditorMode(true);
    VLUnit* actor = MakeUnit(unitClass, "Actor");
    VLUnit* kept = MakeUnit(unitClass, "Kept");
    WriteDirect(actor, "EditorFolder", "moved");
    Set(kept, "EditorFolder", "committed");
    WriteDirect(kept, "Script", "played.lua");
    VLUnit* spawned = MakeRunTimeUnit();
    const int spawnedIndex = spawned->GetIndex();
    scripts.calls.clear();
    factory->Release(1);
    EXPECT_EQ(Text(actor, "EditorFolder"), "");
    EXPECT_EQ(Text(kept, "EditorFolder"), "committed");
    EXPECT_EQ(Text(kept, "Script"), "");
    EXPECT_FALSE(factory->IsUnitIndexValid(spawnedIndex));
    EXPECT_EQ(scripts.Of("OnEnable"), (Names{Unit(probeIndex)->GetName()->c_str(), "Actor", "Kept"}));
}

TEST_F(UnitImageTest, UnchangedValuesSkipTheirCallbackWhenPlayStops)
{
    core.SetEditorMode(true);
    VLUnit* unit = MakeUnit(CallbackClass(true));
    callbacks.clear();
    factory->Release(1);
    // Values left as they were run no callback while the editor stops playing.
    EXPECT_EQ(callbacks, Names{});
    // The four attributes share one value: all of them changed.
    WriteDirect(unit, "G0", "changed");
    callbacks.clear();
    factory->Release(1);
    EXPECT_EQ(callbacks.size(), 12u);
}

TEST_F(UnitImageTest, CommitKeepsOneValueWhileTheImageKeepsTheRest)
{
    VLUnit* unit = MakeUnit(unitClass, "Sprite");
    WriteDirect(unit, "Script", "a.lua");
    WriteDirect(unit, "EditorFolder", "props");
    EXPECT_EQ(factory->CommitAttribute(unit, VLUnit::kEditorFolderUid), 0);
    EXPECT_EQ(Text(unit, "Script"), "a.lua");
    factory->RestoreUnitFromImage(unit, false);
    EXPECT_EQ(Text(unit, "EditorFolder"), "props");
    EXPECT_EQ(Text(unit, "Script"), "");
    EXPECT_EQ(factory->CommitAttribute(unit, 0x1), 1);
}

TEST_F(UnitImageTest, ClassWithoutSavedAttributesHasAnEmptyImage)
{
    vlx::SUnitClassInfos infos;
    infos.name = "Bare";
    infos.uid = 0xA201;
    int cls = -1;
    factory->RegisterClass(&infos, &cls);
    VLUnit* unit = MakeUnit(cls);
    EXPECT_TRUE(unit->Image().empty());
    vlx::u32 size = 9;
    factory->GetUnitImageSize(unit, &size);
    EXPECT_EQ(size, 0u);
}

TEST_F(UnitImageTest, ImageOlderThanTheClassRestoresWhatItHolds)
{
    VLUnit* unit = MakeUnit(unitClass, "Old");
    WriteDirect(unit, "EditorFolder", "kept");
    std::vector<vlx::u8> image = unit->Image();
    image.resize(image.size() / 2);
    unit->Image() = image;
    factory->RestoreUnitFromImage(unit, true);
    EXPECT_EQ(*unit->GetName(), "Old");
    EXPECT_EQ(Text(unit, "EditorFolder"), "kept");
}

TEST_F(UnitImageTest, ListedAndRangeCheckedTextSetters)
{
    VLUnit* unit = MakeUnit(unitClass, "Listed");
    // Listed position 0 is Name.
    EXPECT_EQ(factory->SetAttributeFromText(unit->GetIndex(), 0, 0, "Renamed", true), 0);
    EXPECT_EQ(*unit->GetName(), "Renamed");
    EXPECT_EQ(factory->SetAttributeFromText(unit->GetIndex(), 99, 0, "x", false), vlx::VL_E_NOVALUE);
    EXPECT_EQ(factory->SetAttributeFromText(unit->GetIndex(), 40, 0, "x", true), vlx::VL_E_NOVALUE);
    EXPECT_EQ(factory->SetAttributeFromText(12345, 0, 0, "x", false), 0);
}

} // namespace
