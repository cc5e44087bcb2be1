#include <algorithm>
#include "UnitsFixture.h"
#include "units/VLUnitLookahead.h"
#include "vlx/IVLUnitFactoryListener.h"
#include "vlx/IVLUnitIterator.h"
#include "vlx/SFindUnit.h"

namespace {

using namespace vlxtest;
using vlx::IVLUnit;
using vlx::VLUnit;

class UnitTableTest : public UnitsFixture {
protected:
    // The root table's units, then the parent of each of `u`.
    std::vector<vlx::s32> RootsAndParents(const std::vector<VLUnit*>& u)
    {
        std::vector<vlx::s32> seen;
        for (vlx::s32 slot = factory->Roots().Head(); slot != -1; slot = factory->Roots().NextOf(slot))
            seen.push_back(factory->Roots().At(slot)->GetIndex());
        seen.push_back(-2);
        for (VLUnit* unit : u) seen.push_back(unit->GetParent());
        return seen;
    }
    // After a step that moved units among parents: no rebuild of the root
    // table ran since `rebuilds`, each of `u` has the parent given (by its
    // place in `u`, -1 for none), and a rebuild would change nothing.
    void ExpectSettledWithoutARebuild(const std::vector<VLUnit*>& u, const std::vector<int>& parents,
                                      std::size_t rebuilds)
    {
        EXPECT_EQ(factory->RootRebuildCount(), rebuilds);
        for (std::size_t i = 0; i < u.size(); ++i)
            EXPECT_EQ(u[i]->GetParent(), parents[i] == -1 ? -1 : u[parents[i]]->GetIndex()) << i;
        const std::vector<vlx::s32> kept = RootsAndParents(u);
        factory->RebuildRoots();
        EXPECT_EQ(RootsAndParents(u), kept);
    }
};

TEST_F(UnitTableTest, FirstThirtyTwoUnitsTakeIndexesInOrderAndFreedIndexesWaitForRoom)
{
    std::vector<VLUnit*> units;
    for (int i = 0; i < 5; ++i) units.push_back(MakeUnit());
    units[2]->Release();
    for (int i = 5; i < 40; ++i) units.push_back(MakeUnit());
    for (int i = 0; i < 40; ++i) {
        if (i != 2) {
            EXPECT_EQ(units[i]->GetIndex(), i);
        }
    }
    // 38 units in 40 slots: a closed index is reused only once half the slots are free.
    units[5]->Release();
    EXPECT_EQ(MakeUnit()->GetIndex(), 40);
    EXPECT_EQ(factory->Units().Count(), 39);
}

TEST_F(UnitTableTest, IterationSurvivesTheCurrentUnitClosing)
{
    VLUnit* a = MakeUnit();
    VLUnit* b = MakeUnit();
    VLUnit* c = MakeUnit();
    vlx::IVLUnitIterator* it = factory->CreateUnitIterator();
    ASSERT_EQ(it->GetIndex(), a->GetIndex());
    it->Next();
    ASSERT_EQ(it->GetIndex(), b->GetIndex());
    b->Release();
    it->Next();
    EXPECT_EQ(it->GetIndex(), c->GetIndex());
    c->Release();
    it->Next();
    EXPECT_TRUE(it->IsEnd());
    EXPECT_EQ(it->Release(), 0);
}

TEST_F(UnitTableTest, DefaultNamesTakeTheLowestFreeNumberOfTheirClass)
{
    const int sprite = DeclareClass("Sprite", 0x5001);
    EXPECT_EQ(*MakeUnit(sprite)->GetName(), "Sprite001");
    VLUnit* second = MakeUnit(sprite);
    EXPECT_EQ(*second->GetName(), "Sprite002");
    EXPECT_EQ(*MakeUnit(sprite)->GetName(), "Sprite003");
    second->Release();
    EXPECT_EQ(*MakeUnit(sprite)->GetName(), "Sprite002");
    EXPECT_EQ(*MakeUnit(sprite)->GetName(), "Sprite004");
}

// A class whose name ends in digits: a number its unit gives up by a rename
// or a close is offered again.
TEST_F(UnitTableTest, DefaultNamesOfAClassEndingInDigitsComeBack)
{
    const int foo = DeclareClass("Foo2", 0x5002);
    VLUnit* first = MakeUnit(foo);
    EXPECT_EQ(*first->GetName(), "Foo2001");
    VLUnit* second = MakeUnit(foo);
    EXPECT_EQ(*MakeUnit(foo)->GetName(), "Foo2003");
    Set(first, "Name", "Renamed");
    EXPECT_EQ(*MakeUnit(foo)->GetName(), "Foo2001");
    second->Release();
    EXPECT_EQ(*MakeUnit(foo)->GetName(), "Foo2002");
    EXPECT_EQ(*MakeUnit(foo)->GetName(), "Foo2004");
}

TEST_F(UnitTableTest, DefaultNamesGoAroundANameAlreadyTaken)
{
    const int sprite = DeclareClass("Sprite", 0x5001);
    MakeUnit(unitClass, "Sprite002");
    EXPECT_EQ(*MakeUnit(sprite)->GetName(), "Sprite001");
    EXPECT_EQ(*MakeUnit(sprite)->GetName(), "Sprite003");
}

TEST_F(UnitTableTest, FindUnitReturnsTheFirstNamedOfTheClassAndNeverAHiddenOne)
{
    const int sprite = DeclareClass("Sprite", 0x5001);
    IVLUnit* hidden = nullptr;
    factory->CreateHiddenUnit(unitClass, &hidden);
    Rename(dynamic_cast<VLUnit*>(hidden), "Bob");
    VLUnit* first = MakeUnit(unitClass, "Bob");
    VLUnit* second = MakeUnit(sprite, "Bob");
    IVLUnit* out = nullptr;
    EXPECT_EQ(factory->FindUnit("Bob", nullptr, &out), 0);
    EXPECT_EQ(out, first);
    EXPECT_EQ(factory->FindUnit("Bob", "Sprite", &out), 0);
    EXPECT_EQ(out, second);
    EXPECT_EQ(factory->FindUnit("Bob", "Camera", &out), 4);
    EXPECT_EQ(out, nullptr);
    first->Release();
    second->Release();
    EXPECT_EQ(factory->FindUnit("Bob", nullptr, &out), 4);
}

TEST_F(UnitTableTest, SearchByClassUidFindsDerivedClassesWhenAsked)
{
    const int display = DeclareClass("Display2D", 0x6001);
    const int sprite = DeclareClass("Sprite", 0x6002, display);
    const int embeddable = DeclareClass("Embeddable", 0x6003, sprite);
    const int other = DeclareClass("Other", 0x6004);
    VLUnit* d = MakeUnit(display);
    VLUnit* s = MakeUnit(sprite);
    MakeUnit(other);
    VLUnit* e = MakeUnit(embeddable);

    const struct {
        vlx::s32 mode;
        std::vector<VLUnit*> expected;
    } cases[] = {
        {vlx::FIND_BY_CLASS_UID, {d}},
        {vlx::FIND_BY_CLASS_UID | vlx::FIND_DERIVED, {d, s, e}},
    };
    for (const auto& c : cases) {
        vlx::SFindUnit search;
        search.mode = c.mode;
        search.key.classUid = 0x6001;
        std::vector<VLUnit*> found;
        IVLUnit* out = nullptr;
        for (int r = factory->FindFirstUnit(&search, &out); r == 0; r = factory->FindNextUnit(&search, &out)) {
            found.push_back(dynamic_cast<VLUnit*>(out));
        }
        factory->FindClose(&search);
        EXPECT_EQ(found, c.expected) << c.mode;
    }
    vlx::SFindUnit byName;
    byName.mode = vlx::FIND_BY_NAME;
    const std::string name = *s->GetName();
    byName.key.name = name.c_str();
    IVLUnit* out = nullptr;
    EXPECT_EQ(factory->FindFirstUnit(&byName, &out), 0);
    EXPECT_EQ(out, s);
    EXPECT_EQ(factory->FindNextUnit(&byName, &out), 4);
    factory->FindClose(&byName);
    vlx::SFindUnit noMode;
    noMode.position = nullptr;
    EXPECT_EQ(factory->FindNextUnit(&noMode, &out), 1);
}

TEST_F(UnitTableTest, BadClassIndexCreatesNothing)
{
    IVLUnit* out = reinterpret_cast<IVLUnit*>(1);
    EXPECT_EQ(factory->CreateUnit(99, &out), 0x50000);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->CreateHiddenUnit(-1, &out), 0x50000);
    EXPECT_EQ(factory->Units().Count(), 0);
    EXPECT_EQ(factory->GetUnit(12345), nullptr);
    EXPECT_FALSE(factory->IsUnitIndexValid(-1));
}

