#include <algorithm>
#include <cstring>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include "UnitsFixture.h"
#include "core/VLQuitRequest.h"
#include "vlx/IVLRandom.h"
#include "vlx/VL2DTempl.h"

namespace {

using namespace vlxtest;
using vlx::u32;
using vlx::u64;
using vlx::VLUnit;

// A class holding one dynamic attribute of every type, and units whose values
// and hierarchy exercise them.
class UnitFilesTest : public UnitsFixture {
protected:
    static constexpr u64 kAllTypesUid = 0xB001;
    static constexpr u64 kSkippedUid = 0xB002;

    void SetUp() override
    {
        UnitsFixture::SetUp();
        DeclareClasses();
    }

    void DeclareClasses()
    {
        allTypes = DeclareClass("AllTypes", kAllTypesUid);
        const struct {
            const char* name;
            vlx::AttributeType type;
            u32 count;
        } attrs[] = {
            {"U~A~B", vlx::ATTRIBUTE_U32, 2},        {"F", vlx::ATTRIBUTE_F32, 1},
            {"S", vlx::ATTRIBUTE_S32, 1},            {"P@All|*.*", vlx::ATTRIBUTE_PATH, 1},
            {"Str", vlx::ATTRIBUTE_STRING, 1},       {"Fl~A~B~C", vlx::ATTRIBUTE_FLAGS, 3},
            {"Units", vlx::ATTRIBUTE_ARRAY_UNIT, 1}, {"B", vlx::ATTRIBUTE_BOOLEAN, 1},
            {"C", vlx::ATTRIBUTE_COLOR, 1},          {"Target", vlx::ATTRIBUTE_UNIT, 1},
            {"Ps", vlx::ATTRIBUTE_PATHS, 1},         {"E", vlx::ATTRIBUTE_ENUM, 1},
            {"Points", vlx::ATTRIBUTE_ARRAY_VLPOS2D, 1}, {"D", vlx::ATTRIBUTE_DATA, 8},
            {"R~X~Y~Z", vlx::ATTRIBUTE_F32_ROTATION, 3}, {"Texts", vlx::ATTRIBUTE_ARRAY_STRING, 1},
        };
        u64 uid = 0xB101;
        for (const auto& a : attrs) {
            vlx::SAttributeInfos infos;
            infos.classIndex = allTypes;
            infos.type = a.type;
            infos.name = a.name;
            infos.count = a.count;
            infos.kind = vlx::ATTRIBUTE_DYNAMIC;
            infos.uid = uid++;
            factory->RegisterAttribute(&infos);
        }
        vlx::SUnitClassInfos infos;
        infos.name = "Unsaved";
        infos.uid = kSkippedUid;
        infos.parentIndex = unitClass;
        infos.uidNotSaved = 1;
        factory->RegisterClass(&infos, &skipped);
    }

    void* ValueOf(VLUnit* unit, const std::string& attribute)
    {
        vlx::SAttributeEntry* entry = &factory->GetClass(unit->GetClassIndex())->attributes[Attr(unit, attribute)];
        void* value = nullptr;
        factory->GetValuePointer(entry, unit, &value);
        return value;
    }

