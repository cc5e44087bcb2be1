/*
 * Both chains run through the prev and next fields of the same entries, a slot's used mark telling
 * which chain holds it; used_ and slots_ always grow together. Removed slots go to the free
 * chain's tail and TakeFree takes its head, so the slot freed longest ago comes back first.
 */
#include "VLUnitTable.h"
#include <algorithm>
#include "VLUnitTablePosition.h"

namespace vlx {

s32 VLUnitTable::TakeFree()
{
    // Only called with a nonempty free chain.
    const s32 slot = freeHead_;
    freeHead_ = slots_[slot].next;
    if (freeHead_ == -1) {
        freeTail_ = -1;
    } else {
        slots_[freeHead_].prev = -1;
    }
    return slot;
}

s32 VLUnitTable::AllocateAfter(s32 after)
{
    s32 slot;
    // Under SPREAD with 40 units in 70 slots, 70 < 80 appends a new slot; at 80 slots the free
    // head is reused. Below 32 units SPREAD always appends.
    const bool append = freeHead_ == -1 ||
                        (policy_ == SPREAD && (count_ < 32 || Size() < 2 * static_cast<s64>(count_)));
    if (append) {
        slot = Size();
        slots_.emplace_back();
        used_.push_back(false);
    } else {
        slot = TakeFree();
    }
    const s32 following = after == -1 ? head_ : slots_[after].next;
    Entry& entry = slots_[slot];
    entry.unit = nullptr;
    entry.prev = after;
    entry.next = following;
    if (after == -1) {
        head_ = slot;
    } else {
        slots_[after].next = slot;
    }
    if (following == -1) {
        tail_ = slot;
    } else {
        slots_[following].prev = slot;
    }
    used_[slot] = true;
    ++count_;
    return slot;
}

void VLUnitTable::Remove(s32 slot)
{
    if (!IsUsed(slot)) return;
    Entry& entry = slots_[slot];
    // Positions are repaired first, while the entry still holds its used-chain links: a position
    // whose next was this slot moves on to the slot after it.
    for (VLUnitTablePosition* p : positions_) {
        if (p->next_ == slot) p->next_ = entry.next;
        if (p->prev_ == slot) p->prev_ = entry.prev;
    }
    if (entry.prev == -1) {
        head_ = entry.next;
    } else {
        slots_[entry.prev].next = entry.next;
    }
    if (entry.next == -1) {
        tail_ = entry.prev;
    } else {
        slots_[entry.next].prev = entry.prev;
    }
    entry.unit = nullptr;
    entry.prev = freeTail_;
    entry.next = -1;
    if (freeTail_ == -1) {
        freeHead_ = slot;
    } else {
        slots_[freeTail_].next = slot;
    }
    freeTail_ = slot;
    used_[slot] = false;
    --count_;
}

void VLUnitTable::Reset()
{
    slots_.clear();
    used_.clear();
    head_ = tail_ = freeHead_ = freeTail_ = -1;
    count_ = 0;
    for (VLUnitTablePosition* p : positions_) p->current_ = p->prev_ = p->next_ = -1;
}

void VLUnitTable::Unregister(VLUnitTablePosition* position)
{
    positions_.erase(std::remove(positions_.begin(), positions_.end(), position), positions_.end());
}

} // namespace vlx