// A class whose factory makes no object (out of memory) creates nothing.
TEST_F(UnitTableTest, AClassThatMakesNoObjectCreatesNothing)
{
    vlx::SUnitClassInfos infos;
    infos.name = "Empty";
    infos.uid = 0xE0E0;
    infos.createUnit = []() -> VLUnit* { return nullptr; };
    int empty = -1;
    ASSERT_EQ(factory->RegisterClass(&infos, &empty), 0);
    IVLUnit* out = nullptr;
    EXPECT_EQ(factory->CreateUnit(empty, &out), 0x50000);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->Units().Count(), 0);
}

TEST_F(UnitTableTest, HiddenUnitsSurviveTheClosingOfRunTimeUnits)
{
    IVLUnit* hidden = nullptr;
    factory->CreateHiddenUnit(unitClass, &hidden);
    VLUnit* runTime = MakeRunTimeUnit();
    VLUnit* saved = MakeUnit();
    const int runTimeIndex = runTime->GetIndex();
    EXPECT_EQ(factory->GetRunTimeCount(), 2);
    factory->CloseRunTimeUnits();
    EXPECT_TRUE(factory->IsUnitIndexValid(hidden->GetIndex()));
    EXPECT_TRUE(factory->IsUnitIndexValid(saved->GetIndex()));
    EXPECT_FALSE(factory->IsUnitIndexValid(runTimeIndex));
    EXPECT_EQ(factory->GetRunTimeCount(), 1);
}

