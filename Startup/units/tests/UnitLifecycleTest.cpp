#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include "ClosedUnitNames.h"
#include "UnitsFixture.h"

namespace {

using namespace vlxtest;
using vlx::IVLUnit;
using vlx::VLUnit;
typedef std::vector<std::string> Names;

class UnitLifecycleTest : public UnitsFixture {
protected:
    // a -> b -> c and a -> d.
    void MakeTree()
    {
        a = MakeUnit(unitClass, "A");
        b = MakeUnit(unitClass, "B");
        c = MakeUnit(unitClass, "C");
        d = MakeUnit(unitClass, "D");
        b->SetParent(a->GetIndex());
        c->SetParent(b->GetIndex());
        d->SetParent(a->GetIndex());
        scripts.calls.clear();
    }
    std::vector<std::string> EventsOf(const std::string& unit)
    {
        std::vector<std::string> events;
        for (const std::string& call : scripts.calls) {
            if (call.compare(0, unit.size() + 1, unit + ":") == 0) events.push_back(call.substr(unit.size() + 1));
        }
        return events;
    }

    void CloseParentWhileAStrangerTakesAFreedChildIndex(bool onClose)
    {
        VLUnit* parent = MakeUnit(unitClass, "P");
        VLUnit* first = MakeUnit(unitClass, "C0");
        VLUnit* sibling = MakeUnit(unitClass, "C1");
        first->SetParent(onClose ? MakeUnit(unitClass, "Q")->GetIndex() : parent->GetIndex());
        sibling->SetParent(parent->GetIndex());
        if (onClose) {
            const std::string both = std::to_string(first->GetIndex()) + "|" + std::to_string(sibling->GetIndex());
            WriteDirect(parent, "Children", both);
        }
        // The table hands a freed index out again only while it holds 32
        // units or more and as many free slots: the units kept stay, those
        // dropped close after the sibling, whose slot is then the first free one.
        for (int i = 0; i < 32; ++i) ASSERT_NE(MakeUnit(), nullptr);
        std::vector<VLUnit*> dropped;
        for (int i = 0; i < 60; ++i) dropped.push_back(MakeUnit());
        const int freed = sibling->GetIndex();
        VLUnit* stranger = nullptr;
        const auto closeSiblingAndMakeUnit = [&] {
            if (stranger) return;
            sibling->ReleaseTableReference();
            for (VLUnit* other : dropped) other->ReleaseTableReference();
            stranger = MakeUnit(unitClass, "Stranger");
        };
        scripts.onCall = [&](VLUnit* unit, const std::string& event) {
            if (onClose && unit == first && event == "OnClose") closeSiblingAndMakeUnit();
        };
        ClosedUnitNames closed(factory);
        closed.onClosed = [&](const std::string& name) {
            if (!onClose && name == "C0") closeSiblingAndMakeUnit();
        };
        parent->Release();
        scripts.onCall = nullptr;
        closed.onClosed = nullptr;
        ASSERT_NE(stranger, nullptr);
        ASSERT_EQ(stranger->GetIndex(), freed);
        EXPECT_EQ(factory->GetUnitObject(freed), stranger);
        EXPECT_TRUE(stranger->IsActive());
        EXPECT_EQ(stranger->GetParent(), -1);
        EXPECT_EQ(std::count(closed.names.begin(), closed.names.end(), "Stranger"), 0);
        EXPECT_EQ(std::count(closed.names.begin(), closed.names.end(), "C1"), 1);
    }

    VLUnit* a = nullptr;
    VLUnit* b = nullptr;
    VLUnit* c = nullptr;
    VLUnit* d = nullptr;
};

// An object that answers for a unit's face without being the unit.
class UnitFaceProxy final : public vlx::IVLUnknown {
public:
    explicit UnitFaceProxy(IVLUnit* unit) : unit_(unit) {}
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface(id, out, unit_)) return 0;
        *out = nullptr;
        return 2;
    }

private:
    IVLUnit* unit_;
};