    // root -> (full, plain); full targets plain; plus a unit of the unsaved class in between.
    void MakeProject()
    {
        VLUnit* root = MakeUnit(unitClass, "Root");
        VLUnit* full = MakeUnit(allTypes, "Full");
        VLUnit* plain = MakeUnit(unitClass, "Plain");
        const std::string fi = std::to_string(full->GetIndex());
        const std::string pi = std::to_string(plain->GetIndex());
        SetChildren(root, fi + "|" + pi);
        Set(full, "U~A~B", "4000000000");
        Set(full, "F", "2.5");
        Set(full, "S", "-12");
        Set(full, "P@All|*.*", "media\\a.png");
        Set(full, "Str", "with \"quotes\" & <tags>");
        factory->SetAttributeFromText(full->GetIndex(), Attr(full, "Fl~A~B~C"), 2, "true", false);
        Set(full, "Units", pi + "|" + std::to_string(root->GetIndex()));
        Set(full, "B", "true");
        Set(full, "C", "80ff0010");
        Set(full, "Target", pi);
        Set(full, "Ps", "a;b");
        Set(full, "E", "3");
        *static_cast<std::vector<vlx::VLPos2D>*>(ValueOf(full, "Points")) = {{1, -2}, {3, 4}};
        std::memcpy(ValueOf(full, "D"), "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
        Set(full, "R~X~Y~Z", "90");
        Set(full, "Texts", "one|two");
        Set(plain, "Script", "scripts\\plain.lua");
        Set(plain, "EditorFolder", "folder");
        plain->SetFlags(plain->GetFlags() | vlx::UNIT_ACCEPT_ALL_INPUT);
        factory->TakeUnitImage(full, true, nullptr);
        factory->TakeUnitImage(plain, true, nullptr);
        MakeRunTimeUnit();
    }

    // Every unit's image and name, by name.
    std::map<std::string, std::vector<vlx::u8>> Images()
    {
        std::map<std::string, std::vector<vlx::u8>> images;
        for (vlx::s32 slot = factory->Units().Head(); slot != -1; slot = factory->Units().NextOf(slot)) {
            VLUnit* unit = Unit(slot);
            if (unit->IsRunTime() || unit->GetClassIndex() == skipped) continue;
            std::vector<vlx::u8> image;
            factory->TakeUnitImage(unit, true, &image);
            images[*unit->GetName()] = image;
        }
        return images;
    }

    int Save(const std::string& name)
    {
        const std::string path = Engine(name);
        int result = serialize.BeginSave(path, 0, true);
        if (result == 0) result = factory->SaveUnits(0);
        const int closed = serialize.Close();
        return result != 0 ? result : closed;
    }

    // A fresh project load of the file.
    int Load(const std::string& name)
    {
        factory->Release(2);
        factory->Init(2);
        DeclareClasses();
        unitClass = factory->FindClassByName("Unit");
        const int opened = serialize.Open(Engine(name), 0);
        if (opened != 0) return opened;
        const int result = factory->LoadUnits(false, 0);
        serialize.Close();
        return result;
    }

    VLUnit* Named(const std::string& name)
    {
        vlx::IVLUnit* out = nullptr;
        factory->FindUnit(name.c_str(), nullptr, &out);
        return dynamic_cast<VLUnit*>(out);
    }

    int allTypes = -1;
    int skipped = -1;
};

TEST_F(UnitFilesTest, SavedProjectsLoadBackWithIdenticalImagesInBothForms)
{
    for (const char* name : {"project.vlx", "project.xvlx"}) {
        factory->Release(2);
        factory->Init(2);
        DeclareClasses();
        MakeProject();
        const auto before = Images();
        ASSERT_EQ(before.size(), 3u);
        ASSERT_EQ(Save(name), 0) << name;
        ASSERT_EQ(Load(name), 0) << name;
        EXPECT_EQ(Images(), before) << name;
        VLUnit* root = Named("Root");
        VLUnit* full = Named("Full");
        VLUnit* plain = Named("Plain");
        ASSERT_TRUE(root && full && plain) << name;
        EXPECT_EQ(full->GetParent(), root->GetIndex());
        EXPECT_EQ(Text(full, "Target"), std::to_string(plain->GetIndex()));
        EXPECT_EQ(Text(full, "Units"), std::to_string(plain->GetIndex()) + "|" + std::to_string(root->GetIndex()));
        EXPECT_EQ(Text(full, "Str"), "with \"quotes\" & <tags>");
        EXPECT_EQ(Text(full, "Fl~A~B~C", 2), "true");
        EXPECT_EQ(Text(full, "R~X~Y~Z"), "90");
        EXPECT_TRUE(plain->GetFlags() & vlx::UNIT_ACCEPT_ALL_INPUT);
        EXPECT_TRUE(full->IsActive());
        EXPECT_EQ(log.Count("Unknown"), 0);
    }
}

TEST_F(UnitFilesTest, UnitsOfUnknownClassesAreSkippedAndTheOthersFoundAgain)
{
    for (const char* name : {"skip.vlx", "skip.xvlx"}) {
        factory->Release(2);
        factory->Init(2);
        DeclareClasses();
        VLUnit* ghost = MakeUnit(skipped, "Ghost");
        VLUnit* first = MakeUnit(unitClass, "First");
        VLUnit* second = MakeUnit(unitClass, "Second");
        // References to the skipped unit go with it, silently in both forms.
        SetChildren(first, std::to_string(ghost->GetIndex()) + "|" + std::to_string(second->GetIndex()));
        Set(first, "Layer", std::to_string(ghost->GetIndex()));
        Set(second, "Layer", std::to_string(first->GetIndex()));
        log.lines.clear();
        ASSERT_EQ(Save(name), 0);
        ASSERT_EQ(Load(name), 0);
        EXPECT_EQ(log.Count("Units reindexed (Total:3 remaining:2 eliminated:1)"), 1) << name;
        EXPECT_EQ(log.Count("Unknown"), 0) << name;
        first = Named("First");
        second = Named("Second");
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->GetIndex(), 0);
        EXPECT_EQ(second->GetParent(), first->GetIndex());
        EXPECT_EQ(Text(second, "Layer"), "0");
        EXPECT_EQ(Text(first, "Children"), std::to_string(second->GetIndex())) << name;
        EXPECT_EQ(Text(first, "Layer"), "4294967295") << name;
    }
}

TEST_F(UnitFilesTest, DamagedHierarchyIsRepairedWhenChecked)
{
    VLUnit* first = MakeUnit(unitClass, "First");
    VLUnit* second = MakeUnit(unitClass, "Second");
    VLUnit* child = MakeUnit(unitClass, "Child");
    const std::string ci = std::to_string(child->GetIndex());
    WriteDirect(first, "Children", ci + "|" + ci);
    WriteDirect(second, "Children", ci + "|" + std::to_string(second->GetIndex()));
    for (VLUnit* u : {first, second, child}) factory->TakeUnitImage(u, true, nullptr);
    ASSERT_EQ(Save("tangled.vlx"), 0);
    ASSERT_EQ(Load("tangled.vlx"), 0);
    EXPECT_EQ(log.Count("Unit Unit."), 0);
    EXPECT_EQ(Named("Child")->GetParent(), Named("First")->GetIndex());
    core.SetEditorMode(true);
    ASSERT_EQ(Load("tangled.vlx"), 0);
    // A unit listing itself claims itself like any unit it lists first: the
    // entry stays, it is its own parent, and nothing about it is logged.
    EXPECT_EQ(log.Count("Unit Unit.Second is corrupted"), 0);
    EXPECT_EQ(log.Count("Unit Unit.Child has more than one parent, but has recovered from this error."), 1);
    EXPECT_EQ(Text(Named("First"), "Children"), std::to_string(Named("Child")->GetIndex()));
    EXPECT_EQ(Text(Named("Second"), "Children"), std::to_string(Named("Second")->GetIndex()));
    EXPECT_EQ(Named("Second")->GetParent(), Named("Second")->GetIndex());
}

// A unit whose image was never taken (its values written as a reader does)
// is saved from its values: the file keeps them.
TEST_F(UnitFilesTest, AUnitWithoutAnImageIsSavedFromItsValues)
{
    VLUnit* unit = nullptr;
    ASSERT_EQ(factory->CreateUnitOfClass(unitClass, &unit, 0, 0, 0), 0);
    WriteDirect(unit, "Name", "Unimaged");
    WriteDirect(unit, "EditorFolder", "kept");
    ASSERT_TRUE(unit->Image().empty());
    ASSERT_EQ(Save("unimaged.vlx"), 0);
    ASSERT_EQ(Load("unimaged.vlx"), 0);
    VLUnit* loaded = Named("Unimaged");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Text(loaded, "EditorFolder"), "kept");
}

TEST_F(UnitFilesTest, EmptyProjectWritesEveryClassRecord)
{
    ASSERT_EQ(Save("empty.vlx"), 0);
    const std::string bytes = dir.Read("empty.vlx");
    const std::size_t chunk = bytes.size() - 0;
    ASSERT_GT(chunk, 0u);
    ASSERT_EQ(Load("empty.vlx"), 0);
    EXPECT_EQ(factory->Units().Count(), 0);
    ASSERT_EQ(Save("empty.xvlx"), 0);
    EXPECT_NE(dir.Read("empty.xvlx").find("NbClasses=\"3\""), std::string::npos) << dir.ReadIfAny("empty.xvlx");
    ASSERT_EQ(Load("empty.xvlx"), 0);
    EXPECT_EQ(factory->Units().Count(), 0);
}

TEST_F(UnitFilesTest, OnlyUnitsOfTheFileAreWritten)
{
    VLUnit* other = MakeUnit(unitClass, "Elsewhere");
    other->SetVlxIndex(1);
    vlx::IVLUnit* hidden = nullptr;
    factory->CreateHiddenUnit(unitClass, &hidden);
    MakeRunTimeUnit();
    MakeUnit(unitClass, "Mine");
    ASSERT_EQ(Save("filter.xvlx"), 0);
    const std::string text = dir.Read("filter.xvlx");
    EXPECT_NE(text.find("NbUnits=\"1\""), std::string::npos);
    ASSERT_EQ(Load("filter.xvlx"), 0);
    EXPECT_EQ(factory->Units().Count(), 1);
    EXPECT_NE(Named("Mine"), nullptr);
}