TEST_F(UnitTableTest, UnitListedByTwoParentsBelongsToTheFirstCreated)
{
    VLUnit* first = MakeUnit();
    VLUnit* second = MakeUnit();
    VLUnit* child = MakeUnit();
    const std::string index = std::to_string(child->GetIndex());
    // Listed directly, as a damaged file would, without the edit that moves units.
    WriteDirect(second, "Children", index);
    WriteDirect(first, "Children", index);
    factory->RebuildRoots();
    EXPECT_EQ(child->GetParent(), first->GetIndex());
    EXPECT_EQ(child->RootSlot(), -1);
    EXPECT_NE(first->RootSlot(), -1);
}

TEST_F(UnitTableTest, UnitUidsAreUniqueEvenWhenMadeTogether)
{
    std::set<vlx::u64> uids;
    for (int i = 0; i < 500; ++i) uids.insert(MakeUnit()->Uid());
    EXPECT_EQ(uids.size(), 500u);
    vlx::VLUnit* last = Unit(factory->Units().Tail());
    const vlx::u64 uid = last->Uid();
    EXPECT_EQ(factory->GetUnitFromUID(&uid), last);
}

TEST_F(UnitTableTest, SelectionMovesToTheOwnerAndClearsWhenItCloses)
{
    VLUnit* owner = MakeUnit();
    VLUnit* owned = MakeUnit();
    owned->SetOwnerIndex(owner->GetIndex());
    factory->SelectUnit(owned->GetIndex());
    EXPECT_EQ(factory->GetSelectedUnitIndex(), owner->GetIndex());
    core.hostEvents.clear();
    owner->Release();
    EXPECT_EQ(factory->GetSelectedUnitIndex(), -1);
    EXPECT_EQ(std::count(core.hostEvents.begin(), core.hostEvents.end(), vlx::VL_HOST_SELECTED_CLOSED), 1);
}

class CountingListener : public vlx::IVLUnitFactoryListener {
public:
    int closed = 0;
    int OnUnitCreated(IVLUnit*) override { return 0; }
    int OnUnitClosed(IVLUnit*) override { return ++closed; }
};

TEST_F(UnitTableTest, ListenerAddedTwiceIsToldOnce)
{
    CountingListener listener;
    CountingListener stranger;
    factory->AddListener(&listener);
    factory->AddListener(&listener);
    EXPECT_EQ(factory->RemoveListener(&stranger), 0);
    MakeUnit()->Release();
    EXPECT_EQ(listener.closed, 1);
}

