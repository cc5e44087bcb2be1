#include <algorithm>
#include "UnitsFixture.h"
#include "units/VLUnitRef.h"

namespace {

using namespace vlxtest;
using vlx::IVLUnitRef;
using vlx::VLUnit;
using vlx::VLUnitRefArray;

class UnitRefTest : public UnitsFixture {
protected:
    IVLUnitRef* NewRef(int owner = -1)
    {
        const vlx::u64 uid = 0x77;
        return factory->CreateUnitRef(owner, &uid);
    }
    std::vector<int> Positions(VLUnitRefArray& array)
    {
        std::vector<int> targets;
        for (IVLUnitRef* ref : array.refs) targets.push_back(ref->GetTargetIndex());
        return targets;
    }
};

TEST_F(UnitRefTest, TargetKnowsItsReferencesAndReleasingOneUnlinksIt)
{
    VLUnit* target = MakeUnit();
    IVLUnitRef* ref = NewRef();
    ref->SetTargetIndex(target->GetIndex());
    EXPECT_EQ(*ref->GetTargetUid(), target->Uid());
    ref->Release();
    // Closing the target now must not reach the freed reference.
    target->Release();
}

TEST_F(UnitRefTest, SettingTheSameTargetChangesNothingForAPendingReference)
{
    VLUnit* target = MakeUnit();
    auto* ref = static_cast<vlx::VLUnitRef*>(NewRef());
    ref->SetPending(target->GetIndex(), target->Uid());
    ref->SetTargetIndex(target->GetIndex());
    EXPECT_FALSE(ref->IsLinked());
    ref->LinkTarget();
    EXPECT_TRUE(ref->IsLinked());
    factory->ResolveReferences();
    ref->Release();
}

TEST_F(UnitRefTest, ElementSetToNoneLeavesItsArrayAndTheOthersMoveDown)
{
    VLUnitRefArray array;
    for (int i = 0; i < 3; ++i) {
        IVLUnitRef* ref = NewRef();
        ref->SetTargetIndex(MakeUnit()->GetIndex());
        array.Add(ref);
    }
    const std::vector<int> before = Positions(array);
    array.At(0)->SetTargetIndex(-1);
    EXPECT_EQ(Positions(array), (std::vector<int>{before[1], before[2]}));
    // Each element knows its new position: cutting the new first one removes it.
    array.At(0)->SetTargetIndex(-1);
    EXPECT_EQ(Positions(array), (std::vector<int>{before[2]}));
}

// An element that counts the positions it is given, and leaves its array
// from the position it was given last, as a reference whose target closed.
class CountedElement : public IVLUnitRef {
public:
    explicit CountedElement(int id) : id_(id) {}
    int QueryInterface(const vlx::u64*, void** out) override
    {
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return 2; }
    int Release() override { return 1; }
    int GetTargetIndex() override { return id_; }
    int SetTargetIndex(int) override { return 0; }
    const vlx::u64* GetTargetUid() override { return &uid_; }
    IVLUnitRef* Clone() override { return nullptr; }
    int SetArray(VLUnitRefArray* array, int position) override
    {
        array_ = array;
        position_ = position;
        ++numbered;
        return 0;
    }
    int SetOwner(vlx::IVLUnit*, const vlx::u64*) override { return 0; }
    vlx::IVLUnit* GetOwner() override { return nullptr; }
    const vlx::u64* GetAttributeUid() override { return &uid_; }
    int SetPending(int, vlx::u64) override { return 0; }
    void Leave() { array_->Remove(this, position_); }
    bool InArray() const { return array_ != nullptr; }

