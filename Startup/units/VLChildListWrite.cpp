#include "VLChildListWrite.h"
#include "VLMemoryOwnerScope.h"
#include "VLUnit.h"
#include "VLUnitFactory.h"
#include "VLUnitRef.h"
#include "vlx/VLUnitRefArray.h"

namespace vlx {

// The whole list's write drops what is missing or listed twice, takes units
// from other lists, switches every child, lifts the parent out of a loop and
// adjusts the root table for every unit it names. A settled list and chain
// leave only the written element's unit to move; a unit that would switch
// runs scripts, which only the whole write may run. The parent's own place
// in the root table is already what the write would leave.
bool VLChildListWrite::TryWrite(VLUnit* parent, int element, int target)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (!factory || factory->hierarchyGuard || !factory->RootsSettled() || parent->IsClosing() || parent->As2D() ||
        (parent->GetParent() == -1) != (parent->RootSlot() != -1))
        return false;
    VLUnitRefArray& children = *parent->GetChildren();
    const bool past = element >= children.Count();
    if (target == -1) {
        if (past) return Settled(*factory, parent);
        VLUnit* child = factory->GetUnitObject(children.At(element)->GetTargetIndex());
        if (!child || !child->KeepsActiveStateUnder(true) || !Settled(*factory, parent)) return false;
        Remove(*factory, parent, element, child);
        return true;
    }
    VLUnit* child = factory->GetUnitObject(target);
    VLUnit* lister = nullptr;
    VLUnit* former = past ? nullptr : factory->GetUnitObject(children.At(element)->GetTargetIndex());
    if (!child || child == parent || child->IsClosing() || child->GetParent() != -1 ||
        child->CountListingParents(&lister) != 0 || !child->KeepsActiveStateUnder(parent->IsActive()) ||
        (!past && (!former || !former->KeepsActiveStateUnder(true))) || !Settled(*factory, parent) ||
        IsAbove(*factory, child, parent))
        return false;
    if (!past) {
        Replace(*factory, parent, element, child, former);
        return true;
    }
    return Append(*factory, parent, child);
}

bool VLChildListWrite::Settled(VLUnitFactory& factory, VLUnit* parent)
{
    const u64 revision = VLUnit::HierarchyRevision();
    if (parent->ChildrenSettledAt(revision)) return true;
    if (!ChainSettled(factory, parent) || !ListSettled(factory, parent)) return false;
    parent->NoteChildrenSettled(revision);
    return true;
}

bool VLChildListWrite::ListSettled(VLUnitFactory& factory, VLUnit* parent)
{
    const VLUnitRefArray& children = *parent->GetChildren();
    const bool active = parent->IsActive();
    for (int i = 0; i < children.Count(); ++i) {
        children.PrefetchAfter(i);
        auto* ref = dynamic_cast<VLUnitRef*>(children.At(i));
        VLUnit* child = ref && ref->IsLinked() ? factory.GetUnitObject(ref->GetTargetIndex()) : nullptr;
        VLUnit* lister = nullptr;
        if (!child || child == parent || child->IsClosing() || child->GetParent() != parent->GetIndex() ||
            child->RootSlot() != -1 || ref->ListingParent() != parent || child->CountListingParents(&lister) != 1 ||
            !child->HasParentActive(active) || !child->KeepsActiveStateUnder(active))
            return false;
    }
    return true;
}

// A unit named by one list at most, and by its parent's when it has one, is
// reached by a list only from its parent: a list below the parent that named
// the parent would lead up the chain back to the parent itself. A unit that
// no list names can then only lie above the parent as the chain's top.
bool VLChildListWrite::ChainSettled(VLUnitFactory& factory, VLUnit* parent)
{
    const int limit = factory.Units().Count();
    VLUnit* unit = parent;
    for (int steps = 0; unit; ++steps) {
        if (steps > limit) return false;
        VLUnit* lister = nullptr;
        const int listers = unit->CountListingParents(&lister);
        VLUnit* above = factory.GetUnitObject(unit->GetParent());
        if (listers > 1 || lister != above || (!above && unit->GetParent() != -1)) return false;
        unit = above;
    }
    return true;
}

// Up a settled chain, which ends.
bool VLChildListWrite::IsAbove(VLUnitFactory& factory, const VLUnit* unit, VLUnit* below)
{
    for (VLUnit* at = factory.GetUnitObject(below->GetParent()); at; at = factory.GetUnitObject(at->GetParent())) {
        if (at == unit) return true;
    }
    return false;
}

// The unit the new element names is the only unit the root table may have
// to move; the list and the chain stay settled.
bool VLChildListWrite::Append(VLUnitFactory& factory, VLUnit* parent, VLUnit* child)
{
    VLMemoryOwnerScope owner(parent->GetIndex());
    IVLUnitRef* ref = factory.CreateUnitRef(parent->GetIndex(), &VLUnit::kChildrenUid);
    if (!ref) return false;
    factory.hierarchyGuard = true;
    child->ParentRef()->SetTargetIndex(parent->GetIndex());
    ref->SetTargetIndex(child->GetIndex());
    parent->GetChildren()->Add(ref);
    child->SetParentActive(parent->IsActive());
    child->UpdateActive();
    factory.RebuildRootsAfterListing({child});
    factory.hierarchyGuard = false;
    parent->NoteChildrenSettled(VLUnit::HierarchyRevision());
    return true;
}

// The former child leaves after the new one has come, as it leaves the whole
// list's write.
void VLChildListWrite::Replace(VLUnitFactory& factory, VLUnit* parent, int element, VLUnit* child, VLUnit* former)
{
    VLMemoryOwnerScope owner(parent->GetIndex());
    factory.hierarchyGuard = true;
    child->ParentRef()->SetTargetIndex(parent->GetIndex());
    former->ParentRef()->SetTargetIndex(-1);
    parent->GetChildren()->At(element)->SetTargetIndex(child->GetIndex());
    child->SetParentActive(parent->IsActive());
    child->UpdateActive();
    former->SetParentActive(true);
    former->UpdateActive();
    factory.RebuildRootsAfterListing({child, former});
    factory.hierarchyGuard = false;
    parent->NoteChildrenSettled(VLUnit::HierarchyRevision());
}

void VLChildListWrite::Remove(VLUnitFactory& factory, VLUnit* parent, int element, VLUnit* child)
{
    VLMemoryOwnerScope owner(parent->GetIndex());
    factory.hierarchyGuard = true;
    child->ParentRef()->SetTargetIndex(-1);
    parent->GetChildren()->RemoveAt(element);
    child->SetParentActive(true);
    child->UpdateActive();
    factory.RebuildRootsAfterListing({child});
    factory.hierarchyGuard = false;
    parent->NoteChildrenSettled(VLUnit::HierarchyRevision());
}

} // namespace vlx
