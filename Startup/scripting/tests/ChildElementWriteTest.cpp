// A script's element writes into a Children list against writes of the whole
// list they leave: twin groups of units, one written element by element from
// a script, the other by the whole resulting list, end every step alike.
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include "UnitScriptFixture.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/VLUnitRefArray.h"

namespace {

using vlxtest::UnitScriptFixture;

// Another parent with two children, ahead of the written unit in the unit
// table, the written unit's own parent, the written unit, and units of their
// own.
enum Key { kOther, kTop, kParent, kOtherChild, kOtherChild2, kFree };
constexpr int kUnits = 10;

class ChildElementWriteTest : public UnitScriptFixture {
protected:
    void SetUp() override
    {
        UnitScriptFixture::SetUp();
        WriteFile("noted.lua", "notes = notes or ''\n"
                               "function OnEnable() notes = notes .. self.Name .. '+;' end\n"
                               "function OnDisable() notes = notes .. self.Name .. '-;' end\n");
        noted_ = DeclareClass("Noted", 0x00AE0002ull, -1, true, "noted.lua");
        ASSERT_NE(noted_, -1);
        factory->CreateAllClassSharedStates();
        children_ = factory->FindAttribute(noted_, "Children");
        L_ = NewScript();
        // The twins' units side by side in the unit table, so that their
        // roots come in the same order.
        for (int k = 0; k < kUnits; ++k) {
            for (char group : {'A', 'B'}) {
                const std::string name = group + std::to_string(k);
                vlx::VLUnit* unit = MakeUnit(name, "", noted_);
                ASSERT_NE(unit, nullptr);
                Group(group).push_back(unit);
                Index(group).push_back(unit->GetIndex());
                lua->PushUnit(L_, unit->GetIndex());
                lua_setglobal(L_, name.c_str());
            }
        }
        for (char group : {'A', 'B'}) {
            Unit(group, kParent)->SetParent(Unit(group, kTop)->GetIndex());
            Unit(group, kOtherChild)->SetParent(Unit(group, kOther)->GetIndex());
            Unit(group, kOtherChild2)->SetParent(Unit(group, kOther)->GetIndex());
        }
        factory->RebuildRoots();
    }

    std::vector<vlx::VLUnit*>& Group(char group) { return group == 'A' ? a_ : b_; }
    std::vector<int>& Index(char group) { return group == 'A' ? aIndex_ : bIndex_; }
    vlx::VLUnit* Unit(char group, int key) { return Group(group)[key]; }
    bool IsOpen(char group, int key) { return factory->GetUnitObject(Index(group)[key]) == Unit(group, key); }

    // The key of the unit of that index in the group; -1 for none, -2 for a unit of no group.
    int KeyOf(char group, int index)
    {
        if (index == -1) return -1;
        for (int k = 0; k < kUnits; ++k)
            if (Index(group)[k] == index && IsOpen(group, k)) return k;
        return -2;
    }

    std::string Notes()
    {
        lua_State* shared = nullptr;
        if (factory->GetClassData(noted_, &shared) != 0 || !shared) {
            ADD_FAILURE() << "the noting class has no shared state";
            return std::string();
        }
        return Eval(shared, "notes");
    }

    // What the write of the whole list does: the element changed in a copy
    // of the list, the copy written whole.
    void WriteWhole(int element, int target)
    {
        vlx::VLUnit* parent = Unit('B', kParent);
        vlx::VLUnitRefArray copy(*parent->GetChildren());
        if (target == -1) {
            if (element < copy.Count()) copy.RemoveAt(element);
        } else {
            while (copy.Count() <= element) copy.Add(factory->CreateUnitRef(parent->GetIndex(), &copy.attributeUid));
            copy.At(element)->SetTargetIndex(target);
        }
        factory->SetAttributeElement(parent->GetIndex(), children_, 0, &copy);
    }

    // The twins' events of the step: each group's new notes with its letter dropped.
    std::string StepNotes(std::size_t from, std::size_t to, char group)
    {
        std::string notes = Notes().substr(from, to - from);
        for (char& c : notes)
            if (c == group) c = '#';
        return notes;
    }

    // One step on both twins: the unit of key (or none, -1) written at the
    // element, by a script in A and whole in B. From a root table that needs
    // no rebuild, both rebuild it as often.
    void Step(int element, int key)
    {
        const std::size_t before = Notes().size();
        const std::size_t rebuildsBefore = factory->RootRebuildCount();
        const bool settledBefore = factory->RootsSettled();
        const std::string value = key == -1 ? "nil" : "A" + std::to_string(key);
        const std::string code = "A" + std::to_string(kParent) + ".Children[" + std::to_string(element) + "] = " + value;
        ASSERT_EQ(Run(L_, code), "");
        const std::size_t between = Notes().size();
        const std::size_t rebuildsBetween = factory->RootRebuildCount();
        const bool settledBetween = factory->RootsSettled();
        if (key != kParent) WriteWhole(element, key == -1 ? -1 : Index('B')[key]);
        SCOPED_TRACE(code);
        EXPECT_EQ(StepNotes(before, between, 'A'), StepNotes(between, Notes().size(), 'B'));
        if (settledBefore && settledBetween) {
            EXPECT_EQ(rebuildsBetween - rebuildsBefore, factory->RootRebuildCount() - rebuildsBetween);
        }
        ExpectTwins();
    }

