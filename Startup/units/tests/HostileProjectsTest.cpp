// Project files a damaged or crafted project could hand the loader, generated
// field by field: hierarchies that are deep or loop, a unit with a great many
// children, class tables whose inherited attribute lists would multiply.
// Each loads what it can or is refused with its log line, in bounded stack,
// time and memory.
#include <algorithm>
#include <string>
#include <vector>
#include "ClosedUnitNames.h"
#include "GeneratedProjects.h"
#include "UnitsFixture.h"
#include "core/VLQuitRequest.h"

namespace {

using namespace vlxtest;
using vlx::s32;
using vlx::u32;
using vlx::u64;
using vlx::VLUnit;

// u0 -> u1 -> ... -> u(depth - 1)
std::vector<UnitSpec> Chain(u32 depth)
{
    std::vector<UnitSpec> units(depth);
    for (u32 i = 0; i < depth; ++i) {
        units[i].name = "u" + std::to_string(i);
        if (i + 1 < depth) units[i].children = {i + 1};
    }
    return units;
}

class HostileProjectsTest : public UnitsFixture {
protected:
    void TearDown() override
    {
        vlx::VLQuitRequest::Clear();
        UnitsFixture::TearDown();
    }
    int Load(const std::string& bytes)
    {
        factory->Release(2);
        factory->Init(2);
        log.lines.clear();
        dir.Write("hostile.vlx", bytes);
        const int opened = serialize.Open(Engine("hostile.vlx"), 0);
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
    // Whether the named unit is active; a name no unit has fails the test.
    bool Active(const std::string& name)
    {
        VLUnit* unit = Named(name);
        if (!unit) ADD_FAILURE() << "no unit named " << name;
        return unit && unit->IsActive();
    }
};

// A chain far deeper than any scene starts whole, and switches off and on
// whole from its root, in bounded stack. Its parents are found in linear
// time, and the frame's update walks it too. Releasing its root closes every
// unit of it, each one once, the leaf first and the root last.
TEST_F(HostileProjectsTest, DeepChainSwitchesAndClosesWhole)
{
    const u32 depth = 25000;
    ASSERT_EQ(Load(UnitProject(Chain(depth))), 0);
    EXPECT_EQ(factory->Units().Count(), static_cast<int>(depth));
    const std::string leaf = "u" + std::to_string(depth - 1);
    EXPECT_TRUE(Active("u0"));
    EXPECT_TRUE(Active(leaf));
    VLUnit* last = Named(leaf);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetParent(), Named("u" + std::to_string(depth - 2))->GetIndex());
    EXPECT_EQ(factory->Roots().Count(), 1);
    EXPECT_EQ(factory->Update(0.f), 0);
    Named("u0")->SetEnabled(false);
    EXPECT_FALSE(Active(leaf));
    Named("u0")->SetEnabled(true);
    EXPECT_TRUE(Active(leaf));
    EXPECT_EQ(log.Count("Unit Unit.u"), 0);