TEST_F(UnitTableTest, CopyTakesTheSourceValuesButItsOwnNameAndUid)
{
    VLUnit* parent = MakeUnit(unitClass, "Parent");
    VLUnit* source = MakeUnit(unitClass, "Source");
    source->SetParent(parent->GetIndex());
    Set(source, "EditorFolder", "props");
    factory->TakeUnitImage(source, true, nullptr);
    IVLUnit* copied = factory->DuplicateUnit(static_cast<IVLUnit*>(source));
    VLUnit* copy = dynamic_cast<VLUnit*>(copied);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Text(copy, "EditorFolder"), "props");
    EXPECT_NE(*copy->GetName(), "Source");
    EXPECT_NE(copy->Uid(), source->Uid());
    EXPECT_EQ(copy->GetParent(), parent->GetIndex());
    EXPECT_EQ(Text(parent, "Children"), std::to_string(source->GetIndex()) + "|" + std::to_string(copy->GetIndex()));
}

// A copy made at run time is a run-time unit whichever file its source came
// from (scripts may close it), and a copy kept in the file is not, also when
// its source was made at run time.
TEST_F(UnitTableTest, ACopyIsARunTimeUnitExactlyWhenMadeAsOne)
{
    VLUnit* fileUnit = MakeUnit(unitClass, "FromFile");
    VLUnit* runTime = MakeRunTimeUnit();
    struct Case {
        VLUnit* source;
        bool runTime;
    } const cases[] = {{fileUnit, true}, {runTime, true}, {fileUnit, false}, {runTime, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source->IsRunTime() ? "run-time" : "file") + " source, copy" +
                     (c.runTime ? " made at run time" : " kept in the file"));
        const int before = factory->GetRunTimeCount();
        VLUnit* copy = nullptr;
        ASSERT_EQ(factory->CopyUnitInternal(c.source, &copy, c.runTime), 0);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->IsRunTime(), c.runTime);
        EXPECT_EQ(factory->GetRunTimeCount(), before + (c.runTime ? 1 : 0));
        copy->Release();
        EXPECT_EQ(factory->GetRunTimeCount(), before);
    }
}

// Roots go in the order of the unit table: a unit made after another was
// switched off and on again finds the roots put back in that order.
TEST_F(UnitTableTest, MadeUnitsLeaveTheRootsInUnitTableOrder)
{
    VLUnit* a = MakeRunTimeUnit();
    VLUnit* b = MakeRunTimeUnit();
    a->SetEnabled(false);
    a->SetEnabled(true);
    VLUnit* c = MakeRunTimeUnit();
    std::vector<VLUnit*> roots;
    for (vlx::s32 slot = factory->Roots().Head(); slot != -1; slot = factory->Roots().NextOf(slot))
        roots.push_back(factory->Roots().At(slot));
    EXPECT_EQ(roots, (std::vector<VLUnit*>{a, b, c}));
}

// Copies and new children leave the root table as a rebuild from the whole
// unit table would make it, without that rebuild, so that a script's many
// copies cost each the same; so does a unit that a Children list names,
// moved to another parent.
TEST_F(UnitTableTest, CopiesAndNewChildrenKeepTheRootsWithoutARebuild)
{
    VLUnit* holder = MakeRunTimeUnit();
    VLUnit* child = MakeRunTimeUnit();
    VLUnit* loner = MakeRunTimeUnit();
    ASSERT_EQ(child->SetParent(holder->GetIndex()), 0);
    const auto roots = [&] {
        std::vector<VLUnit*> list;
        for (vlx::s32 slot = factory->Roots().Head(); slot != -1; slot = factory->Roots().NextOf(slot))
            list.push_back(factory->Roots().At(slot));
        return list;
    };
    const std::size_t rebuilds = factory->RootRebuildCount();
    std::vector<VLUnit*> expectedRoots{holder, loner};
    std::string children = std::to_string(child->GetIndex());
    for (int i = 0; i < 20; ++i) {
        VLUnit* copy = nullptr;
        ASSERT_EQ(factory->CopyUnitInternal(loner, &copy, true), 0);
        ASSERT_NE(copy, nullptr);
        expectedRoots.push_back(copy);
        ASSERT_EQ(factory->CopyUnitInternal(child, &copy, true), 0);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetParent(), holder->GetIndex());
        children += "|" + std::to_string(copy->GetIndex());
        VLUnit* adopted = MakeRunTimeUnit();
        ASSERT_EQ(adopted->SetParent(holder->GetIndex()), 0);
        children += "|" + std::to_string(adopted->GetIndex());
    }
    EXPECT_EQ(factory->RootRebuildCount(), rebuilds);
    EXPECT_EQ(Text(holder, "Children"), children);
    EXPECT_EQ(roots(), expectedRoots);
    factory->RebuildRoots();
    EXPECT_EQ(roots(), expectedRoots);

    ASSERT_EQ(child->SetParent(loner->GetIndex()), 0);
    EXPECT_EQ(factory->RootRebuildCount(), rebuilds + 1);
    EXPECT_EQ(child->GetParent(), loner->GetIndex());
    EXPECT_EQ(roots(), expectedRoots);
}

