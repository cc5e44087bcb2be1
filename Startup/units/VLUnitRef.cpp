/*
 * Implements a reference from one unit's attribute to a target unit, kept by index and UID. Link
 * and Unlink keep the target's linker list in step with linked_, and SetTargetIndex retargets by
 * unlinking first, then linking. When the target closes it calls OnTargetClosed, which clears the
 * target and tells the closing unit of the cut while the owner still lives. GetOwner checks the
 * owner again on every call.
 */
#include "VLUnitRef.h"
#include "VLUnit.h"
#include "VLUnitFactory.h"
#include "vlx/VLUnitRefArray.h"

namespace vlx {

// The array stores references in elements of kElementBytes; the build fails if a reference
// outgrows one.
static_assert(sizeof(VLUnitRef) <= VLUnitRefArray::kElementBytes, "a long array asks for whole references");

VLUnitRef::~VLUnitRef() { Unlink(); }

int VLUnitRef::QueryInterface(const u64* id, void** out)
{
    if (*id == IVLUnitRef::IID) {
        *out = static_cast<IVLUnitRef*>(this);
        return 0;
    }
    *out = nullptr;
    // Any other interface clears out and gives 2.
    return 2;
}

VLUnitRef::VLUnitRef(VLUnit* owner, u64 attributeUid) : attributeUid_(attributeUid)
{
    RememberOwner(owner, owner);
}

void VLUnitRef::RememberOwner(IVLUnit* owner, const VLUnit* unit)
{
    owner_ = owner;
    ownerIndex_ = unit ? unit->GetIndexValue() : -1;
    ownerGeneration_ = unit ? unit->Generation() : 0;
}

IVLUnit* VLUnitRef::GetOwner()
{
    if (!owner_) return nullptr;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLUnit* unit = factory ? factory->GetUnitObject(ownerIndex_) : nullptr;
    // The owner counts only while its slot holds the same object with the same generation; a
    // reused slot yields null.
    if (!unit || static_cast<IVLUnit*>(unit) != owner_ || unit->Generation() != ownerGeneration_) return nullptr;
    return owner_;
}

VLUnit* VLUnitRef::ListingParent()
{
    if (attributeUid_ != VLUnit::kChildrenUid || !array_) return nullptr;
    VLUnit* unit = VLUnit::Of(GetOwner());
    return unit && array_ == unit->GetChildren() ? unit : nullptr;
}

int VLUnitRef::Release()
{
    // A count already at zero stays there, without a second delete.
    if (refCount_ == 0) return 0;
    if (--refCount_ > 0) return static_cast<int>(refCount_);
    delete this;
    return 0;
}

void VLUnitRef::Unlink()
{
    if (!linked_) return;
    linked_ = false;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // The target is looked up only if its index is still valid.
    if (targetIndex_ != -1 && factory && factory->IsUnitIndexValid(targetIndex_)) {
        factory->GetUnitObject(targetIndex_)->RemoveLinker(this);
    }
}

void VLUnitRef::LinkTarget()
{
    if (!linked_) Link(targetIndex_);
}

void VLUnitRef::Link(int index)
{
    targetIndex_ = index;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (index == -1) {
        targetUid_ = 0;
    } else if (factory && factory->IsUnitIndexValid(index)) {
        VLUnit* target = factory->GetUnitObject(index);
        target->AddLinker(this);
        targetUid_ = target->Uid();
    }
    linked_ = true;
    // Retargeting to none takes the reference out of its array at the position SetArray gave.
    if (array_ && targetIndex_ == -1) array_->Remove(this, position_);
}

int VLUnitRef::SetTargetIndex(int index)
{
    // Retargeting to the same index leaves the linker registration untouched.
    if (index == targetIndex_) return 0;
    Unlink();
    Link(index);
    return 0;
}

IVLUnitRef* VLUnitRef::Clone()
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    IVLUnit* owner = GetOwner();
    const int ownerIndex = owner ? owner->GetIndex() : -1;
    // Without a factory the copy has no owner; either way it then links to the same target.
    IVLUnitRef* copy = factory ? factory->CreateUnitRef(ownerIndex, &attributeUid_)
                               : new VLUnitRef(nullptr, attributeUid_);
    if (copy) copy->SetTargetIndex(targetIndex_);
    return copy;
}

int VLUnitRef::SetArray(VLUnitRefArray* array, int position)
{
    array_ = array;
    position_ = position;
    return 0;
}

int VLUnitRef::SetOwner(IVLUnit* owner, const u64* attributeUid)
{
    RememberOwner(owner, VLUnit::Of(owner));
    attributeUid_ = *attributeUid;
    return 0;
}

int VLUnitRef::SetPending(int index, u64 uid)
{
    // Index and UID are stored without linking; the reference is queued with the factory instead.
    targetIndex_ = index;
    targetUid_ = uid;
    if (VLUnitFactory* factory = VLUnitFactory::Instance()) factory->QueuePending(this);
    return 0;
}

int VLUnitRef::OnTargetClosed(IVLUnit* unit)
{
    // The extra count keeps the reference alive through the retarget and the callback, whatever
    // they release.
    AddRef();
    SetTargetIndex(-1);
    // Only a reference whose owner still lives reports the cut to the closing unit.
    if (GetOwner()) {
        if (VLUnit* closing = VLUnit::Of(unit)) closing->OnReferenceCut(this);
    }
    Release();
    return 0;
}

int VLUnitRef::OnTargetChanged(IVLUnit* unit)
{
    if (!GetOwner()) return 0;
    if (VLUnit* target = VLUnit::Of(unit)) target->OnReferenceChanged(this);
    return 0;
}

} // namespace vlx