    ClosedUnitNames closed(factory);
    scripts.calls.clear();
    Named("u0")->Release();
    EXPECT_EQ(factory->Units().Count(), 0);
    std::vector<std::string> leafFirst;
    for (u32 i = depth; i-- > 0;) leafFirst.push_back("u" + std::to_string(i));
    EXPECT_EQ(closed.names, leafFirst);
    EXPECT_EQ(scripts.Of("OnClose"), leafFirst);
    EXPECT_EQ(log.Count("Unit Unit.u"), 0);
}

// A deep chain's close runs code that closes another unit: one above, whose
// close is under way, or a sibling, of the leaf or of the chain's top, that
// the close has not reached yet. The code runs in the "OnClose" of a unit
// listed below the leaf's parent but started by another root, which is still
// running when the close reaches it, or as the leaf leaves the table. A
// sibling closes whole before the call returns; every unit closes once, and
// none is left half closed.
TEST_F(HostileProjectsTest, CodeRunByADeepCloseClosesOtherUnitsOfTheHierarchy)
{
    // q lists x; r lists the chain c0 -> ... -> c(n-1) and s (with s0); the
    // leaf's parent also lists x and e (with e0), after the leaf.
    const u32 n = 2000;
    const u32 x = n + 2;
    const u32 e = n + 3;
    const u32 s = n + 5;
    std::vector<UnitSpec> units(n + 7);
    units[0] = {"q", {x}};
    units[1] = {"r", {2, s}};
    for (u32 i = 0; i < n; ++i) units[2 + i] = {"c" + std::to_string(i), {}};
    for (u32 i = 0; i + 1 < n; ++i) units[2 + i].children = {3 + i};
    units[n].children = {n + 1, x, e};
    units[x] = {"x", {}};
    units[e] = {"e", {e + 1}};
    units[e + 1] = {"e0", {}};
    units[s] = {"s", {s + 1}};
    units[s + 1] = {"s0", {}};
    std::vector<std::string> closedNames;
    for (u32 i = 1; i < units.size(); ++i) closedNames.push_back(units[i].name);
    std::sort(closedNames.begin(), closedNames.end());
    const std::string leaf = "c" + std::to_string(n - 1);
    enum class Hook { XOnClose, LeafLeavingTheTable };
    const struct {
        const char* name;
        Hook hook;
        std::string target;
        // The target's child, closed with it before the call returns; "" for a
        // target whose close is under way.
        std::string targetChild;
    } rows[] = {
        {"OnClose closes a unit above", Hook::XOnClose, "c" + std::to_string(n / 2), ""},
        {"OnClose closes the root", Hook::XOnClose, "r", ""},
        {"OnClose closes a sibling", Hook::XOnClose, "e", "e0"},
        {"OnClose closes the chain's sibling", Hook::XOnClose, "s", "s0"},
        {"leaving the table closes a unit above", Hook::LeafLeavingTheTable, "c" + std::to_string(n / 2), ""},
        {"leaving the table closes a sibling", Hook::LeafLeavingTheTable, "e", "e0"},
        {"leaving the table closes the chain's sibling", Hook::LeafLeavingTheTable, "s", "s0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(Load(UnitProject(units)), 0);
        VLUnit* root = Named("r");
        VLUnit* target = Named(row.target);
        ASSERT_TRUE(root && target && Named("x") && Named("q") && Named(leaf));
        ASSERT_EQ(Named("x")->GetParent(), Named("q")->GetIndex());
        int ran = 0;
        bool whileRootCloses = false;
        bool targetGoneAtOnce = false;
        const auto closeTarget = [&] {
            ++ran;
            whileRootCloses = root->IsClosed();
            target->ReleaseTableReference();
            targetGoneAtOnce = !Named(row.target) && !Named(row.targetChild);
        };
        scripts.onCall = [&](VLUnit* unit, const std::string& event) {
            if (row.hook == Hook::XOnClose && *unit->GetName() == "x" && event == "OnClose") closeTarget();
        };
        ClosedUnitNames closed(factory);
        closed.onClosed = [&](const std::string& name) {
            if (row.hook == Hook::LeafLeavingTheTable && name == leaf) closeTarget();
        };
        root->Release();
        scripts.onCall = nullptr;
        EXPECT_EQ(ran, 1);
        EXPECT_TRUE(whileRootCloses);
        EXPECT_TRUE(targetGoneAtOnce || row.targetChild.empty());
        std::vector<std::string> names = closed.names;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, closedNames);
        ASSERT_EQ(factory->Units().Count(), 1);
        EXPECT_TRUE(Active("q"));
        EXPECT_EQ(factory->Update(0.f), 0);
    }
}

// Children lists that loop back (r -> a -> b -> a) among many other units:
// a and b start once, and each frame's update reaches each unit once.
TEST_F(HostileProjectsTest, LoopingChildrenAreWalkedOnceAFrame)
{
    std::vector<UnitSpec> units = {{"r", {1}}, {"a", {2}}, {"b", {1}}};
    for (u32 i = 0; i < 25000; ++i) units.push_back({"free" + std::to_string(i), {}});
    ASSERT_EQ(Load(UnitProject(units)), 0);
    EXPECT_TRUE(Active("a"));
    EXPECT_TRUE(Active("b"));
    EXPECT_EQ(Named("b")->GetParent(), Named("a")->GetIndex());
    EXPECT_EQ(Named("a")->GetParent(), Named("r")->GetIndex());
    scripts.missing.clear();
    scripts.calls.clear();
    EXPECT_EQ(factory->Update(0.f), 0);
    const std::vector<std::string> updated = scripts.Of("OnUpdate");
    EXPECT_EQ(std::count(updated.begin(), updated.end(), "a"), 1);
    EXPECT_EQ(std::count(updated.begin(), updated.end(), "b"), 1);
}

// Every unit a Children list names has a parent, the first unit in table
// order that lists it, also in a loop: a loop no unit outside it lists has no
// root and none of its units starts. Frames, switches, a unit leaving the
// loop, saving and closing all end.
TEST_F(HostileProjectsTest, UnitsInALoopOfChildrenListsAllHaveParents)
{
    const struct {
        const char* name;
        std::vector<UnitSpec> units;
        std::vector<std::string> parents; // of each unit, by name; "" for none
        std::vector<std::string> roots;
    } rows[] = {
        {"two units list each other", {{"A", {1}}, {"B", {0}}}, {"B", "A"}, {}},
        {"a unit lists itself", {{"A", {0}}}, {"A"}, {}},
        {"a loop below a root", {{"r", {1}}, {"a", {2}}, {"b", {1}}}, {"", "r", "a"}, {"r"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(Load(UnitProject(row.units)), 0);
        std::vector<std::string> roots;
        for (s32 slot = factory->Roots().Head(); slot != -1; slot = factory->Roots().NextOf(slot)) {
            roots.push_back(*factory->Roots().At(slot)->GetName());
        }
        EXPECT_EQ(roots, row.roots);
        for (std::size_t i = 0; i < row.units.size(); ++i) {
            VLUnit* unit = Named(row.units[i].name);
            ASSERT_NE(unit, nullptr);
            VLUnit* parent = row.parents[i].empty() ? nullptr : Named(row.parents[i]);
            ASSERT_EQ(parent == nullptr, row.parents[i].empty());
            EXPECT_EQ(unit->GetParent(), parent ? parent->GetIndex() : -1) << row.units[i].name;
            EXPECT_EQ(unit->IsActive(), !row.roots.empty()) << row.units[i].name;
        }
        scripts.missing.clear();
        EXPECT_EQ(factory->Update(0.f), 0);
        for (const UnitSpec& spec : row.units) {
            Named(spec.name)->SetEnabled(false);
            Named(spec.name)->SetEnabled(true);
            EXPECT_EQ(Named(spec.name)->IsActive(), !row.roots.empty()) << spec.name;
        }
        // The first unit taken out of its loop is a root and starts, and what
        // it lists with it.
        VLUnit* first = Named(row.units.front().name);
        first->SetParent(-1);
        EXPECT_EQ(first->GetParent(), -1);
        EXPECT_NE(first->RootSlot(), -1);
        for (const UnitSpec& spec : row.units) EXPECT_TRUE(Named(spec.name)->IsActive()) << spec.name;
        EXPECT_EQ(factory->Update(0.f), 0);
        ASSERT_EQ(serialize.BeginSave(Engine("saved.vlx"), 0, true), 0);
        EXPECT_EQ(factory->SaveUnits(0), 0);
        EXPECT_EQ(serialize.Close(), 0);
    }
}

// A file whose references give no UID names each target by its record. After
// a record of a class nobody knows is skipped, they reach the units the same
// file without that record reaches; a reference to the skipped unit is
// dropped without a line.
TEST_F(HostileProjectsTest, ReferencesByRecordFollowTheirUnitsPastASkippedRecord)
{
    const std::string classes = BaseClass() + ClassRecord(0xDEAD0001, 0, "Gone", {}, 2);
    const std::vector<UnitSpec> without = {{"p", {1, 2}}, {"c", {}}, {"d", {2}}};
    const std::vector<UnitSpec> with = {{"p", {2, 1, 3}}, {"ghost", {}, 1}, {"c", {}}, {"d", {3}}};
    for (const auto& units : {without, with}) {
        ASSERT_EQ(Load(Project(classes, 2, units)), 0);
        SCOPED_TRACE(units.size());
        ASSERT_EQ(factory->Units().Count(), 3);
        VLUnit* p = Named("p");
        VLUnit* c = Named("c");
        VLUnit* d = Named("d");
        ASSERT_TRUE(p && c && d);
        ASSERT_EQ(p->GetChildren()->Count(), 2);
        EXPECT_EQ(p->GetChildren()->At(0)->GetTargetIndex(), c->GetIndex());
        EXPECT_EQ(p->GetChildren()->At(1)->GetTargetIndex(), d->GetIndex());
        EXPECT_EQ(c->GetParent(), p->GetIndex());
        EXPECT_EQ(d->GetParent(), p->GetIndex());
        // d lists itself, which leaves it under p.
        ASSERT_EQ(d->GetChildren()->Count(), 1);
        EXPECT_EQ(d->GetChildren()->At(0)->GetTargetIndex(), d->GetIndex());
        EXPECT_EQ(log.Count("Unknown unit"), 0);
    }
    EXPECT_EQ(log.Count("Units reindexed (Total:4 remaining:3 eliminated:1)"), 1);
}

// The renumbering after a skipped record touches only the references of the
// file being read: a unit loaded before keeps its child, whose index may be
// the number of a record of the new file.
TEST_F(HostileProjectsTest, ASkippedRecordOfAnAddedFileLeavesTheUnitsLoadedBeforeAlone)
{
    ASSERT_EQ(Load(UnitProject({{"p", {1}}, {"c", {}}})), 0);
    const std::string classes = BaseClass() + ClassRecord(0xDEAD0001, 0, "Gone", {}, 2);
    dir.Write("more.vlx", Project(classes, 2, {{"ghost", {}, 1}, {"x", {}}}));
    ASSERT_EQ(serialize.Open(Engine("more.vlx"), 1), 0);
    EXPECT_EQ(factory->LoadUnits(true, 1), 0);
    serialize.Close();
    ASSERT_NE(Named("x"), nullptr);
    VLUnit* p = Named("p");
    ASSERT_EQ(p->GetChildren()->Count(), 1);
    EXPECT_EQ(p->GetChildren()->At(0)->GetTargetIndex(), Named("c")->GetIndex());
}

// One unit listing a great many children: each gets its parent and starts.
TEST_F(HostileProjectsTest, OneUnitWithManyChildrenLoads)
{
    const u32 count = 25000;
    std::vector<UnitSpec> units(count + 1);
    units[0].name = "parent";
    for (u32 i = 1; i <= count; ++i) {
        units[0].children.push_back(i);
        units[i].name = "c" + std::to_string(i);
    }
    ASSERT_EQ(Load(UnitProject(units)), 0);
    EXPECT_EQ(Named("parent")->GetChildren()->Count(), static_cast<int>(count));
    EXPECT_TRUE(Active("c" + std::to_string(count)));
    EXPECT_EQ(Named("c" + std::to_string(count))->GetParent(), Named("parent")->GetIndex());
    EXPECT_EQ(factory->Roots().Count(), 1);
}

// A quit request that arrives while the units are read: the loader reads no
// further record and starts none of the units it has, which stand as a whole
// project until the unload.
TEST_F(HostileProjectsTest, AQuitRequestStopsTheLoaderWithAWholeProject)
{
    std::vector<UnitSpec> units(10);
    for (u32 i = 0; i < 10; ++i) units[i].name = "u" + std::to_string(i);
    std::string bytes = UnitProject(units);
    // Unit 5 names a class the file lacks: the loader logs it and goes on.
    const std::size_t classOfUnit5 = LongHeader().size() + 16 + 16 + BaseClass().size() + 4 * 5;
    bytes.replace(classOfUnit5, 4, Le32(7));
    log.onLine = [](const std::string& line) {
        if (line.rfind("Units: unit 5 names class 7", 0) == 0) vlx::VLQuitRequest::Raise();
    };
    ASSERT_EQ(Load(bytes), 0);
    log.onLine = nullptr;
    EXPECT_EQ(log.Count("Units: the program is quitting; the units from record 6 on are not read"), 1);
    EXPECT_EQ(log.Count("NbUnits"), 0); // the records not read are no slip of the file
    EXPECT_EQ(factory->Units().Count(), 5);
    EXPECT_NE(Named("u4"), nullptr);
    EXPECT_EQ(Named("u6"), nullptr);
    EXPECT_EQ(factory->Roots().Count(), 5);
    EXPECT_FALSE(Active("u0"));
    EXPECT_TRUE(scripts.Of("OnInit").empty());
    factory->Release(2);
    EXPECT_EQ(factory->Units().Count(), 0);
}

// A quit request while the project's units start: the roots after the one
// starting stay inactive.
TEST_F(HostileProjectsTest, AQuitRequestStopsStartingTheRoots)
{
    scripts.onCall = [](vlx::VLUnit*, const std::string& event) {
        if (event == "OnInit") vlx::VLQuitRequest::Raise();
    };
    ASSERT_EQ(Load(UnitProject({{"r0", {}}, {"r1", {}}, {"r2", {}}})), 0);
    EXPECT_EQ(scripts.Of("OnInit"), std::vector<std::string>{"r0"});
    EXPECT_TRUE(Active("r0"));
    EXPECT_FALSE(Active("r1"));
    EXPECT_FALSE(Active("r2"));
}

// Units that all bear one name, as a generator may write them: the first is
// found, and the unload releases them all, the name index taking a few steps
// for each unit rather than a walk over the others.
TEST_F(HostileProjectsTest, ManyUnitsOfOneNameUnloadWhole)
{
    const u32 count = 25000;
    std::vector<UnitSpec> units(count);
    for (UnitSpec& unit : units) unit.name = "same";
    const std::string project = UnitProject(units);
    const std::size_t steps = factory->NameIndex().Steps();
    ASSERT_EQ(Load(project), 0);
    ASSERT_NE(Named("same"), nullptr);
    EXPECT_EQ(Named("same")->GetIndex(), factory->Units().Head());
    factory->Release(2);
    EXPECT_EQ(factory->Units().Count(), 0);
    factory->Init(2);
    EXPECT_EQ(Named("same"), nullptr);
    EXPECT_LE(factory->NameIndex().Steps() - steps, 4 * count);
}

// Class tables in which every class repeats its parent's attributes: a long
// list inherited by many classes, and a long chain adding one attribute per
// class. Past what the file's bytes can hold they are refused before their
// copies eat the memory; a long but reasonable chain still loads.
// A value the file stores under another type than the class's is stepped
// over by its stored size: the values after it are read where they lie.
TEST_F(HostileProjectsTest, AValueOfAnotherTypeIsSteppedOver)
{
    const u64 enabledUid = 0x00183357A5F94083ull;
    const std::string classes = ClassRecord(
        kUnitClassUid, -1, "Unit", {{enabledUid, vlx::ATTRIBUTE_U32}, {kNameUid, vlx::ATTRIBUTE_STRING}}, 0);
    const std::string table = Le32(1) + Le32(0) + Le32(1) + Le32(0) + classes + Le32(0);
    const std::string values = Le32(0) + PackedText("kept");
    const std::string record =
        Chunk(2, 0x20001, Le32(static_cast<u32>(values.size())) + values + Le32(0) + Le32(0));
    ASSERT_EQ(Load(LongHeader() + Chunk(1, 0x20002, table) + record), 0);
    VLUnit* unit = Named("kept");
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->IsEnabled());
}

// A units chunk or unit record whose counts and sizes claim more than it
// holds: the class table is refused as a whole, a unit list is read as far as
// it goes, a record as far as it reads as stored, each file with one
// "Damaged vlx file" line; a unit chunk that is not read drops that unit
// alone. Nothing is read from another record's bytes.
TEST_F(HostileProjectsTest, DamagedUnitsPartsAreReadAsFarAsTheyHold)
{
    auto table = [](u32 nbUnits, const std::string& classes, u32 nbClasses, const std::string& list) {
        return Le32(nbUnits) + Le32(0) + Le32(nbClasses) + Le32(0) + classes + list;
    };
    auto record = [](const std::string& values, u32 count) {
        return Chunk(2, 0x20001, Le32(count) + values + Le32(0) + Le32(0));
    };
    auto unit = [&](const std::string& name) {
        const std::string values = PackedText(name) + PackedRefs({});
        return record(values, static_cast<u32>(values.size()));
    };
    const std::string units = unit("u0") + unit("u1") + unit("u2");
    const std::string list = Le32(0) + Le32(0) + Le32(0);
    // Version 0x10003: descriptors are UIDs alone (here Enabled and Name),
    // values are blocks that start with their byte count.
    const std::string oldClass = Le64(kUnitClassUid) + Le32(2) + vlxtest::Text("Unit") + vlxtest::Text("") +
                                 std::string(1, '\1') + Le64(0x00183357A5F94083ull) + Le64(kNameUid);
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
        std::vector<std::string> names; // in table order
        int damaged;                    // "Damaged vlx file" lines
    };
    const Case cases[] = {
        {"a chunk that ends inside its counts", LongHeader() + Chunk(1, 0x20002, Le32(3) + Le32(0)) + units, true, {},
         1},
        {"a class whose attribute count runs past the chunk, then one derived from it",
         LongHeader() +
             Chunk(1, 0x20002,
                   table(3,
                         BaseClass() + ClassRecord(0xC1, 0, "Long", {}, 5000) +
                             ClassRecord(0xC2, 1, "Derived", {}, 5000),
                         3, list)) +
             units,
         true, {}, 1},
        {"a class holding fewer attributes than its parent",
         LongHeader() + Chunk(1, 0x20002, table(3, BaseClass() + ClassRecord(0xC1, 0, "Short", {}, 0), 2, list)) +
             units,
         true, {}, 1},
        {"a class count far past the table",
         LongHeader() + Chunk(1, 0x20002, table(3, BaseClass(), 0xFFFFFFFFu, list)) + units, true, {}, 1},
        {"a unit count far past the list",
         LongHeader() + Chunk(1, 0x20002, table(0xFFFFFFF0u, BaseClass(), 1, list)) + units, false,
         {"u0", "u1", "u2"}, 1},
        {"a unit chunk of a newer version",
         LongHeader() + Chunk(1, 0x20002, table(3, BaseClass(), 1, list)) + unit("u0") +
             Chunk(2, 0x20002, Le32(0)) + unit("u2"),
         false, {"u0", "", "u2"}, 0},
        {"a record whose byte count runs past its chunk",
         LongHeader() + Chunk(1, 0x20002, table(2, BaseClass(), 1, Le32(0) + Le32(0))) + unit("u0") +
             record(PackedText("u1") + PackedRefs({}), 100),
         false, {"u0", ""}, 1},
        {"values that run past their record",
         LongHeader() + Chunk(1, 0x20002, table(1, BaseClass(), 1, Le32(0))) + record(Le32(100), 4), false, {""}, 1},
        {"an old record whose value has another size",
         LongHeader() + Chunk(1, 0x10003, Le32(1) + Le32(0) + Le32(1) + Le32(0) + oldClass + Le32(0)) +
             Chunk(2, 0x10003, Le32(8) + Le32(4) + "evil" + Le32(4) + "kept"),
         false, {""}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.bytes) != 0, c.refused);
        std::vector<std::string> names;
        for (s32 slot = factory->Units().Head(); slot != -1; slot = factory->Units().NextOf(slot))
            names.push_back(*Unit(slot)->GetName());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(log.Count("Damaged vlx file " + Engine("hostile.vlx") + ": "), c.damaged);
    }
}