// Children that leave their parent for the top, first to last, last to first
// or from the middle of the list, among roots before and after them, join the
// root table where a rebuild from the whole unit table would put them,
// without that rebuild, as does a child that another reference still names.
TEST_F(UnitTableTest, ChildrenLeavingTheirParentJoinTheRootsInPlaceWithoutARebuild)
{
    VLUnit* before = MakeRunTimeUnit();
    VLUnit* holder = MakeRunTimeUnit();
    std::vector<VLUnit*> children;
    for (int i = 0; i < 12; ++i) {
        children.push_back(MakeRunTimeUnit());
        ASSERT_EQ(children.back()->SetParent(holder->GetIndex()), 0);
        if (i == 5) MakeRunTimeUnit();
    }
    VLUnit* named = MakeRunTimeUnit();
    ASSERT_EQ(named->SetParent(holder->GetIndex()), 0);
    Set(before, "Layer", std::to_string(named->GetIndex()));
    MakeRunTimeUnit();
    const auto roots = [&] {
        std::vector<VLUnit*> list;
        for (vlx::s32 slot = factory->Roots().Head(); slot != -1; slot = factory->Roots().NextOf(slot))
            list.push_back(factory->Roots().At(slot));
        return list;
    };
    const auto parentless = [&] {
        std::vector<VLUnit*> list;
        for (vlx::s32 slot = factory->Units().Head(); slot != -1; slot = factory->Units().NextOf(slot))
            if (factory->Units().At(slot)->GetParent() == -1) list.push_back(factory->Units().At(slot));
        return list;
    };
    const std::size_t rebuilds = factory->RootRebuildCount();
    for (int i : {0, 1, 11, 10, 6, 4, 5, 2, 9, 3, 7, 8}) {
        SCOPED_TRACE(i);
        ASSERT_EQ(children[i]->SetParent(-1), 0);
        EXPECT_EQ(roots(), parentless());
    }
    EXPECT_EQ(factory->RootRebuildCount(), rebuilds);
    EXPECT_EQ(holder->GetChildren()->Count(), 1);

    ASSERT_EQ(named->SetParent(-1), 0);
    EXPECT_EQ(factory->RootRebuildCount(), rebuilds);
    EXPECT_EQ(roots(), parentless());
}