TEST_F(UnitLifecycleTest, TheUnitObjectIsFoundFromItsOwnFacesOnly)
{
    VLUnit* listed = MakeUnit();
    EXPECT_EQ(VLUnit::Of(static_cast<IVLUnit*>(listed)), listed);
    EXPECT_EQ(VLUnit::Of(static_cast<vlx::IVLUnknown*>(listed)), listed);
    UnitFaceProxy proxy(listed);
    EXPECT_EQ(VLUnit::Of(&proxy), nullptr);
    EXPECT_EQ(VLUnit::Of(static_cast<IVLUnit*>(nullptr)), nullptr);
    // A unit the factory does not list is still told apart from other objects.
    std::unique_ptr<VLUnit> loose(VLUnit::Create());
    EXPECT_EQ(VLUnit::Of(static_cast<IVLUnit*>(loose.get())), loose.get());
    EXPECT_EQ(VLUnit::Of(static_cast<vlx::IVLUnknown*>(loose.get())), loose.get());
    // Nor is a unit that bears a listed unit's index taken for that unit.
    std::unique_ptr<VLUnit> twin(VLUnit::Create());
    twin->Place(listed->GetIndex(), listed->GetClassIndex(), 0);
    EXPECT_EQ(VLUnit::Of(static_cast<IVLUnit*>(twin.get())), twin.get());
    EXPECT_EQ(VLUnit::Of(static_cast<vlx::IVLUnknown*>(twin.get())), twin.get());
}

TEST_F(UnitLifecycleTest, DisablingRunsThroughTheSubtreeDeepestFirst)
{
    MakeTree();
    ASSERT_TRUE(c->IsActive());
    a->SetEnabled(false);
    EXPECT_EQ(scripts.Of("OnDisable"), (Names{"C", "B", "D", "A"}));
    EXPECT_EQ(EventsOf("C"), (Names{"OnDisable", "OnClose"}));
    EXPECT_FALSE(c->IsActive());
    EXPECT_EQ(factory->GetActiveCount(), 0);
    scripts.calls.clear();
    a->SetEnabled(true);
    EXPECT_EQ(scripts.Of("OnEnable"), (Names{"C", "B", "D", "A"}));
    EXPECT_EQ(EventsOf("B"), (Names{"OnInit", "OnEnable"}));
    EXPECT_EQ(factory->GetActiveCount(), 4);
}

TEST_F(UnitLifecycleTest, DisabledChildStaysSilentUntilEnabledItself)
{
    MakeTree();
    c->SetEnabled(false);
    scripts.calls.clear();
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(EventsOf("C"), Names{});
    EXPECT_TRUE(b->IsActive());
    scripts.calls.clear();
    c->SetEnabled(true);
    EXPECT_EQ(scripts.calls, (Names{"C:OnInit", "C:OnEnable"}));
}

TEST_F(UnitLifecycleTest, ReleasingAnActiveUnitDisablesItBeforeClosing)
{
    VLUnit* unit = MakeUnit(unitClass, "Solo");
    scripts.calls.clear();
    unit->Release();
    EXPECT_EQ(scripts.calls, (Names{"Solo:OnDisable", "Solo:OnClose"}));
}

// Each child closes whole, its own children first, before the next child,
// and the unit itself last.
TEST_F(UnitLifecycleTest, ReleasingARootClosesEachChildWholeBeforeTheNext)
{
    MakeTree();
    ClosedUnitNames closed(factory);
    a->Release();
    EXPECT_EQ(closed.names, (Names{"C", "B", "D", "A"}));
    EXPECT_EQ(factory->Units().Count(), 0);
}

// Code run by a child's close, in the middle of its parent's close, closes
// a sibling the walk has not reached yet, then makes a unit, which takes the
// sibling's freed index: the walk passes that stranger by, and it stays open
// at the top. The code runs in the "OnClose" of a child that another unit
// started (so that its parent's switch-off passed it by), or as the child
// leaves the table.
TEST_F(UnitLifecycleTest, AParentsCloseSkipsAStrangerInAChildsFreedIndexFromOnClose)
{
    CloseParentWhileAStrangerTakesAFreedChildIndex(true);
}

TEST_F(UnitLifecycleTest, AParentsCloseSkipsAStrangerInAChildsFreedIndexFromLeavingTheTable)
{
    CloseParentWhileAStrangerTakesAFreedChildIndex(false);
}

TEST_F(UnitLifecycleTest, CloseOnDisableClosesTheUnit)
{
    VLUnit* unit = MakeUnit(unitClass, "Brief");
    const int index = unit->GetIndex();
    unit->SetFlags(unit->GetFlags() | vlx::UNIT_CLOSE_ON_DISABLE);
    unit->SetEnabled(false);
    EXPECT_FALSE(factory->IsUnitIndexValid(index));
}