    // The other parent's list names the written unit's child at the element
    // too, as a file may have it: the other parent, first in the unit table,
    // becomes the child's parent.
    void ListTwice(int element)
    {
        for (char group : {'A', 'B'}) {
            vlx::VLUnit* other = Unit(group, kOther);
            vlx::IVLUnitRef* ref = factory->CreateUnitRef(other->GetIndex(), &vlx::VLUnit::kChildrenUid);
            ref->SetTargetIndex(Unit(group, kParent)->Children().At(element)->GetTargetIndex());
            other->GetChildren()->Add(ref);
        }
        factory->RebuildRoots();
        const int child = Unit('A', kParent)->Children().At(element)->GetTargetIndex();
        EXPECT_EQ(factory->GetUnitObject(child)->GetParent(), Index('A')[kOther]);
        ExpectTwins();
    }

    void Close(int key)
    {
        for (char group : {'A', 'B'})
            if (IsOpen(group, key)) Unit(group, key)->ReleaseTableReference();
        ExpectTwins();
    }

    void ExpectTwins()
    {
        for (int k = 0; k < kUnits; ++k) {
            ASSERT_EQ(IsOpen('A', k), IsOpen('B', k)) << "unit " << k;
            if (!IsOpen('A', k)) continue;
            vlx::VLUnit* a = Unit('A', k);
            vlx::VLUnit* b = Unit('B', k);
            // A parent or child outside its own group is a miss, not a match.
            EXPECT_NE(KeyOf('A', a->GetParent()), -2) << "parent of " << k;
            EXPECT_EQ(KeyOf('A', a->GetParent()), KeyOf('B', b->GetParent())) << "parent of " << k;
            EXPECT_EQ(a->IsActive(), b->IsActive()) << "active state of " << k;
            const std::vector<int> children = Keys('A', a->Children());
            EXPECT_EQ(std::count(children.begin(), children.end(), -2), 0) << "children of " << k;
            EXPECT_EQ(children, Keys('B', b->Children())) << "children of " << k;
        }
        EXPECT_EQ(Roots('A'), Roots('B'));
    }

    std::vector<int> Keys(char group, const vlx::VLUnitRefArray& list)
    {
        std::vector<int> keys;
        for (int i = 0; i < list.Count(); ++i) keys.push_back(KeyOf(group, list.At(i)->GetTargetIndex()));
        return keys;
    }

    // The group's units in the order of the root table.
    std::vector<int> Roots(char group)
    {
        std::vector<int> keys;
        vlx::VLUnitTable& roots = factory->Roots();
        for (vlx::s32 slot = roots.Head(); slot != -1; slot = roots.NextOf(slot)) {
            const vlx::VLUnit* unit = roots.At(slot);
            const int key = unit ? KeyOf(group, unit->GetIndexValue()) : -2;
            if (key >= 0) keys.push_back(key);
        }
        return keys;
    }