// Children lists written whole, which take units from the top, give them
// back, take them from another parent and put a unit below its own child,
// leave the root table and every parent as a rebuild from the whole unit
// table makes them, without that rebuild; a reference of another attribute
// to a child changes nothing of that.
TEST_F(UnitTableTest, ChildrenListsWrittenWholeChangeTheRootsWithoutARebuild)
{
    std::vector<VLUnit*> u;
    for (int i = 0; i < 10; ++i) u.push_back(MakeRunTimeUnit());
    const auto list = [&](std::initializer_list<int> members) {
        std::string text;
        for (int i : members) text += (text.empty() ? "" : "|") + std::to_string(u[i]->GetIndex());
        return text;
    };
    Set(u[9], "Layer", std::to_string(u[4]->GetIndex()));
    struct Step {
        int holder;
        std::initializer_list<int> children;
        std::vector<int> parents;
    };
    const Step steps[] = {
        {1, {2, 3, 4}, {-1, -1, 1, 1, 1, -1, -1, -1, -1, -1}},
        {1, {3, 5}, {-1, -1, -1, 1, -1, 1, -1, -1, -1, -1}},
        {6, {5, 7}, {-1, -1, -1, 1, -1, 6, -1, 6, -1, -1}},
        {5, {4, 8}, {-1, -1, -1, 1, 5, 6, -1, 6, 5, -1}},
        // Unit 6 comes below its own child 5, which leaves it for the top.
        {5, {4, 8, 6}, {-1, -1, -1, 1, 5, -1, 5, 6, 5, -1}},
        {1, {}, {-1, -1, -1, -1, 5, -1, 5, 6, 5, -1}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(list(step.children));
        const std::size_t rebuilds = factory->RootRebuildCount();
        SetChildren(u[step.holder], list(step.children));
        ExpectSettledWithoutARebuild(u, step.parents, rebuilds);
    }
}

// Parents set on units that have children, or that other references name,
// and on a unit below its own descendant, which lifts that descendant to the
// top, leave the root table and every parent as a rebuild makes them,
// without that rebuild.
TEST_F(UnitTableTest, ParentsOfNamedUnitsChangeTheRootsWithoutARebuild)
{
    std::vector<VLUnit*> u;
    for (int i = 0; i < 6; ++i) u.push_back(MakeRunTimeUnit());
    ASSERT_EQ(u[2]->SetParent(u[1]->GetIndex()), 0);
    Set(u[5], "Layer", std::to_string(u[3]->GetIndex()));
    struct Step {
        int unit;
        int parent;
        std::vector<int> parents;
    };
    const Step steps[] = {
        {1, 4, {-1, 4, 1, -1, -1, -1}},
        {3, 2, {-1, 4, 1, 2, -1, -1}},
        // Unit 4 comes below its descendant 2, which leaves for the top.
        {4, 2, {-1, 4, -1, 2, 2, -1}},
        {3, -1, {-1, 4, -1, -1, 2, -1}},
        {2, 0, {-1, 4, 0, -1, 2, -1}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.unit) + " below " + std::to_string(step.parent));
        const std::size_t rebuilds = factory->RootRebuildCount();
        ASSERT_EQ(u[step.unit]->SetParent(step.parent == -1 ? -1 : u[step.parent]->GetIndex()), 0);
        ExpectSettledWithoutARebuild(u, step.parents, rebuilds);
    }
}

// A lookahead yields the units ahead of a walk and stops for good at the
// first free slot it meets, also after the table was reset.
TEST(UnitLookaheadTest, YieldsTheUnitsAheadAndStopsWhenItsUnitLeaves)
{
    VLUnit* units[6] = {};
    char storage[6] = {};
    vlx::VLUnitTable table(vlx::VLUnitTable::REUSE);
    for (int i = 0; i < 6; ++i) {
        units[i] = reinterpret_cast<VLUnit*>(&storage[i]);
        table.Set(table.Allocate(), units[i]);
    }
    vlx::VLUnitLookahead ahead(table, table.Head(), 2);
    EXPECT_EQ(ahead.Step(), units[2]);
    EXPECT_EQ(ahead.Step(), units[3]);
    table.Remove(4);
    EXPECT_EQ(ahead.Step(), nullptr);
    EXPECT_EQ(ahead.Step(), nullptr);

    vlx::VLUnitLookahead end(table, table.Head(), 10);
    EXPECT_EQ(end.Step(), nullptr);

    vlx::VLUnitLookahead reset(table, table.Head(), 1);
    EXPECT_EQ(reset.Step(), units[1]);
    table.Reset();
    EXPECT_EQ(reset.Step(), nullptr);
}

// The table reads a slot's unit without its used marks: a freed slot, and a
// slot taken again before its unit is set, must answer none.
TEST(UnitTableSlotsTest, AFreedOrRetakenSlotAnswersNoUnit)
{
    char storage[2] = {};
    VLUnit* units[2] = {reinterpret_cast<VLUnit*>(&storage[0]), reinterpret_cast<VLUnit*>(&storage[1])};
    vlx::VLUnitTable table(vlx::VLUnitTable::REUSE);
    const vlx::s32 slot = table.Allocate();
    table.Set(slot, units[0]);
    table.Remove(slot);
    EXPECT_EQ(table.At(slot), nullptr);
    ASSERT_EQ(table.Allocate(), slot);
    EXPECT_EQ(table.At(slot), nullptr);
    table.Set(slot, units[1]);
    EXPECT_EQ(table.At(slot), units[1]);
    EXPECT_EQ(table.At(-1), nullptr);
    EXPECT_EQ(table.At(table.Size()), nullptr);
}

} // namespace
