/*
 * Tests how a unit's stored image and its attribute-change callbacks behave as the unit is made,
 * enabled, disabled, renamed, committed and restored, and as play stops in editor mode. The
 * fixture makes a probe unit in each SetUp and points the shared `g_callbacks` at its own list, so
 * the templated `Note` callbacks append "G" plus their number there. `CallbackClass` registers
 * four string attributes in groups 3, 1, 0 and 1, and the tests compare the order in which they
 * are noted. `ReplayChangeTest` installs a one-shot action through `g_act`; that action edits the
 * attributes or the class table partway through a replay.
 */
#include <functional>
#include "UnitsFixture.h"

namespace {

using namespace vlxtest;
using vlx::VLUnit;
typedef std::vector<std::string> Names;

// Stays null outside a test, so callbacks fired after TearDown record nothing.
std::vector<std::string>* g_callbacks = nullptr;

template <int N>
void Note(vlx::IVLUnknown*)
{
    if (g_callbacks) g_callbacks->push_back("G" + std::to_string(N));
}

// What a callback does once, during a replay, after noting its name.
std::function<void()> g_act;
template <int N>
void NoteAndAct(vlx::IVLUnknown* target)
{
    Note<N>(target);
    // The action is moved out and cleared before it runs, so it runs once; a callback that fires
    // from inside the action finds no action left.
    const std::function<void()> act = std::move(g_act);
    g_act = nullptr;
    if (act) act();
}

class UnitImageTest : public UnitsFixture {
protected:
    void SetUp() override
    {
        UnitsFixture::SetUp();
        g_callbacks = &callbacks;
        // The probe's index is kept for the play-stop test, where it is the first unit to get
        // "OnEnable".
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
        // Every attribute takes the offset of the base class's EditorFolder, so all four share one
        // stored value.
        const vlx::s32 offset = factory->GetClass(unitClass)->attributes[folder].offset;
        const struct {
            const char* name;
            vlx::u8 group;
            vlx::AttributeCallback callback;
        } attrs[] = {{"G3", 3, &Note<3>}, {"G1", 1, &Note<1>}, {"G0", 0, &Note<0>}, {"G1b", 1, &Note<11>}};
        // Uids run in registration order: G3 is 0xA101, G1 0xA102, G0 0xA103 and G1b 0xA104; the
        // replay rows refer to these.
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
    // Making a unit notes the groups in ascending order, and within a group in registration order.
    // Disabling notes them in exactly the reverse order.
    EXPECT_EQ(callbacks, (Names{"G0", "G1", "G11", "G3"}));
    callbacks.clear();
    unit->SetEnabled(false);
    EXPECT_EQ(callbacks, (Names{"G3", "G11", "G1", "G0"}));
}

TEST_F(UnitImageTest, ReplayNotifiesAnAttributeAddedSinceTheLastReplay)
{
    const int cls = CallbackClass(false);
    VLUnit* unit = MakeUnit(cls);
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
    // G2 was registered after the unit was made, yet it is notified in its group's place between
    // G3 and G11.
    EXPECT_EQ(callbacks, (Names{"G3", "G2", "G11", "G1", "G0"}));
}

// A callback that changes the attributes or the classes during a replay: the
// rest of the replay follows the attributes as they stand at each step.
struct ReplayChange {
    const char* what;
    bool enabling;
    vlx::u64 actingUid;
    vlx::AttributeCallback acting;
    // Moves "G3" into group 1, or registers classes enough to move the class table.
    bool movesG3;
    Names expected;
};

class ReplayChangeTest : public UnitImageTest, public ::testing::WithParamInterface<ReplayChange> {};

TEST_P(ReplayChangeTest, RestOfTheReplayFollowsTheChange)
{
    const ReplayChange& row = GetParam();
    const int cls = CallbackClass(false);
    VLUnit* unit = MakeUnit(cls);
    // Enabling rows first disable the unit so that SetEnabled(true) replays. That disable replay
    // runs before the acting callback is installed.
    if (row.enabling) unit->SetEnabled(false);
    vlx::SAttributeInfos acting;
    acting.classIndex = cls;
    acting.uid = row.actingUid;
    acting.onChanged = row.acting;
    acting.updateMask = vlx::ATTRIBUTE_UPDATE_ONCHANGED;
    factory->UpdateAttribute(&acting);
    // The lambda captures `row` and `cls` by reference; it is used only while this test body runs.
    g_act = [&] {
        if (row.movesG3) {
            vlx::SAttributeInfos move;
            move.classIndex = cls;
            move.uid = 0xA101;
            move.activationGroup = 1;
            move.updateMask = vlx::ATTRIBUTE_UPDATE_GROUP;
            factory->UpdateAttribute(&move);
            return;
        }
        for (int i = 0; i < 64; ++i) DeclareClass("Extra" + std::to_string(i), 0xB000 + i);
    };
    callbacks.clear();
    unit->SetEnabled(row.enabling);
    EXPECT_EQ(callbacks, row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReplayChangeTest,
    ::testing::Values(
        ReplayChange{"EnablingMovesALaterAttributeForward", true, 0xA103, &NoteAndAct<0>, true,
                     Names{"G0", "G3", "G1", "G11"}},
        ReplayChange{"DisablingMovesAnAttributeIntoAGroupStillToCome", false, 0xA104, &NoteAndAct<11>, true,
                     Names{"G3", "G11", "G1", "G3", "G0"}},
        ReplayChange{"EnablingRegistersClasses", true, 0xA103, &NoteAndAct<0>, false,
                     Names{"G0", "G1", "G11", "G3"}}),
    [](const ::testing::TestParamInfo<ReplayChange>& info) { return std::string(info.param.what); });

TEST_F(UnitImageTest, NameSetByTextMovesTheUnitInTheNameMap)
{
    VLUnit* unit = MakeUnit(unitClass, "Before");
    Rename(unit, "After");
    vlx::IVLUnit* out = nullptr;
    // 4 is what FindUnit returns for a name that no longer maps to a unit; 0 is a hit.
    EXPECT_EQ(factory->FindUnit("Before", nullptr, &out), 4);
    EXPECT_EQ(factory->FindUnit("After", nullptr, &out), 0);
    EXPECT_EQ(out, unit);
    std::vector<vlx::u8> fresh;
    factory->TakeUnitImage(unit, true, &fresh);
    // The image the unit already holds equals one taken afresh, so renaming by text also updated
    // the stored image.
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
    // Actor's direct write and Kept's direct Script write are undone, while Kept's Set value
    // survives. The run-time unit is removed.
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
    // Committing EditorFolder copies only that value into the image, leaving Script's live value
    // untouched.
    EXPECT_EQ(factory->CommitAttribute(unit, VLUnit::kEditorFolderUid), 0);
    EXPECT_EQ(Text(unit, "Script"), "a.lua");
    // The restore brings back the committed folder but drops the uncommitted script.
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
    // Starting at 9 shows that GetUnitImageSize writes 0 rather than leaving the value as it was.
    vlx::u32 size = 9;
    factory->GetUnitImageSize(unit, &size);
    EXPECT_EQ(size, 0u);
}

TEST_F(UnitImageTest, ImageOlderThanTheClassRestoresWhatItHolds)
{
    VLUnit* unit = MakeUnit(unitClass, "Old");
    WriteDirect(unit, "EditorFolder", "kept");
    std::vector<vlx::u8> image = unit->Image();
    // Halving the stored image gives a shorter image than the class's attributes now describe.
    image.resize(image.size() / 2);
    unit->Image() = image;
    factory->RestoreUnitFromImage(unit, true);
    EXPECT_EQ(*unit->GetName(), "Old");
    EXPECT_EQ(Text(unit, "EditorFolder"), "kept");
}

// An attribute the unit has no value for (one of a module object, on a unit
// whose class makes none) keeps its place in the image with its default: the
// attributes after it come back from the image as they were.
TEST_F(UnitImageTest, AnAttributeWithoutAValueKeepsItsPlaceInTheImage)
{
    const int cls = DeclareClass("Moduleless", 0xF00);
    vlx::SAttributeInfos speed;
    speed.classIndex = cls;
    speed.type = vlx::ATTRIBUTE_F32;
    speed.name = "Speed";
    // The class declares no createExternal, so Speed has no value to read.
    speed.kind = vlx::ATTRIBUTE_IN_EXTERNAL;
    speed.uid = 0xF01;
    ASSERT_EQ(factory->RegisterAttribute(&speed), 0);
    vlx::SAttributeInfos label;
    label.classIndex = cls;
    label.type = vlx::ATTRIBUTE_STRING;
    label.name = "Label";
    label.kind = vlx::ATTRIBUTE_DYNAMIC;
    label.uid = 0xF02;
    ASSERT_EQ(factory->RegisterAttribute(&label), 0);
    VLUnit* unit = MakeUnit(cls, "Plain");
    Set(unit, "Label", "kept");
    // A null output stores the image in the unit itself, and the later restore reads from it.
    factory->TakeUnitImage(unit, true, nullptr);
    WriteDirect(unit, "Label", "changed");
    factory->RestoreUnitFromImage(unit, true);
    EXPECT_EQ(Text(unit, "Label"), "kept");
}

TEST_F(UnitImageTest, ListedAndRangeCheckedTextSetters)
{
    VLUnit* unit = MakeUnit(unitClass, "Listed");
    // Listed position 0 is Name.
    EXPECT_EQ(factory->SetAttributeFromText(unit->GetIndex(), 0, 0, "Renamed", true), 0);
    EXPECT_EQ(*unit->GetName(), "Renamed");
    // Positions 99 and 40 are out of range for this class and are refused. An unknown unit index
    // such as 12345 is not refused and returns 0.
    EXPECT_EQ(factory->SetAttributeFromText(unit->GetIndex(), 99, 0, "x", false), vlx::VL_E_NOVALUE);
    EXPECT_EQ(factory->SetAttributeFromText(unit->GetIndex(), 40, 0, "x", true), vlx::VL_E_NOVALUE);
    EXPECT_EQ(factory->SetAttributeFromText(12345, 0, 0, "x", false), 0);
}

} // namespace