TEST_F(UnitLifecycleTest, EnablingInsideOnDisableWaitsForTheDeactivationToEnd)
{
    VLUnit* unit = MakeUnit(unitClass, "Stubborn");
    unit->SetFlags(unit->GetFlags() | vlx::UNIT_CLOSE_ON_DISABLE);
    scripts.onCall = [&](VLUnit* u, const std::string& event) {
        if (u == unit && event == "OnDisable") unit->SetEnabled(true);
    };
    scripts.calls.clear();
    unit->SetEnabled(false);
    EXPECT_TRUE(factory->IsUnitIndexValid(unit->GetIndex()));
    EXPECT_TRUE(unit->IsActive());
    EXPECT_EQ(scripts.calls, (Names{"Stubborn:OnDisable", "Stubborn:OnClose", "Stubborn:OnInit", "Stubborn:OnEnable"}));
}

TEST_F(UnitLifecycleTest, ParentSetToOwnChildLeavesNoLoop)
{
    MakeTree();
    a->SetParent(b->GetIndex());
    EXPECT_EQ(a->GetParent(), b->GetIndex());
    EXPECT_EQ(b->GetParent(), -1);
    EXPECT_EQ(Text(a, "Children"), std::to_string(d->GetIndex()));
    EXPECT_EQ(Text(b, "Children"), std::to_string(c->GetIndex()) + "|" + std::to_string(a->GetIndex()));
    EXPECT_TRUE(a->IsActive());
}

// An edit that would close a loop lifts the unit below to the top: it is
// switched by nothing above it, whether the unit it left was on or off, and
// the unit that moved under it follows its switch from then on.
TEST_F(UnitLifecycleTest, AUnitLiftedToTheTopByAnEditFollowsItsOwnSwitch)
{
    const struct {
        const char* name;
        bool childrenEdit; // C.Children = {P}, else P.Parent = C
    } edits[] = {{"the top unit's Parent set to its child", false}, {"the child's Children set to its parent", true}};
    for (const auto& edit : edits) {
        for (bool topOn : {false, true}) {
            SCOPED_TRACE(std::string(edit.name) + (topOn ? ", top unit on" : ", top unit off"));
            VLUnit* top = MakeUnit(unitClass, "P");
            VLUnit* child = MakeUnit(unitClass, "C");
            child->SetParent(top->GetIndex());
            top->SetEnabled(topOn);
            ASSERT_EQ(child->IsActive(), topOn);
            if (edit.childrenEdit) {
                SetChildren(child, std::to_string(top->GetIndex()));
            } else {
                Set(top, "Parent", std::to_string(child->GetIndex()));
            }
            EXPECT_EQ(child->GetParent(), -1);
            EXPECT_EQ(top->GetParent(), child->GetIndex());
            EXPECT_TRUE(child->IsActive());
            EXPECT_EQ(Text(child, "ParentEnabled"), "true");
            EXPECT_NE(child->RootSlot(), -1);
            EXPECT_EQ(top->IsActive(), topOn);
            child->SetEnabled(false);
            EXPECT_FALSE(child->IsActive());
            EXPECT_FALSE(top->IsActive());
            child->SetEnabled(true);
            EXPECT_TRUE(child->IsActive());
            EXPECT_EQ(top->IsActive(), topOn);
            top->SetEnabled(true);
            EXPECT_TRUE(top->IsActive());
            child->Release();
        }
    }
}

