#pragma once
// Index-addressed slots threaded into a chain of used slots (in insertion
// order) and a chain of free slots. Used twice by the unit factory: as the
// unit table, where the slot is the unit index, and as the table of root units.
#include <vector>
#include "vlx/VLTypes.h"

namespace vlx {

class VLUnit;
class VLUnitTablePosition;

class VLUnitTable {
public:
    // The unit table keeps appending slots until it holds 32 units and twice as
    // many slots as units, so that indexes of closed units are not reused at
    // once; the root table reuses a free slot first.
    enum Policy { SPREAD, REUSE };

    struct Entry {
        VLUnit* unit = nullptr;
        s32 prev = -1;
        s32 next = -1;
    };

    explicit VLUnitTable(Policy policy) : policy_(policy) {}
    VLUnitTable(const VLUnitTable&) = delete;
    VLUnitTable& operator=(const VLUnitTable&) = delete;

    // A slot linked at the tail of the used chain, its unit still null.
    s32 Allocate() { return AllocateAfter(tail_); }
    // A slot linked after the used slot, or at the head for -1; a position
    // standing on that slot does not step onto it.
    s32 AllocateAfter(s32 slot);
    // slot is a used slot: a free slot's unit stays null.
    void Set(s32 slot, VLUnit* unit) { slots_[slot].unit = unit; }
    // Unlinks a used slot; registered positions are repaired.
    void Remove(s32 slot);
    // Every slot freed; positions are moved to the end.
    void Reset();

    // A free slot holds no unit, so the unit is read without a look at the used marks.
    VLUnit* At(s32 slot) const
    {
        return static_cast<u32>(slot) < static_cast<u32>(slots_.size()) ? slots_[static_cast<std::size_t>(slot)].unit
                                                                         : nullptr;
    }
    bool IsUsed(s32 slot) const { return slot >= 0 && slot < Size() && used_[slot]; }
    s32 Size() const { return static_cast<s32>(slots_.size()); }
    s32 Count() const { return count_; }
    s32 Head() const { return head_; }
    s32 Tail() const { return tail_; }
    s32 NextOf(s32 slot) const { return slots_[slot].next; }
    s32 PrevOf(s32 slot) const { return slots_[slot].prev; }

private:
    friend class VLUnitTablePosition;

    void Register(VLUnitTablePosition* position) { positions_.push_back(position); }
    void Unregister(VLUnitTablePosition* position);
    s32 TakeFree();

    Policy policy_;
    s32 head_ = -1;
    s32 tail_ = -1;
    s32 freeHead_ = -1;
    s32 freeTail_ = -1;
    std::vector<Entry> slots_;
    std::vector<bool> used_;
    s32 count_ = 0;
    std::vector<VLUnitTablePosition*> positions_;
};

} // namespace vlx