TEST_F(HostileProjectsTest, ClassTablesThatMultiplyTheirAttributesAreRefused)
{
    auto Classes = [](u32 count, bool wide, u32* classCount) {
        std::string classes = BaseClass();
        u32 inherited = 2;
        std::vector<AttributeSpec> first;
        for (u32 a = 0; a < (wide ? 20000 : 1); ++a) first.push_back({0xA0000000ull + a, vlx::ATTRIBUTE_U32});
        classes += ClassRecord(0xC0000000ull, 0, "C0", first, inherited);
        inherited += static_cast<u32>(first.size());
        for (u32 i = 1; i < count; ++i) {
            // Wide: every class inherits the first; chain: each the one before, adding one.
            const std::vector<AttributeSpec> own = wide ? std::vector<AttributeSpec>{} : std::vector<AttributeSpec>{{0xB0000000ull + i, vlx::ATTRIBUTE_U32}};
            classes += ClassRecord(0xC0000000ull + i, wide ? 1 : static_cast<s32>(i), "C" + std::to_string(i), own, inherited);
            if (!wide) ++inherited;
        }
        *classCount = count + 1;
        return classes;
    };
    struct Case {
        const char* what;
        u32 classes;
        bool wide;
        bool refused;
    };
    const Case cases[] = {
        {"a long list inherited by many classes", 2000, true, true},
        {"a long chain adding one attribute each", 5000, false, true},
        {"a reasonable chain", 300, false, false},
    };
    for (const Case& c : cases) {
        u32 count = 0;
        const std::string classes = Classes(c.classes, c.wide, &count);
        const int result = Load(Project(classes, count, {{"kept", {}}}));
        EXPECT_EQ(result != 0, c.refused) << c.what;
        EXPECT_EQ(log.Count("Units: the classes declare more attributes than the file can hold"), c.refused ? 1 : 0)
            << c.what;
        EXPECT_EQ(Named("kept") != nullptr, !c.refused) << c.what;
    }
}

} // namespace