    int numbered = 0;

private:
    int id_;
    int position_ = 0;
    VLUnitRefArray* array_ = nullptr;
    vlx::u64 uid_ = 0;
};

// Elements leaving a long array one by one, in any order, each take out
// themselves and leave the others in order, without the others being
// numbered again: each element is given a position when it joins and none
// when it leaves, however many left before it.
TEST_F(UnitRefTest, ElementsLeaveALongArrayInAnyOrderWithoutRenumberingTheOthers)
{
    constexpr int kCount = 600;
    struct Order {
        const char* name;
        std::vector<int> leaving;
    };
    std::vector<Order> orders = {{"first to last", {}}, {"last to first", {}}, {"from the middle out", {}},
                                 {"every other, then the rest", {}}};
    for (int i = 0; i < kCount; ++i) {
        orders[0].leaving.push_back(i);
        orders[1].leaving.push_back(kCount - 1 - i);
        orders[2].leaving.push_back(kCount / 2 + (i % 2 ? -(i + 1) / 2 : i / 2));
        orders[3].leaving.push_back(i < kCount / 2 ? 2 * i : 2 * (i - kCount / 2) + 1);
    }
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        std::vector<CountedElement> elements;
        elements.reserve(kCount);
        for (int i = 0; i < kCount; ++i) elements.emplace_back(i);
        VLUnitRefArray array;
        for (CountedElement& element : elements) array.Add(&element);
        std::vector<int> left(kCount);
        for (int i = 0; i < kCount; ++i) left[i] = i;
        for (int id : order.leaving) {
            elements[id].Leave();
            ASSERT_FALSE(elements[id].InArray());
            left.erase(std::find(left.begin(), left.end(), id));
            ASSERT_EQ(Positions(array), left);
        }
        for (const CountedElement& element : elements) EXPECT_EQ(element.numbered, 2);
    }
}

// An array used as a queue: elements join at the back while the oldest
// leave from the front, and the room the leavers freed is used again.
TEST_F(UnitRefTest, ElementsJoiningWhileTheOldestLeaveKeepTheirOrder)
{
    constexpr int kCount = 300;
    std::vector<CountedElement> elements;
    elements.reserve(kCount);
    for (int i = 0; i < kCount; ++i) elements.emplace_back(i);
    VLUnitRefArray array;
    std::vector<int> left;
    int oldest = 0;
    for (int i = 0; i < kCount; ++i) {
        array.Add(&elements[i]);
        left.push_back(i);
        // Two join for each one that leaves, so the queue grows as it turns over.
        if (i % 2 == 1) {
            elements[oldest].Leave();
            ASSERT_FALSE(elements[oldest].InArray());
            left.erase(left.begin());
            ++oldest;
        }
        ASSERT_EQ(Positions(array), left);
    }
    while (oldest < kCount) {
        elements[oldest++].Leave();
        left.erase(left.begin());
        ASSERT_EQ(Positions(array), left);
    }
    array.Add(&elements[0]);
    EXPECT_EQ(Positions(array), std::vector<int>{0});
    elements[0].Leave();
}

TEST_F(UnitRefTest, ClosingATargetCutsArrayElementsAndClearsSingleReferences)
{
    std::vector<std::string> events;
    RecordingExternal::s_events = &events;
    vlx::SUnitClassInfos infos;
    infos.name = "Watched";
    infos.uid = 0x8001;
    infos.parentIndex = unitClass;
    infos.createExternal = &RecordingExternal::Create;
    int cls = -1;
    factory->RegisterClass(&infos, &cls);

    VLUnit* parent = MakeUnit();
    VLUnit* first = MakeUnit();
    VLUnit* middle = MakeUnit(cls);
    VLUnit* last = MakeUnit();
    SetChildren(parent, std::to_string(first->GetIndex()) + "|" + std::to_string(middle->GetIndex()) + "|" +
                            std::to_string(last->GetIndex()));
    ASSERT_EQ(middle->GetParent(), parent->GetIndex());
    IVLUnitRef* loose = NewRef();
    loose->SetTargetIndex(middle->GetIndex());
    VLUnit* holder = MakeUnit();
    Set(holder, "Layer", std::to_string(middle->GetIndex()));
    events.clear();
    middle->Release();

    VLUnitRefArray& children = *parent->GetChildren();
    EXPECT_EQ(Positions(children), (std::vector<int>{first->GetIndex(), last->GetIndex()}));
    children.At(1)->SetTargetIndex(-1);
    EXPECT_EQ(Positions(children), (std::vector<int>{first->GetIndex()}));
    EXPECT_EQ(Text(holder, "Layer"), "4294967295");
    EXPECT_EQ(loose->GetTargetIndex(), -1);
    EXPECT_EQ(*loose->GetTargetUid(), 0u);
    // Cut notifications for the owned references (Children element and Layer), not the loose one.
    EXPECT_EQ(std::count(events.begin(), events.end(), "ReferenceCut"), 2);
    loose->Release();
    RecordingExternal::s_events = nullptr;
}