// A unit put below a unit of its own subtree first lifts that unit to the
// top; below any other unit it simply goes. So whichever side is the larger
// (the chain above the new parent, the subtree below the unit), whatever
// other references name the unit, and round a loop a damaged file left.
TEST_F(UnitLifecycleTest, ANewParentIsLiftedExactlyWhenItLiesBelowTheUnit)
{
    // A chain of n new units below `top`; its last unit.
    const auto chainBelow = [&](VLUnit* top, int n) {
        for (int i = 0; i < n; ++i) {
            VLUnit* next = MakeUnit();
            next->SetParent(top->GetIndex());
            top = next;
        }
        return top;
    };
    const auto fanBelow = [&](VLUnit* top, int n) {
        VLUnit* last = nullptr;
        for (int i = 0; i < n; ++i) {
            last = MakeUnit();
            last->SetParent(top->GetIndex());
        }
        return last;
    };
    // Two units in a loop of Children lists, the first one's list also naming `extra`.
    const auto loop = [&](VLUnit* first, VLUnit* second, const std::string& extra) {
        WriteDirect(first, "Children", std::to_string(second->GetIndex()) + extra);
        WriteDirect(second, "Children", std::to_string(first->GetIndex()));
        factory->RebuildRoots();
    };
    typedef std::pair<VLUnit*, VLUnit*> Move; // the unit, its new parent
    const struct {
        const char* name;
        std::function<Move()> build;
        bool lifted;
    } rows[] = {
        {"deep below the unit", [&] { VLUnit* u = MakeUnit(); return Move(u, chainBelow(u, 40)); }, true},
        {"below the last of many children",
         [&] { VLUnit* u = MakeUnit(); return Move(u, chainBelow(fanBelow(u, 40), 1)); }, true},
        {"a long chain above the new parent",
         [&] { VLUnit* u = MakeUnit(); chainBelow(u, 1); return Move(u, chainBelow(MakeUnit(), 40)); }, false},
        {"many children below the unit",
         [&] { VLUnit* u = MakeUnit(); fanBelow(u, 40); return Move(u, chainBelow(MakeUnit(), 2)); }, false},
        {"the new parent's Layer names the unit",
         [&] {
             VLUnit* u = MakeUnit();
             chainBelow(u, 1);
             VLUnit* p = chainBelow(MakeUnit(), 1);
             Set(p, "Layer", std::to_string(u->GetIndex()));
             return Move(u, p);
         },
         false},
        {"a loop above the new parent",
         [&] {
             VLUnit* x = MakeUnit();
             VLUnit* y = MakeUnit();
             loop(x, y, "");
             VLUnit* u = MakeUnit();
             chainBelow(u, 1);
             return Move(u, y);
         },
         false},
        {"the unit in a loop above the new parent",
         [&] {
             VLUnit* u = MakeUnit();
             VLUnit* v = MakeUnit();
             VLUnit* w = MakeUnit();
             loop(v, u, "|" + std::to_string(w->GetIndex()));
             return Move(u, w);
         },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [unit, newParent] = row.build();
        const int above = newParent->GetParent();
        ASSERT_NE(above, unit->GetIndex());
        ASSERT_EQ(unit->SetParent(newParent->GetIndex()), 0);
        EXPECT_EQ(unit->GetParent(), newParent->GetIndex());
        EXPECT_EQ(newParent->GetParent(), row.lifted ? -1 : above);
        EXPECT_EQ(newParent->RootSlot() != -1, row.lifted || above == -1);
    }
}

TEST_F(UnitLifecycleTest, ParentAttributeMovesTheUnitAndRefusesMissingParents)
{
    MakeTree();
    Set(c, "Parent", std::to_string(d->GetIndex()));
    EXPECT_EQ(c->GetParent(), d->GetIndex());
    EXPECT_EQ(Text(b, "Children"), "");
    EXPECT_NE(c->SetParent(999), 0);
    EXPECT_NE(c->SetParent(c->GetIndex()), 0);
    EXPECT_EQ(c->GetParent(), d->GetIndex());
    c->SetParent(-1);
    EXPECT_EQ(Text(d, "Children"), "");
    EXPECT_NE(c->RootSlot(), -1);
}

TEST_F(UnitLifecycleTest, ChildrenEditsMoveUnitsAndDropLoopsAndRepeats)
{
    MakeTree();
    const std::string ci = std::to_string(c->GetIndex());
    const std::string ai = std::to_string(a->GetIndex());
    // c taken from b; d listed twice; d itself in its own list.
    SetChildren(d, ci + "|" + ci + "|" + std::to_string(d->GetIndex()));
    EXPECT_EQ(Text(d, "Children"), ci);
    EXPECT_EQ(Text(b, "Children"), "");
    EXPECT_EQ(c->GetParent(), d->GetIndex());
    // a listed under its own grandchild: a leaves the subtree above it.
    SetChildren(c, ai);
    EXPECT_EQ(a->GetParent(), c->GetIndex());
    EXPECT_EQ(c->GetParent(), -1);
    EXPECT_EQ(Text(d, "Children"), "");
    EXPECT_EQ(Text(a, "Children"), std::to_string(b->GetIndex()) + "|" + std::to_string(d->GetIndex()));
    for (VLUnit* u : {a, b, c, d}) {
        int steps = 0;
        for (int p = u->GetParent(); p != -1 && steps < 10; p = Unit(p)->GetParent()) ++steps;
        EXPECT_LT(steps, 10) << *u->GetName();
    }
}

TEST_F(UnitLifecycleTest, UnloadingAFileDetachesChildrenOfAnotherFile)
{
    MakeTree();
    d->SetVlxIndex(1);
    const int ci = c->GetIndex();
    factory->UnloadFileUnits(0);
    EXPECT_FALSE(factory->IsUnitIndexValid(ci));
    ASSERT_TRUE(factory->IsUnitIndexValid(d->GetIndex()));
    EXPECT_EQ(d->GetParent(), -1);
    EXPECT_TRUE(d->IsActive());
    // The main file keeps its entry, so the file after it keeps its place.
    EXPECT_EQ(d->VlxIndex(), 1);
}

TEST_F(UnitLifecycleTest, ModuleObjectReceivesTheUnitsEvents)
{
    std::vector<std::string> events;
    RecordingExternal::s_events = &events;
    vlx::SUnitClassInfos infos;
    infos.name = "Moduled";
    infos.uid = 0x7001;
    infos.parentIndex = unitClass;
    infos.createExternal = &RecordingExternal::Create;
    int cls = -1;
    factory->RegisterClass(&infos, &cls);
    VLUnit* unit = MakeUnit(cls);
    EXPECT_TRUE(unit->WantsUpdate());
    unit->Reset();
    unit->Release();
    RecordingExternal::s_events = nullptr;
    EXPECT_EQ(events, (Names{"Attach", "Enabled", "Reset", "Disabled", "Detach"}));
}

// A module object that asks its unit for an interface in the middle of its own answer.
class CuriousExternal final : public vlx::IVLExternal {
public:
    static constexpr vlx::u64 kOwnId = 0x1234;
    vlx::IVLUnknown* unit = nullptr;
    int innerResult = -1;
    int refCount = 1;
    static vlx::IVLExternal* Create() { return new CuriousExternal(); }
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        void* inner = nullptr;
        const vlx::u64 unknown = 0x9999;
        innerResult = unit->QueryInterface(&unknown, &inner);
        if (*id == kOwnId) {
            *out = this;
            return 0;
        }
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return ++refCount; }
    int Release() override
    {
        if (--refCount > 0) return refCount;
        delete this;
        return 0;
    }
    int Attach(vlx::IVLUnknown* u) override
    {
        unit = u;
        return 0;
    }
    int Detach() override { return 0; }
};