    int noted_ = -1;
    int children_ = -1;
    lua_State* L_ = nullptr;
    std::vector<vlx::VLUnit*> a_, b_;
    std::vector<int> aIndex_, bIndex_;
};

// The cases one by one: appends and replacements by units of their own,
// the list's own child again, a unit of another parent, the parent's own
// parent, the parent itself, past the end, removals in and past the list, a
// switched off parent, a unit that has closed, and a child another list
// names first.
TEST_F(ChildElementWriteTest, EachKindOfWriteEndsAsTheWholeListsWrite)
{
    const struct {
        int element;
        int key;
    } steps[] = {
        {0, kFree},      {1, kFree + 1}, {2, kFree + 2}, {3, kFree},     {3, kOtherChild}, {5, kFree + 3},
        {1, -1},         {9, -1},        {9, kTop},      {0, kParent},   {1, kFree + 4},   {0, kFree + 1},
        {2, kOther},     {0, -1},        {0, -1},        {0, -1},        {0, -1},          {0, -1},
        {0, kFree + 2},  {1, kFree + 3},
    };
    for (const auto& s : steps) Step(s.element, s.key);
    for (char group : {'A', 'B'}) Unit(group, kParent)->SetEnabled(false);
    Step(2, kFree + 4);
    Step(0, -1);
    for (char group : {'A', 'B'}) Unit(group, kParent)->SetEnabled(true);
    Step(3, kFree);
    Close(kFree + 1);
    Step(4, kFree + 1);
    Step(1, kFree + 1);
    // A child another list names first goes back to the written list's unit
    // with any write into it.
    ASSERT_GE(Unit('A', kParent)->Children().Count(), 2);
    ListTwice(0);
    Step(3, kFree + 4);
    ListTwice(1);
    Step(0, -1);
    // The switched-off parent's children heard their events, in both twins.
    EXPECT_NE(Notes().find("A9-;"), std::string::npos) << Notes();
}

// A fixed sequence of random writes, with the parent switched off and on and
// units closing on the way.
TEST_F(ChildElementWriteTest, RandomWritesEndAsTheWholeListsWrites)
{
    std::mt19937 random(20261217);
    for (int step = 0; step < 400 && !HasFatalFailure(); ++step) {
        const int count = Unit('A', kParent)->Children().Count();
        const int kind = static_cast<int>(random() % 10);
        if (kind == 0) {
            const bool enabled = !Unit('A', kParent)->IsEnabled();
            for (char group : {'A', 'B'}) Unit(group, kParent)->SetEnabled(enabled);
            ExpectTwins();
        } else if (kind == 1 && step % 50 == 1) {
            Close(kFree + static_cast<int>(random() % (kUnits - kFree)));
        } else if (kind == 1 && count > 0) {
            ListTwice(static_cast<int>(random() % static_cast<unsigned>(count)));
        } else if (kind <= 3) {
            Step(static_cast<int>(random() % static_cast<unsigned>(count + 2)), -1);
        } else {
            const int element = kind <= 7 ? count + static_cast<int>(random() % 2)
                                          : static_cast<int>(random() % static_cast<unsigned>(count + 1));
            Step(element, static_cast<int>(random() % kUnits));
        }
    }
}

// A child's script writes into its parent's list while the parent switches
// on: the children still waiting in the switch switch within the write, as a
// write of the whole list switches them.
TEST_F(ChildElementWriteTest, AWriteDuringTheParentsSwitchSwitchesTheWaitingChildren)
{
    WriteFile("switching.lua", "VLLua.LoadLibrary('VLUnitFactory')\n"
                               "notes = notes or ''\n"
                               "function OnEnable()\n"
                               "  local F = VLUnitFactory\n"
                               "  if self.Name == 'C1' then F.GetUnit('P').Children[2] = F.GetUnit('U') end\n"
                               "  notes = notes .. self.Name .. '+;'\n"
                               "end\n");
    const int switching = DeclareClass("Switching", 0x00AE0003ull, -1, true, "switching.lua");
    factory->CreateAllClassSharedStates();
    vlx::VLUnit* parent = MakeUnit("P");
    for (const char* name : {"C1", "C2"}) MakeUnit(name, "", switching)->SetParent(parent->GetIndex());
    vlx::VLUnit* joining = MakeUnit("U");
    parent->SetEnabled(false);
    factory->RebuildRoots();
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(switching, &shared), 0);
    ASSERT_EQ(Run(shared, "notes = ''"), "");
    parent->SetEnabled(true);
    EXPECT_EQ(Eval(shared, "notes"), "C2+;C1+;");
    EXPECT_EQ(joining->GetParent(), parent->GetIndex());
    EXPECT_EQ(parent->Children().Count(), 3);
}

// An append to a long settled list links the one new reference and moves
// the new child's parent, whatever the list's length.
TEST_F(ChildElementWriteTest, AnAppendLinksAsManyReferencesForAnyLength)
{
    std::vector<vlx::u64> costs;
    for (int length : {4, 64}) {
        vlx::VLUnit* parent = Unit('A', kFree);
        for (int i = parent->Children().Count(); i < length; ++i) {
            vlx::VLUnit* child = MakeUnit("C" + std::to_string(costs.size()) + "_" + std::to_string(i));
            ASSERT_EQ(Run(L_, "A" + std::to_string(kFree) + ".Children[" + std::to_string(i) + "] = 'C" +
                                  std::to_string(costs.size()) + "_" + std::to_string(i) + "'"),
                      "");
            ASSERT_EQ(child->GetParent(), parent->GetIndex());
        }
        vlx::VLUnit* last = MakeUnit("Last" + std::to_string(length));
        factory->RebuildRoots();
        const std::size_t rebuilds = factory->RootRebuildCount();
        const vlx::u64 before = vlx::VLUnit::HierarchyRevision();
        ASSERT_EQ(Run(L_, "A" + std::to_string(kFree) + ".Children[" + std::to_string(length) + "] = 'Last" +
                              std::to_string(length) + "'"),
                  "");
        costs.push_back(vlx::VLUnit::HierarchyRevision() - before);
        EXPECT_EQ(last->GetParent(), parent->GetIndex());
        EXPECT_EQ(factory->RootRebuildCount(), rebuilds);
    }
    EXPECT_EQ(costs[0], costs[1]);
    EXPECT_LT(costs[1], 8u);
}

} // namespace