TEST_F(UnitRefTest, CopiedArraysAndClonesAreRegisteredWithTheSameTargets)
{
    VLUnit* owner = MakeUnit();
    VLUnit* target = MakeUnit();
    VLUnitRefArray array;
    array.Bind(owner, 0x55);
    IVLUnitRef* ref = NewRef(owner->GetIndex());
    ref->SetTargetIndex(target->GetIndex());
    array.Add(ref);
    VLUnitRefArray copy;
    copy = array;
    EXPECT_EQ(copy.owner, array.owner);
    EXPECT_EQ(copy.attributeUid, 0x55u);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_NE(copy.At(0), array.At(0));
    IVLUnitRef* empty = NewRef()->Clone();
    EXPECT_EQ(empty->GetTargetIndex(), -1);
    target->Release();
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(array.Count(), 0);
    empty->Release();
}

TEST_F(UnitRefTest, ReferenceOutlivingItsOwnerForgetsIt)
{
    VLUnit* owner = MakeUnit();
    VLUnit* target = MakeUnit();
    Set(owner, "Layer", std::to_string(target->GetIndex()));
    const vlx::u64 layerUid = VLUnit::kLayerUid;
    IVLUnitRef* kept = factory->CreateUnitRef(owner->GetIndex(), &layerUid);
    kept->SetTargetIndex(target->GetIndex());
    ASSERT_EQ(kept->GetOwner(), static_cast<vlx::IVLUnit*>(owner));
    owner->Release();
    EXPECT_EQ(kept->GetOwner(), nullptr);
    // The target closing now cuts the reference without reaching the closed owner.
    target->Release();
    EXPECT_EQ(kept->GetTargetIndex(), -1);
    IVLUnitRef* copy = kept->Clone();
    EXPECT_EQ(copy->GetOwner(), nullptr);
    copy->Release();
    kept->Release();
}

TEST_F(UnitRefTest, LinkerFaceAnswersTheReference)
{
    auto* ref = static_cast<vlx::VLUnitRef*>(NewRef());
    vlx::IVLLinker* linker = ref;
    void* out = nullptr;
    const vlx::u64 id = IVLUnitRef::IID;
    EXPECT_EQ(linker->QueryInterface(&id, &out), 0);
    EXPECT_EQ(out, static_cast<IVLUnitRef*>(ref));
    const vlx::u64 other = 5;
    EXPECT_EQ(linker->QueryInterface(&other, &out), 2);
    EXPECT_EQ(out, nullptr);
    ref->Release();
}

TEST_F(UnitRefTest, PendingReferencesSurviveTheirArrayDroppingThem)
{
    VLUnit* owner = MakeUnit();
    VLUnitRefArray& children = *owner->GetChildren();
    IVLUnitRef* ref = NewRef(owner->GetIndex());
    ref->SetPending(-1, 0xDEAD);
    children.Add(ref);
    children.Clear();
    factory->ResolveReferences();
    EXPECT_EQ(log.Count("Unknown unit with id 0x000000000000dead"), 1);
}