TEST_F(UnitLifecycleTest, QueriesPassToTheModuleObjectWithoutLooping)
{
    vlx::SUnitClassInfos infos;
    infos.name = "Curious";
    infos.uid = 0x7002;
    infos.parentIndex = unitClass;
    infos.createExternal = &CuriousExternal::Create;
    int cls = -1;
    factory->RegisterClass(&infos, &cls);
    VLUnit* unit = MakeUnit(cls);
    auto* external = static_cast<CuriousExternal*>(unit->GetExternal());
    void* out = nullptr;
    const vlx::u64 own = CuriousExternal::kOwnId;
    EXPECT_EQ(unit->QueryInterface(&own, &out), 0);
    EXPECT_EQ(out, external);
    EXPECT_EQ(external->innerResult, 2);
    const vlx::u64 unitId = IVLUnit::IID;
    EXPECT_EQ(unit->QueryInterface(&unitId, &out), 0);
    EXPECT_EQ(out, static_cast<IVLUnit*>(unit));
    const vlx::u64 none = 0x4242;
    EXPECT_EQ(unit->QueryInterface(&none, &out), 2);
    EXPECT_EQ(out, nullptr);
}

TEST_F(UnitLifecycleTest, KindOfFollowsTheClassChain)
{
    const int cls = DeclareClass("Leaf", 0x7003);
    const int unrelated = DeclareClass("Elsewhere", 0x7004);
    VLUnit* unit = MakeUnit(cls);
    const vlx::u64 base = VLUnit::kClassUid;
    const vlx::u64 leaf = 0x7003;
    const vlx::u64 other = 0x7004;
    EXPECT_TRUE(unit->IsKindOf(&base));
    EXPECT_TRUE(unit->IsKindOf(&leaf));
    EXPECT_FALSE(unit->IsKindOf(&other));
    EXPECT_EQ(*unit->GetClassUid(), leaf);
    (void)unrelated;
}

