#pragma once
#include "IVLReference.h"
#include "VLIds.h"

namespace vlx {

class IVLUnit;
class VLUnitRefArray;

// A reference to a unit, by unit index and by the unit's UID, held by an
// attribute of another unit (its owner).
class IVLUnitRef : public IVLReference {
public:
    static constexpr u64 IID = VLID_IVLUnitRef;

    virtual int GetTargetIndex() = 0;
    virtual int SetTargetIndex(int index) = 0;
    virtual const u64* GetTargetUid() = 0;
    // A new reference of the same owner and attribute to the same target, count 1.
    virtual IVLUnitRef* Clone() = 0;
    virtual int SetArray(VLUnitRefArray* array, int position) = 0;
    virtual int SetOwner(IVLUnit* owner, const u64* attributeUid) = 0;
    virtual IVLUnit* GetOwner() = 0;
    virtual const u64* GetAttributeUid() = 0;
    // A target read from a file, resolved after the load.
    virtual int SetPending(int index, u64 uid) = 0;

protected:
    virtual ~IVLUnitRef() = default;
};

} // namespace vlx
