#pragma once
#include "vlx/IVLLinker.h"
#include "vlx/IVLUnitRef.h"

namespace vlx {

class VLUnit;

// A reference from an attribute of one unit (its owner) to another unit (its
// target), by index and by UID. While linked it sits in its target's linkers,
// so that the target cuts it when it closes.
class VLUnitRef : public IVLUnitRef, public IVLLinker {
public:
    VLUnitRef(VLUnit* owner, u64 attributeUid);

    // IVLUnknown (the linker's face): answers IVLUnitRef only.
    int QueryInterface(const u64* id, void** out) override;

    // IVLUnitRef
    int AddRef() override { return static_cast<int>(++refCount_); }
    int Release() override;
    int GetTargetIndex() override { return targetIndex_; }
    // The target index, for a caller that knows the reference is one of these.
    s32 TargetIndex() const { return targetIndex_; }
    int SetTargetIndex(int index) override;
    const u64* GetTargetUid() override { return &targetUid_; }
    IVLUnitRef* Clone() override;
    int SetArray(VLUnitRefArray* array, int position) override;
    int SetOwner(IVLUnit* owner, const u64* attributeUid) override;
    // Null once the owner has closed: a reference may outlive the unit that held it.
    IVLUnit* GetOwner() override;
    const u64* GetAttributeUid() override { return &attributeUid_; }
    int SetPending(int index, u64 uid) override;

    // IVLLinker
    int OnTargetClosed(IVLUnit* unit) override;
    int OnTargetChanged(IVLUnit* unit) override;

    // Leaves the target's linkers.
    void Unlink();
    // Registers with the current target when not linked yet.
    void LinkTarget();
    bool IsLinked() const { return linked_; }
    // The unit whose Children list holds this reference; null for a
    // reference of any other attribute, or of a list that is not a unit's own.
    VLUnit* ListingParent();
    // The UID of a pending reference resolved after a load, without linking.
    void SetTargetUid(u64 uid) { targetUid_ = uid; }
    // Another target index for a pending reference, read from a file whose
    // records were renumbered; nothing is linked.
    void Renumber(s32 index) { targetIndex_ = index; }
    // Drops the target without touching the array (a load's cleanup of its pending references).
    void ClearTarget()
    {
        Unlink();
        targetIndex_ = -1;
        targetUid_ = 0;
    }

protected:
    ~VLUnitRef() override;

private:
    // Steps 3-5 of retargeting: store, register, and leave the array when the
    // target is none.
    void Link(int index);
    // The unit behind the owner, where the caller has it, saves looking it up.
    void RememberOwner(IVLUnit* owner, const VLUnit* unit);

    u32 refCount_ = 1;
    IVLUnit* owner_ = nullptr;
    s32 ownerIndex_ = -1;
    u64 ownerGeneration_ = 0;
    VLUnitRefArray* array_ = nullptr;
    s32 position_ = 0;
    u64 attributeUid_;
    u64 targetUid_ = 0;
    s32 targetIndex_ = -1;
    bool linked_ = false;
};

} // namespace vlx