// In both forms, also beside a skipped unit whose references are dropped silently.
TEST_F(UnitFilesTest, ReferenceToAMissingUnitIsLoggedAndCleared)
{
    for (const char* name : {"missing.vlx", "missing.xvlx"}) {
        factory->Release(2);
        factory->Init(2);
        DeclareClasses();
        VLUnit* holder = MakeUnit(unitClass, "Holder");
        VLUnit* ghost = MakeUnit(skipped, "Ghost");
        VLUnit* gone = MakeRunTimeUnit();
        const u64 goneUid = gone->Uid();
        Set(holder, "Layer", std::to_string(gone->GetIndex()));
        SetChildren(holder, std::to_string(ghost->GetIndex()));
        log.lines.clear();
        ASSERT_EQ(Save(name), 0);
        ASSERT_EQ(Load(name), 0);
        char expected[80];
        std::snprintf(expected, sizeof expected, "Unknown unit with id 0x%016llx referenced by unit Holder",
                      static_cast<unsigned long long>(goneUid));
        EXPECT_EQ(log.Count("Unknown unit with id 0x"), 1) << name;
        EXPECT_EQ(log.Count(expected), 1) << name;
        EXPECT_EQ(Text(Named("Holder"), "Layer"), "4294967295") << name;
        EXPECT_EQ(Text(Named("Holder"), "Children"), "") << name;
    }
}

// Of one array's references, the middle one's recorded index still leads to
// its target; the targets of the other two moved when the run-time unit
// before them was left out of the file, and are found by their UIDs. The
// list keeps its order, whichever order the references are resolved in.
TEST_F(UnitFilesTest, AnArrayOfMixedReferencesKeepsItsOrderThroughALoad)
{
    VLUnit* holder = MakeUnit(unitClass, "Holder");
    VLUnit* first = MakeUnit(unitClass, "First");
    VLUnit* gone = MakeRunTimeUnit();
    VLUnit* moved = MakeUnit(unitClass, "Moved");
    VLUnit* last = MakeUnit(unitClass, "Last");
    const auto index = [](VLUnit* unit) { return std::to_string(unit->GetIndex()); };
    SetChildren(holder, index(moved) + "|" + index(gone) + "|" + index(first) + "|" + index(last));
    const int movedBefore = moved->GetIndex();
    ASSERT_EQ(Save("mixed.vlx"), 0);
    ASSERT_EQ(Load("mixed.vlx"), 0);
    EXPECT_EQ(log.Count("Unknown"), 0);
    ASSERT_NE(Named("Moved"), nullptr);
    ASSERT_NE(Named("First"), nullptr);
    ASSERT_NE(Named("Last"), nullptr);
    EXPECT_NE(Named("Moved")->GetIndex(), movedBefore);
    vlx::VLUnitRefArray& children = *Named("Holder")->GetChildren();
    std::vector<int> targets;
    for (int i = 0; i < children.Count(); ++i) targets.push_back(children.At(i)->GetTargetIndex());
    EXPECT_EQ(targets, (std::vector<int>{Named("Moved")->GetIndex(), Named("First")->GetIndex(),
                                         Named("Last")->GetIndex()}));
}

// Enough units bearing one UID that sorting them may reorder equals: the
// reference still goes to the first of them in chain order. The run-time
// units, which are not saved, put the recorded index past the loaded units,
// so that the UID alone finds the target.
TEST_F(UnitFilesTest, ReferenceToASharedUidFindsTheFirstBearerInChainOrder)
{
    for (int i = 0; i < 50; ++i) MakeRunTimeUnit();
    VLUnit* holder = MakeUnit(unitClass, "Holder");
    std::vector<VLUnit*> twins;
    for (int i = 0; i < 40; ++i) twins.push_back(MakeUnit(unitClass, "Twin" + std::to_string(i)));
    const u64 shared = twins[0]->Uid();
    for (VLUnit* twin : twins) {
        factory->ChangeUnitUid(twin, shared);
        factory->TakeUnitImage(twin, true, nullptr);
    }
    Set(holder, "Layer", std::to_string(twins[0]->GetIndex()));
    ASSERT_EQ(Save("twins.vlx"), 0);
    ASSERT_EQ(Load("twins.vlx"), 0);
    EXPECT_EQ(log.Count("Unknown"), 0);
    ASSERT_NE(Named("Twin0"), nullptr);
    EXPECT_EQ(Text(Named("Holder"), "Layer"), std::to_string(Named("Twin0")->GetIndex()));
}