// A reference queued twice is resolved at its first entry: the second finds
// it settled, whether its target was found or not.
TEST_F(UnitRefTest, AReferenceQueuedTwiceIsResolvedOnce)
{
    VLUnit* owner = MakeUnit(unitClass, "Holder");
    VLUnit* target = MakeUnit();
    IVLUnitRef* found = NewRef(owner->GetIndex());
    IVLUnitRef* lost = NewRef(owner->GetIndex());
    for (int i = 0; i < 2; ++i) {
        found->SetPending(-1, target->Uid());
        lost->SetPending(-1, 0xDEAD);
    }
    factory->ResolveReferences();
    EXPECT_EQ(found->GetTargetIndex(), target->GetIndex());
    EXPECT_EQ(log.Count("Unknown unit with id 0x"), 1);
    EXPECT_EQ(log.Count("Unknown unit with id 0x000000000000dead referenced by unit Holder"), 1);
    found->Release();
    lost->Release();
}

// Of the units that bear one UID, a reference sought by it goes to the first
// in the table's chain that is still open, whatever order they took the UID
// in, and whether they took it before the reference was queued or after.
TEST_F(UnitRefTest, AUidBorneTwiceLeadsToTheFirstOpenBearerInChainOrder)
{
    struct Case {
        const char* what;
        std::vector<int> takers; // of units 0, 1, 2, made in this order
        int closed;              // -1: none
        int target;
    };
    const Case cases[] = {
        {"taken in chain order", {0, 1, 2}, -1, 0},
        {"taken last to first", {2, 1, 0}, -1, 0},
        {"the first taking it last", {1, 2, 0}, -1, 0},
        {"the first closed", {2, 0, 1}, 0, 1},
        {"a middle one closed", {1, 0, 2}, 1, 0},
        {"borne by the last alone", {2}, -1, 2},
    };
    const vlx::u64 shared = 0x5A5A00000001ull;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VLUnit* holder = MakeUnit(unitClass, "Holder");
        IVLUnitRef* ref = NewRef(holder->GetIndex());
        ref->SetPending(-1, shared);
        std::vector<VLUnit*> units;
        for (int i = 0; i < 3; ++i) units.push_back(MakeUnit());
        for (int taker : c.takers) factory->ChangeUnitUid(units[taker], shared);
        std::vector<int> indexes;
        for (VLUnit* unit : units) indexes.push_back(unit->GetIndex());
        if (c.closed != -1) units[c.closed]->Release();
        factory->ResolveReferences();
        EXPECT_EQ(ref->GetTargetIndex(), indexes[c.target]);
        ASSERT_NE(factory->GetUnitFromUID(&shared), nullptr);
        EXPECT_EQ(factory->GetUnitFromUID(&shared)->GetIndex(), indexes[c.target]);
        EXPECT_EQ(log.Count("Unknown unit"), 0);
        ref->Release();
        for (int i = 0; i < 3; ++i) {
            if (i != c.closed) units[i]->Release();
        }
        holder->Release();
    }
}

// References that seek one UID borne by many units walk those units once
// between them, not once each.
TEST_F(UnitRefTest, ReferencesSeekingOneUidWalkItsBearersOnce)
{
    const int count = 200;
    const vlx::u64 shared = 0x5A5A00000002ull;
    std::vector<VLUnit*> bearers;
    for (int i = 0; i < count; ++i) {
        bearers.push_back(MakeUnit());
        factory->ChangeUnitUid(bearers.back(), shared);
    }
    std::vector<IVLUnitRef*> refs;
    for (int i = 0; i < count; ++i) {
        refs.push_back(NewRef());
        refs.back()->SetPending(-1, shared);
    }
    factory->UidIndex().Settle();
    const std::size_t steps = factory->UidIndex().Steps();
    factory->ResolveReferences();
    EXPECT_LE(factory->UidIndex().Steps() - steps, std::size_t(2 * count));
    for (IVLUnitRef* ref : refs) {
        EXPECT_EQ(ref->GetTargetIndex(), bearers[0]->GetIndex());
        ref->Release();
    }
}

} // namespace