TEST_F(UnitLifecycleTest, ComputedAttributesAndVisibility)
{
    serialize.GetVLXEntry(0)->path = "C:\\game\\levels\\town.vlx";
    VLUnit* saved = MakeUnit();
    EXPECT_EQ(Text(saved, "Vlx"), "town");
    EXPECT_EQ(Text(MakeRunTimeUnit(), "Vlx"), "Dynamic");
    EXPECT_EQ(Text(saved, "MemAllocated").find('.'), Text(saved, "MemAllocated").size() - 3);
    EXPECT_TRUE(saved->IsVisible());
    saved->SetFlags(saved->GetFlags() | vlx::UNIT_INVISIBLE_WHEN_STOPPED);
    core.SetActivation(0);
    EXPECT_FALSE(saved->IsVisible());
    core.SetActivation(1);
    EXPECT_TRUE(saved->IsVisible());
    bool visible = false;
    EXPECT_FALSE(saved->ShouldRender(&visible));
    EXPECT_TRUE(visible);
}

TEST_F(UnitLifecycleTest, NewUnitsStartVisibleAndUpdatedAndAreAnnounced)
{
    core.hostEvents.clear();
    VLUnit* unit = MakeUnit();
    EXPECT_EQ(unit->GetFlags(), vlx::UNIT_VISIBLE | vlx::UNIT_UPDATE);
    EXPECT_EQ(unit->GetRenderList(), 2);
    EXPECT_EQ(unit->UpdateList(), 1);
    EXPECT_EQ(unit->ClassName(), "Unit");
    EXPECT_EQ(core.hostEvents.front(), vlx::VL_HOST_UNIT_ADDED);
    core.SetEditorMode(true);
    VLUnit* edited = MakeUnit();
    EXPECT_EQ(edited->GetFlags(), vlx::UNIT_VISIBLE | vlx::UNIT_UPDATE | vlx::UNIT_EDITOR_VISIBLE);
    serialize.GetVLXEntry(0)->modified = false;
    edited->SetModified();
    EXPECT_TRUE(serialize.GetVLXEntry(0)->modified);
    core.hostEvents.clear();
    edited->Release();
    EXPECT_EQ(core.hostEvents.back(), vlx::VL_HOST_UNIT_REMOVED);
}

TEST_F(UnitLifecycleTest, PathsAreRebasedWhenTheFileMovesToAnotherDirectory)
{
    core.SetEditorMode(true);
    serialize.GetVLXEntry(0)->directory = EngineDir() + "new\\";
    VLUnit* unit = MakeUnit(unitClass, "Scripted");
    WriteDirect(unit, "Script", "scripts\\a.lua");
    factory->TakeUnitImage(unit, true, nullptr);
    factory->RebaseUnitPaths(EngineDir() + "old\\", 0);
    EXPECT_EQ(Text(unit, "Script"), "..\\old\\scripts\\a.lua");
    factory->RestoreUnitFromImage(unit, false);
    EXPECT_EQ(Text(unit, "Script"), "..\\old\\scripts\\a.lua");
}

TEST_F(UnitLifecycleTest, CallScriptWithoutStateDoesNothing)
{
    VLUnit* unit = MakeUnit(unitClass, "Quiet");
    unit->SetEnabled(false);
    scripts.calls.clear();
    vlx::SScriptArg result;
    result.type = 9;
    EXPECT_EQ(unit->CallScript("Anything", 0, nullptr, &result), 0);
    EXPECT_EQ(result.type, 9);
    EXPECT_TRUE(scripts.calls.empty());
    const std::string missing = "NoSuchAttribute";
    EXPECT_EQ(unit->SetAttributeByName(&missing, "1"), 1);
}

// A module that hands no text sets the attribute from an empty one.
TEST_F(UnitLifecycleTest, SetAttributeByNameTakesNoTextAsEmpty)
{
    VLUnit* unit = MakeUnit(unitClass, "Named");
    const std::string name = "Name";
    EXPECT_EQ(unit->SetAttributeByName(&name, "Renamed"), 0);
    EXPECT_EQ(*unit->GetName(), "Renamed");
    EXPECT_EQ(unit->SetAttributeByName(&name, nullptr), 0);
    EXPECT_EQ(*unit->GetName(), "");
}

} // namespace