// A loaded unit is known by the UID its record gave it, once, and by nothing else.
TEST_F(UnitFilesTest, LoadedUnitsAreKnownByTheirRecordedUids)
{
    const u64 recorded = MakeUnit(unitClass, "Kept")->Uid();
    ASSERT_EQ(Save("uids.vlx"), 0);
    ASSERT_EQ(Load("uids.vlx"), 0);
    VLUnit* kept = Named("Kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Uid(), recorded);
    EXPECT_TRUE(factory->IsUidTaken(recorded));
    factory->ChangeUnitUid(kept, recorded + 1);
    EXPECT_FALSE(factory->IsUidTaken(recorded));
    kept->Release();
    EXPECT_FALSE(factory->IsUidTaken(recorded + 1));
}

// A unit whose module object renames it as soon as its record is read stands
// in the name index once, under its new name: closing it leaves no entry.
TEST_F(UnitFilesTest, AUnitRenamedAsItsRecordIsReadHasOneNameEntry)
{
    vlx::SUnitClassInfos infos;
    infos.name = "Renaming";
    infos.uid = 0xB003;
    infos.parentIndex = unitClass;
    infos.createExternal = &RecordingExternal::Create;
    int renaming = -1;
    factory->RegisterClass(&infos, &renaming);
    MakeUnit(renaming, "Recorded");
    ASSERT_EQ(Save("renamed.xvlx"), 0);
    factory->Release(2);
    factory->Init(2);
    factory->RegisterClass(&infos, &renaming);
    const std::size_t listed = factory->NameIndex().Size();
    ASSERT_EQ(serialize.Open(Engine("renamed.xvlx"), 0), 0);
    RecordingExternal::s_onLoaded = [](vlx::IVLUnknown* unit) {
        const std::string attribute = "Name";
        dynamic_cast<vlx::IVLUnit*>(unit)->SetAttributeByName(&attribute, "Renamed");
    };
    const int loaded = factory->LoadUnits(false, 0);
    RecordingExternal::s_onLoaded = nullptr;
    serialize.Close();
    ASSERT_EQ(loaded, 0);
    VLUnit* renamed = Named("Renamed");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(Named("Recorded"), nullptr);
    EXPECT_EQ(factory->NameIndex().Size(), listed + 1);
    renamed->Release();
    EXPECT_EQ(factory->NameIndex().Size(), listed);
}

// Every draw the same: units made within one millisecond draw one UID.
class FixedRandom : public vlx::IVLRandom {
public:
    int QueryInterface(const u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLRandom>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    u32 Random(u32) override { return 7; }
};

// Records that bring no UID, or UID 0 (which references store for "no
// target"), leave each unit a drawn one: though the draws collide, each unit
// ends with a UID of its own, known by it.
TEST_F(UnitFilesTest, LoadedUnitsWithoutRecordedUidsDrawUidsOfTheirOwn)
{
    for (int i = 0; i < 300; ++i) MakeUnit(unitClass, "U" + std::to_string(i));
    ASSERT_EQ(Save("drawn.xvlx"), 0);
    static FixedRandom random; // outlives the fixture's core, which keeps it
    core.Add(&random);
    const std::string saved = dir.Read("drawn.xvlx");
    for (const char* replacement : {"", "<Uid v=\"0\"/>"}) {
        SCOPED_TRACE(std::string("each UID element becomes '") + replacement + "'");
        std::string text = saved;
        for (std::size_t at = text.find("<Uid v="); at != std::string::npos; at = text.find("<Uid v=", at)) {
            text.replace(at, text.find("/>", at) + 2 - at, replacement);
            at += std::strlen(replacement);
        }
        ASSERT_NE(text, saved);
        dir.Write("drawn.xvlx", text);
        ASSERT_EQ(Load("drawn.xvlx"), 0);
        std::set<u64> uids;
        for (int i = 0; i < 300; ++i) {
            VLUnit* unit = Named("U" + std::to_string(i));
            ASSERT_NE(unit, nullptr);
            const u64 uid = unit->Uid();
            EXPECT_NE(uid, 0u);
            uids.insert(uid);
            EXPECT_EQ(factory->GetUnitFromUID(&uid), unit);
        }
        EXPECT_EQ(uids.size(), 300u);
    }
}

// Each draw the number of draws before it.
class CountingRandom : public vlx::IVLRandom {
public:
    int QueryInterface(const u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLRandom>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    u32 Random(u32 n) override { return draws++ % n; }
    u32 draws = 0;
};

// Every unit draws a UID when it is made, a loaded one too before its record
// replaces it: a load uses up its units' draws of the random numbers, and
// the unit made after it draws the next ones.
TEST_F(UnitFilesTest, LoadedUnitsDrawTheirUidsBeforeTheirRecordsAreRead)
{
    MakeUnit(unitClass, "First");
    MakeUnit(unitClass, "Second");
    ASSERT_EQ(Save("two.vlx"), 0);
    static CountingRandom random; // outlives the fixture's core, which keeps it
    core.Add(&random);
    ASSERT_EQ(Load("two.vlx"), 0);
    EXPECT_EQ(random.draws, 4u);
    VLUnit* later = MakeRunTimeUnit();
    ASSERT_NE(later, nullptr);
    // A UID's second draw is its last two digits.
    EXPECT_EQ(later->Uid() % 100, 5u);
}

TEST_F(UnitFilesTest, AttributeStoredWithAnotherTypeIsSteppedOver)
{
    MakeProject();
    ASSERT_EQ(Save("retyped.vlx"), 0);
    factory->Release(2);
    factory->Init(2);
    // The class now declares "U" as one float and "F" unchanged after it; the
    // single path "P" became a list of paths and the list "Ps" a single path.
    allTypes = DeclareClass("AllTypes", kAllTypesUid);
    const struct {
        u64 uid;
        vlx::AttributeType type;
        u32 count;
        const char* name;
    } attrs[] = {{0xB101, vlx::ATTRIBUTE_F32, 1, "U"},
                 {0xB102, vlx::ATTRIBUTE_F32, 1, "F"},
                 {0xB104, vlx::ATTRIBUTE_PATHS, 1, "P"},
                 {0xB10B, vlx::ATTRIBUTE_PATH, 1, "Ps"}};
    for (const auto& a : attrs) {
        vlx::SAttributeInfos infos;
        infos.classIndex = allTypes;
        infos.type = a.type;
        infos.count = a.count;
        infos.name = a.name;
        infos.kind = vlx::ATTRIBUTE_DYNAMIC;
        infos.uid = a.uid;
        factory->RegisterAttribute(&infos);
    }
    ASSERT_EQ(serialize.Open(Engine("retyped.vlx"), 0), 0);
    EXPECT_EQ(factory->LoadUnits(false, 0), 0);
    serialize.Close();
    VLUnit* full = Named("Full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(Text(full, "U"), "0");
    EXPECT_EQ(Text(full, "F"), "2.5");
    EXPECT_EQ(Text(full, "P"), "media\\a.png") << "a single path reads as a list of one";
    EXPECT_EQ(Text(full, "Ps"), "") << "a list is not taken for a single path";
    EXPECT_NE(Named("Plain"), nullptr);
}

// Files of version 0x10001: no class names, no shareLua, no parents; each
// value in its binary encoding.
TEST_F(UnitFilesTest, OldVersionFileIsRead)
{
    const std::string name = "Veteran";
    const std::string classRecord = Le64(VLUnit::kClassUid) + Le32(3) + Le32(0) /* script */ +
                                    Le64(VLUnit::kNameUid) + Le64(0x004C00E8D80DD0C8ull) + Le64(0x1234);
    const std::string units = Le32(1) + Le32(0) + Le32(1) + Le32(0) + classRecord + Le32(0);
    const std::string record = Le32(static_cast<u32>(name.size())) + name + Le32(3) + "xyz";
    dir.Write("old.vlx", LongHeader() + Chunk(1, 0x10001, units) + Chunk(2, 0x10001, record));
    factory->GetClass(unitClass)->shareLua = 0;
    const int opened = serialize.Open(Engine("old.vlx"), 0);
    ASSERT_EQ(opened, 0);
    EXPECT_EQ(factory->LoadUnits(false, 0), 0);
    serialize.Close();
    VLUnit* unit = Named(name);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(factory->GetClass(unitClass)->shareLua, 1);
    EXPECT_TRUE(unit->GetFlags() & vlx::UNIT_UPDATE);
    EXPECT_TRUE(unit->IsActive());
    // The record holds no UID: the unit keeps the one drawn for it, known as any other.
    EXPECT_NE(unit->Uid(), 0u);
    EXPECT_TRUE(factory->IsUidTaken(unit->Uid()));
}

// Binary records step over an attribute the class no longer has by the size
// the file gives it, and read the ones after it.
TEST_F(UnitFilesTest, AnUnknownAttributeInABinaryRecordIsSteppedOver)
{
    const std::string name = "Survivor";
    const struct {
        const char* what;
        u32 version;
        std::string descriptors;
        std::string unknownValue;
    } cases[] = {
        {"0x10001: each value counts its bytes", 0x10001, Le64(0x1234) + Le64(VLUnit::kNameUid), Le32(3) + "xyz"},
        {"0x20001: each type packs to a known size", 0x20001,
         Le64(0x1234) + Le32(vlx::ATTRIBUTE_S32) + Le32(2) + Le64(VLUnit::kNameUid) + Le32(vlx::ATTRIBUTE_STRING) +
             Le32(1),
         Le32(7) + Le32(8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool old = c.version < 0x20000;
        const std::string classRecord = Le64(VLUnit::kClassUid) + Le32(2) + (old ? "" : Le32(0xFFFFFFFF) + Le32(0)) +
                                        Le32(0) /* script */ + (old ? "" : std::string(1, '\1')) + c.descriptors;
        const std::string obsoleteBlock = old ? "" : Le32(0);
        const std::string units = Le32(1) + Le32(0) + Le32(1) + Le32(0) + classRecord + obsoleteBlock + Le32(0);
        const std::string nameValue = Le32(static_cast<u32>(name.size())) + name;
        const std::string values = c.unknownValue + nameValue;
        const std::string record = old ? values : Le32(static_cast<u32>(values.size())) + values;
        dir.Write("lost.vlx", LongHeader() + Chunk(1, c.version, units) + Chunk(2, old ? 0x10001 : 0x20001, record));
        ASSERT_EQ(Load("lost.vlx"), 0);
        EXPECT_NE(Named(name), nullptr);
    }
}

// Files of version 0x20000 record no element count: a value was packed with
// the count its class has, and the values after it follow in step.
TEST_F(UnitFilesTest, Version20000RecordsAreReadWithTheClassCounts)
{
    const std::string descriptors = Le64(0xB106) + Le32(vlx::ATTRIBUTE_FLAGS) + std::string(1, '\1') +
                                    Le64(0xB101) + Le32(vlx::ATTRIBUTE_U32) + std::string(1, '\1') +
                                    Le64(0xB105) + Le32(vlx::ATTRIBUTE_STRING) + std::string(1, '\1');
    const std::string classRecord = Le64(kAllTypesUid) + Le32(3) + Le32(0xFFFFFFFF) + Le32(8) + "AllTypes" +
                                    Le32(0) /* script */ + std::string(1, '\1') + descriptors;
    const std::string units =
        Le32(1) + Le32(0) + Le32(1) + Le32(0) + classRecord + Le32(4) + "obso" /* obsolete block */ + Le32(0);
    const std::string packed = Le32(0x4) + Le32(7) + Le32(4000000000u) + Le32(2) + "ok" + std::string(2, '\0');
    const std::string record = Le32(static_cast<u32>(packed.size())) + packed;
    dir.Write("v20000.vlx", LongHeader() + Chunk(1, 0x20000, units) + Chunk(2, 0x20000, record));
    factory->Release(2);
    factory->Init(2);
    DeclareClasses();
    ASSERT_EQ(serialize.Open(Engine("v20000.vlx"), 0), 0);
    EXPECT_EQ(factory->LoadUnits(false, 0), 0);
    serialize.Close();
    ASSERT_EQ(factory->Units().Count(), 1);
    VLUnit* unit = Unit(factory->Units().Head());
    EXPECT_EQ(Text(unit, "Fl~A~B~C", 2), "true");
    EXPECT_EQ(Text(unit, "U~A~B", 0), "7");
    EXPECT_EQ(Text(unit, "U~A~B", 1), "4000000000");
    EXPECT_EQ(Text(unit, "Str"), "ok");
    EXPECT_EQ(log.Count("Unit "), 0);
    EXPECT_EQ(log.Count("Chunk invalid size"), 0);
}

// A unit made by CreateUnitOfClass has no image until one is taken; saving it
// must still write every value the loader reads.
TEST_F(UnitFilesTest, AUnitSavedBeforeItsImageWasTakenLoadsBack)
{
    for (const bool grown : {false, true}) {
        factory->Release(2);
        factory->Init(2);
        DeclareClasses();
        VLUnit* unit = nullptr;
        factory->CreateUnitOfClass(allTypes, &unit, 0, 0, 0);
        ASSERT_NE(unit, nullptr);
        // Written in place: a change through the attribute setters would take the image.
        WriteDirect(unit, "Name", "Fresh");
        WriteDirect(unit, "Str", "kept");
        if (grown) {
            // An image taken before the class gained an attribute is short too.
            factory->TakeUnitImage(unit, true, nullptr);
            vlx::SAttributeInfos infos;
            infos.classIndex = allTypes;
            infos.type = vlx::ATTRIBUTE_S32;
            infos.name = "Late";
            infos.kind = vlx::ATTRIBUTE_DYNAMIC;
            infos.uid = 0xB1FF;
            factory->RegisterAttribute(&infos);
        }
        log.lines.clear();
        ASSERT_EQ(Save("fresh.vlx"), 0);
        ASSERT_EQ(Load("fresh.vlx"), 0);
        VLUnit* loaded = Named("Fresh");
        ASSERT_NE(loaded, nullptr) << grown;
        EXPECT_EQ(Text(loaded, "Str"), "kept") << grown;
        EXPECT_EQ(log.Count("Unit "), 0) << grown << ": " << (log.lines.empty() ? "" : log.lines[0].first);
    }
}

} // namespace

namespace {

std::size_t Find(const std::string& bytes, const std::string& pattern, std::size_t from = 0)
{
    const std::size_t at = bytes.find(pattern, from);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? 0 : at;
}

void Put32(std::string* bytes, std::size_t at, u32 value) { bytes->replace(at, 4, Le32(value)); }

// Damaged units chunks: each loads what it can, logs what it could not, and never reads outside the file.
TEST_F(UnitFilesTest, DamagedUnitsChunksLoadWhatTheyCan)
{
    MakeProject();
    ASSERT_EQ(Save("good.vlx"), 0);
    const std::string good = dir.Read("good.vlx");
    const std::size_t chunk = Find(good, Le32(1) + Le32(0x20002));
    const std::size_t payload = chunk + 16;
    const std::size_t fullRecord = Find(good, Le32(2) + Le32(0x20001), Find(good, Le32(2) + Le32(0x20001)) + 1);
    const std::size_t allTypesName = Find(good, Le32(8) + "AllTypes");
    const std::size_t allTypesParent = allTypesName - 4;
    const std::size_t firstOwnType = allTypesName + 4 + 8 + 4 + 1 + 8;

    const struct {
        const char* what;
        std::function<void(std::string*)> damage;
        int units;
    } cases[] = {
        {"intact", [](std::string*) {}, 3},
        {"class count beyond the chunk", [&](std::string* b) { Put32(b, payload + 8, 0xFFFFFFFF); }, 0},
        {"unit count beyond the chunk", [&](std::string* b) { Put32(b, payload, 0x7FFFFFFF); }, 3},
        {"attribute count beyond the chunk", [&](std::string* b) { Put32(b, payload + 16 + 8, 0x00FFFFFF); }, 0},
        // The parent's descriptors come first: without them the rest of the table cannot be found.
        {"parent after its class", [&](std::string* b) { Put32(b, allTypesParent, 5); }, 0},
        {"unknown attribute type", [&](std::string* b) { Put32(b, firstOwnType, 99); }, 3},
        {"record longer than its chunk", [&](std::string* b) { Put32(b, fullRecord + 16, 0x7FFFFFFF); }, 3},
        {"unit chunk longer than the file", [&](std::string* b) { Put32(b, fullRecord + 8, 0x7FFFFFFF); }, 3},
        // A unit whose record cannot be read keeps its defaults: the chunk after it is read as the next unit's.
        {"unit chunk of another kind", [&](std::string* b) { Put32(b, fullRecord, 9); }, 3},
        {"truncated in the class table", [&](std::string* b) { b->resize(allTypesName); }, 0},
        {"truncated in a record", [&](std::string* b) { b->resize(fullRecord + 40); }, 3},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        c.damage(&bytes);
        dir.Write("bad.vlx", bytes);
        log.lines.clear();
        Load("bad.vlx");
        EXPECT_EQ(factory->Units().Count(), c.units) << c.what;
        if (std::string(c.what) != "intact") {
            EXPECT_FALSE(log.lines.empty()) << c.what;
        }
    }
}

// The chunks of a binary file after its header: (offset, size) each.
std::vector<std::pair<std::size_t, u32>> Chunks(const std::string& bytes)
{
    std::vector<std::pair<std::size_t, u32>> chunks;
    for (std::size_t at = 32; at + 16 <= bytes.size();) {
        u32 size = 0;
        std::memcpy(&size, bytes.data() + at + 8, 4);
        chunks.emplace_back(at, size);
        if (size < 16) break;
        at += size;
    }
    return chunks;
}

// Bytes that no reader of a chunk knows are left for the chunk check, which
// names the units chunk by its id and a unit chunk by its unit; every unit
// still loads.
TEST_F(UnitFilesTest, BytesLeftAtTheEndOfAChunkAreReported)
{
    MakeProject();
    ASSERT_EQ(Save("good.vlx"), 0);
    const std::string good = dir.Read("good.vlx");
    const auto chunks = Chunks(good);
    ASSERT_EQ(chunks.size(), 4u); // the units chunk, one chunk per saved unit
    const struct {
        const char* what;
        std::size_t chunk;
        const char* logged;
    } cases[] = {
        {"units chunk", 0, "Chunk invalid size. Chunk ID : 1"},
        {"unit chunk", 1, "Unit Root (class Unit) : chunk invalid size"},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        const auto [at, size] = chunks[c.chunk];
        bytes.insert(at + size, "left");
        Put32(&bytes, at + 8, size + 4);
        dir.Write("extra.vlx", bytes);
        log.lines.clear();
        ASSERT_EQ(Load("extra.vlx"), 0) << c.what;
        EXPECT_EQ(log.Count(c.logged), 1) << c.what;
        EXPECT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_EQ(factory->Units().Count(), 3) << c.what;
        EXPECT_EQ(Text(Named("Full"), "Str"), "with \"quotes\" & <tags>") << c.what;
    }
}

TEST_F(UnitFilesTest, DamagedUnitsElementsLoadWhatTheyCan)
{
    MakeProject();
    ASSERT_EQ(Save("good.xvlx"), 0);
    const std::string good = dir.Read("good.xvlx");
    const struct {
        const char* what;
        std::string from;
        std::string to;
        int units;
    } cases[] = {
        {"intact", "", "", 3},
        {"more units announced than present", "NbUnits=\"3\"", "NbUnits=\"300\"", 3},
        {"class index out of range", "cl=\"1\"", "cl=\"77\"", 2},
        {"negative counts", "NbClasses=\"3\"", "NbClasses=\"-3\"", 0},
        {"parent after its class", "Parent=\"0\"", "Parent=\"9\"", 2},
        {"newer version", "Version=\"131075\"", "Version=\"131076\"", 0},
    };
    for (const auto& c : cases) {
        std::string text = good;
        if (!c.from.empty()) {
            const std::size_t at = text.find(c.from);
            ASSERT_NE(at, std::string::npos) << c.what;
            text.replace(at, c.from.size(), c.to);
        }
        dir.Write("bad.xvlx", text);
        Load("bad.xvlx");
        EXPECT_EQ(factory->Units().Count(), c.units) << c.what;
    }
}

// Hand-edited XML: a name the reader does not know is reported once per file,
// with the file and line, in the log and on standard error, and every
// attribute after it is still read.
TEST_F(UnitFilesTest, UnknownNamesInXmlAreReportedAndTheRestRead)
{
    MakeProject();
    ASSERT_EQ(Save("good.xvlx"), 0);
    const std::string good = dir.Read("good.xvlx");
    ASSERT_EQ(Load("good.xvlx"), 0);
    const auto images = Images();
    const std::string path = Engine("edited.xvlx");
    const struct {
        const char* what;
        const char* from; // every occurrence
        const char* to;
        const char* report; // the first edit's line follows it
        const char* lost;   // the attribute of "Full" left at its default
    } cases[] = {
        {"a misspelt name in the class table", "<F UID=", "<Fz UID=",
         "Unknown attribute name Fz in the table of class AllTypes, its UID 000000000000b102 reads it as F", ""},
        {"a misspelt element of a unit", "<F v0=", "<Fq v0=", "Unknown element Fq in a unit of class AllTypes, passed over",
         "F"},
        {"a stray element before every unit's first", "<Name v=", "<Stray /><Name v=",
         "Unknown element Stray in a unit of class Unit, passed over", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = good;
        const std::size_t first = text.find(c.from);
        ASSERT_NE(first, std::string::npos);
        for (std::size_t at = first; at != std::string::npos; at = text.find(c.from, at + std::strlen(c.to)))
            text.replace(at, std::strlen(c.from), c.to);
        dir.Write("edited.xvlx", text);
        const std::string line = std::to_string(1 + std::count(good.begin(), good.begin() + first, '\n'));
        log.lines.clear();
        testing::internal::CaptureStderr();
        ASSERT_EQ(Load("edited.xvlx"), 0);
        const std::string errors = testing::internal::GetCapturedStderr();

        EXPECT_EQ(log.Count("Unknown "), 1);
        EXPECT_EQ(log.Count(std::string(c.report) + " (" + path + ", line " + line + ")"), 1);
        EXPECT_EQ(errors, std::string(c.report) + " (" + dir.File("edited.xvlx") + ", line " + line + ")\n");
        auto loaded = Images();
        ASSERT_EQ(loaded.size(), images.size());
        if (*c.lost) {
            EXPECT_EQ(Text(Named("Full"), c.lost), "0");
            Set(Named("Full"), c.lost, "2.5");
            factory->TakeUnitImage(Named("Full"), true, &loaded["Full"]);
        }
        EXPECT_EQ(loaded, images);
    }
}

// Slips that lose units, attributes or references are named with their file
// and line; what loads is what loaded before.
TEST_F(UnitFilesTest, SlipsThatLoseWhatTheyNameAreReportedWithTheirLine)
{
    MakeProject();
    ASSERT_EQ(Save("good.xvlx"), 0);
    const std::string good = dir.Read("good.xvlx");
    ASSERT_EQ(Load("good.xvlx"), 0);
    const auto images = Images();
    const std::string plainUnit = "U" + std::to_string(Named("Plain")->GetIndex());
    const std::string fullUnit = "U" + std::to_string(Named("Full")->GetIndex());
    const std::string plainClass = "<" + plainUnit + " cl=\"" + std::to_string(Named("Plain")->GetClassIndex()) + "\"";
    const struct {
        const char* what;
        std::string from; // its first occurrence
        std::string to;
        std::string at; // the line reported is the first line holding this
        std::string report;
        std::set<std::string> lost;    // units not loaded
        std::set<std::string> changed; // units whose image changes
        bool alone = false;            // the only line on standard error
    } cases[] = {
        {"a unit count one short", "NbUnits=\"3\"", "NbUnits=\"2\"", "<" + plainUnit + " ",
         "NbUnits=\"2\" counts fewer units than follow it: 1 unit element is not read, from " + plainUnit +
             " (Plain) on",
         {"Plain"},
         {"Full", "Root"}},
        {"a class index past the table", plainClass, "<" + plainUnit + " cl=\"55\"", "<" + plainUnit + " ",
         "Unit " + plainUnit + " (Plain) names class 55, which the class table does not have (it lists 3 classes): "
         "the unit is not read",
         {"Plain"},
         {"Full", "Root"}},
        {"a mistyped attribute UID", "<F UID=\"000000000000B102\"", "<F UID=\"000000000000B1FF\"", "<F UID=",
         "Attribute F in the table of class AllTypes has UID 000000000000B1FF, which the class does not have (its F "
         "has UID 000000000000B102): it is not read, in this class and those derived from it",
         {},
         {"Full"}},
        {"a mistyped class UID", "UID=\"000000000000B001\"", "UID=\"000000000000B0FF\"", "<" + fullUnit + " ",
         "Unit " + fullUnit + " (Full) is of class AllTypes, whose UID 000000000000B0FF no class of this program has "
         "(AllTypes has UID 000000000000B001): the units of this class are not read",
         {"Full"},
         {"Root"}},
        {"a mistyped attribute UID of a parent class", "<EditorFolder UID=\"00358CAA279D71F6\"",
         "<EditorFolder UID=\"00358CAA279D71F7\"", "<EditorFolder UID=",
         "Attribute EditorFolder in the table of class Unit has UID 00358CAA279D71F7, which the class does not have "
         "(its EditorFolder has UID 00358CAA279D71F6): it is not read, in this class and those derived from it",
         {},
         {"Plain"},
         true},
        {"a class row without UID", "UID=\"000000000000B001\"", "NoUID=\"000000000000B001\"", "<" + fullUnit + " ",
         "Unit " + fullUnit + " (Full) is of class AllTypes, whose row gives no UID (AllTypes has UID "
         "000000000000B001): the units of this class are not read",
         {"Full"},
         {"Root"}},
        {"a parent that does not precede its class", "Parent=\"0\"", "Parent=\"5\"", "<" + fullUnit + " ",
         "Unit " + fullUnit + " (Full) is of class AllTypes, whose row names a parent that does not precede it: the "
         "units of this class are not read",
         {"Full"},
         {"Root"}},
        {"an attribute count one short", "NbAttrs=\"16\"", "NbAttrs=\"15\"", "Name=\"AllTypes\"",
         "Class row C1 (AllTypes) has NbAttrs=\"15\" but lists 16 attributes: Texts is not read, in this class and "
         "those derived from it",
         {},
         {"Full"}},
    };
    const std::string path = Engine("edited.xvlx");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = good;
        const std::size_t first = text.find(c.from);
        ASSERT_NE(first, std::string::npos);
        text.replace(first, c.from.size(), c.to);
        dir.Write("edited.xvlx", text);
        const std::size_t at = text.find(c.at);
        ASSERT_NE(at, std::string::npos);
        const std::string line = std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n'));
        log.lines.clear();
        testing::internal::CaptureStderr();
        ASSERT_EQ(Load("edited.xvlx"), 0);
        const std::string errors = testing::internal::GetCapturedStderr();

        EXPECT_EQ(log.Count(c.report + " (" + path + ", line " + line + ")"), 1);
        EXPECT_EQ(errors.find(c.report + " (" + dir.File("edited.xvlx") + ", line " + line + ")\n"), 0u) << errors;
        if (c.alone) {
            EXPECT_EQ(errors, c.report + " (" + dir.File("edited.xvlx") + ", line " + line + ")\n");
        }
        auto loaded = Images();
        auto kept = images;
        for (const std::string& name : c.lost) {
            EXPECT_EQ(loaded.count(name), 0u) << name;
            kept.erase(name);
        }
        for (const std::string& name : c.changed) {
            EXPECT_NE(loaded[name], kept[name]) << name;
            loaded.erase(name);
            kept.erase(name);
        }
        EXPECT_EQ(loaded, kept);
    }
}

// A reference to a unit no file holds is logged each time in the log's own
// words, and named with the file and line that hold it on standard error,
// once per id and file.
TEST_F(UnitFilesTest, AReferenceToNoUnitIsReportedWithItsLine)
{
    MakeProject();
    ASSERT_EQ(Save("good.xvlx"), 0);
    std::string text = dir.Read("good.xvlx");
    const std::size_t target = text.find("<Target v=\"");
    ASSERT_NE(target, std::string::npos);
    text.replace(target, std::strlen("<Target v=\"0000000000000000"), "<Target v=\"00000000000000FF");
    dir.Write("edited.xvlx", text);
    const std::string line = std::to_string(1 + std::count(text.begin(), text.begin() + target, '\n'));
    testing::internal::CaptureStderr();
    ASSERT_EQ(Load("edited.xvlx"), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string report = "Unknown unit with id 0x00000000000000ff referenced by unit Full";
    EXPECT_EQ(log.Count(report), 1);
    EXPECT_EQ(log.Count(report + " ("), 0);
    EXPECT_EQ(errors, report + " (" + dir.File("edited.xvlx") + ", line " + line + ")\n");
    EXPECT_EQ(Text(Named("Full"), "Target"), "4294967295"); // no target
}

// The binary form holds the same count and class indexes: unit records past
// the count are named with the byte where the first starts, a unit whose
// class index the table lacks with its record's number.
TEST_F(UnitFilesTest, BinaryUnitCountsAndClassIndexesAreReported)
{
    MakeProject();
    ASSERT_EQ(Save("good.vlx"), 0);
    const std::string good = dir.Read("good.vlx");
    const std::size_t count = 32 + 16; // the header, then the units chunk's header
    ASSERT_EQ(good.substr(count, 4), Le32(3));
    // The class indexes of the three units end the units chunk.
    std::size_t chunkSize = 0;
    for (int i = 3; i >= 0; --i) chunkSize = chunkSize * 256 + static_cast<unsigned char>(good[32 + 8 + i]);
    const std::size_t chunkEnd = 32 + chunkSize;
    const std::size_t lastClass = chunkEnd - 4;
    ASSERT_LT(static_cast<unsigned char>(good[lastClass]), 3);
    const struct {
        const char* what;
        std::size_t at;
        std::string to;
        std::string report; // followed by its place
        std::string place;
    } cases[] = {
        {"a unit count one short", count, Le32(2),
         "NbUnits 2 counts fewer units than follow it: 1 unit record is not read", "byte "},
        {"a class index past the table", lastClass, Le32(55), "Units: unit 2 names class 55, not in the file",
         "unit record 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        bytes.replace(c.at, 4, c.to);
        dir.Write("edited.vlx", bytes);
        log.lines.clear();
        testing::internal::CaptureStderr();
        ASSERT_EQ(Load("edited.vlx"), 0);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find(c.report + " (" + dir.File("edited.vlx") + ", " + c.place), 0u) << errors;
        EXPECT_EQ(log.Count(c.report + " (" + Engine("edited.vlx") + ", " + c.place), 1);
        EXPECT_EQ(Images().size(), 2u);
    }
}

} // namespace

// The units a quit request leaves unread are no unit count the file got wrong.
TEST_F(UnitFilesTest, UnitElementsAQuitLeavesUnreadAreNoSlipOfTheFile)
{
    MakeProject();
    ASSERT_EQ(Save("good.xvlx"), 0);
    std::string text = dir.Read("good.xvlx");
    const std::string root = "<U" + std::to_string(Named("Root")->GetIndex()) + " cl=\"";
    const std::size_t at = text.find(root);
    ASSERT_NE(at, std::string::npos);
    text.replace(at + root.size(), text.find('"', at + root.size()) - at - root.size(), "77");
    dir.Write("quit.xvlx", text);
    log.onLine = [](const std::string& line) {
        if (line.find("names class 77") != std::string::npos) vlx::VLQuitRequest::Raise();
    };
    Load("quit.xvlx");
    log.onLine = nullptr;
    vlx::VLQuitRequest::Clear();
    EXPECT_EQ(log.Count("Units: the program is quitting"), 1);
    EXPECT_EQ(log.Count("NbUnits"), 0);
    EXPECT_EQ(factory->Units().Count(), 0);
}

// Every encoding at the ends of its range, in both forms: the images of the
// units read back are those saved, NaN, infinities, the int ends, texts with
// markup, line breaks and non-ASCII bytes, and lists as long as an XML element
// holds included.
TEST_F(UnitFilesTest, ValuesAtTheExtremesLoadBackInBothForms)
{
    const std::string text(" a\nb\r\tc \"q\" 'x' &amp; &#x41; <t> \xc3\xa9 \x7f\x01 ");
    for (const char* name : {"ends.vlx", "ends.xvlx"}) {
        factory->Release(2);
        factory->Init(2);
        DeclareClasses();
        VLUnit* full = MakeUnit(allTypes, "Full");
        VLUnit* other = MakeUnit(unitClass, "Other");
        const u32 unsignedEnds[2] = {0xFFFFFFFFu, 0x80000000u};
        std::memcpy(ValueOf(full, "U~A~B"), unsignedEnds, sizeof unsignedEnds);
        const vlx::s32 smallest = std::numeric_limits<vlx::s32>::min();
        std::memcpy(ValueOf(full, "S"), &smallest, sizeof smallest);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::memcpy(ValueOf(full, "F"), &nan, sizeof nan);
        const float floats[3] = {-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::max()};
        std::memcpy(ValueOf(full, "R~X~Y~Z"), floats, sizeof floats);
        std::memcpy(ValueOf(full, "D"), "\xFF\x00\x80\x7F\x01\xFE\x00\xFF", 8);
        *static_cast<std::string*>(ValueOf(full, "Str")) = text;
        // "v" and one attribute per element: 1,024 in all.
        std::vector<std::string> texts;
        for (int i = 0; i < 1023; ++i) texts.push_back(i % 3 ? "t" + std::to_string(i) : std::string());
        *static_cast<std::vector<std::string>*>(ValueOf(full, "Texts")) = texts;
        std::vector<vlx::VLPos2D> points;
        for (int i = 0; i < 511; ++i) points.push_back({smallest + i, std::numeric_limits<vlx::s32>::max() - i});
        *static_cast<std::vector<vlx::VLPos2D>*>(ValueOf(full, "Points")) = points;
        std::string references = std::to_string(other->GetIndex());
        for (int i = 1; i < 1023; ++i) references += "|" + std::to_string(other->GetIndex());
        Set(full, "Units", references);
        factory->TakeUnitImage(full, true, nullptr);
        const auto before = Images();
        ASSERT_EQ(Save(name), 0) << name;
        ASSERT_EQ(Load(name), 0) << name;
        EXPECT_EQ(Images(), before) << name;
        ASSERT_NE(Named("Full"), nullptr) << name;
        EXPECT_EQ(*static_cast<std::string*>(ValueOf(Named("Full"), "Str")), text) << name;
        EXPECT_EQ(static_cast<std::vector<std::string>*>(ValueOf(Named("Full"), "Texts"))->size(), 1023u) << name;
    }
}

// A list longer than an XML element holds fails the XML save, which keeps the
// file saved before, instead of writing a project no load reads; the binary
// form holds it.
TEST_F(UnitFilesTest, AListLongerThanAnXmlElementHoldsIsSavedInTheBinaryFormOnly)
{
    VLUnit* full = MakeUnit(allTypes, "Full");
    ASSERT_EQ(Save("long.xvlx"), 0);
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) texts.push_back(std::to_string(i));
    *static_cast<std::vector<std::string>*>(ValueOf(full, "Texts")) = texts;
    factory->TakeUnitImage(full, true, nullptr);
    EXPECT_EQ(Save("long.xvlx"), vlx::VL_E_WRITE);
    EXPECT_EQ(log.Count("Unable to save " + Engine("long.xvlx") + " : the element Texts of U"), 1);
    ASSERT_EQ(Save("long.vlx"), 0);

    ASSERT_EQ(Load("long.xvlx"), 0);
    ASSERT_NE(Named("Full"), nullptr);
    EXPECT_TRUE(static_cast<std::vector<std::string>*>(ValueOf(Named("Full"), "Texts"))->empty());
    ASSERT_EQ(Load("long.vlx"), 0);
    ASSERT_NE(Named("Full"), nullptr);
    EXPECT_EQ(*static_cast<std::vector<std::string>*>(ValueOf(Named("Full"), "Texts")), texts);
}
