#include "VLLinkerSet.h"

#include <algorithm>
#include "VLSlotIndex.h"

namespace vlx {

VLLinkerSet::~VLLinkerSet()
{
    if (InTable()) delete[] table_;
}

std::uint32_t VLLinkerSet::Home(const IVLLinker* linker) const
{
    return static_cast<std::uint32_t>(MixUid(reinterpret_cast<std::uintptr_t>(linker))) & (capacity_ - 1);
}

std::uint32_t VLLinkerSet::InlinePosition(const IVLLinker* linker) const
{
    std::uint32_t i = 0;
    while (i < size_ && inline_[i] != linker) ++i;
    return i;
}

std::uint32_t VLLinkerSet::Find(const IVLLinker* linker) const
{
    for (std::uint32_t slot = Home(linker);; slot = (slot + 1) & (capacity_ - 1)) {
        if (table_[slot] == linker || !table_[slot]) return slot;
    }
}

void VLLinkerSet::Place(IVLLinker* linker)
{
    table_[Find(linker)] = linker;
}

void VLLinkerSet::Rehash(std::uint32_t capacity)
{
    IVLLinker** old = InTable() ? table_ : nullptr;
    const std::uint32_t oldCapacity = capacity_;
    IVLLinker* held[kInline];
    if (!old) std::copy(inline_, inline_ + kInline, held);
    table_ = new IVLLinker*[capacity]();
    capacity_ = capacity;
    scan_ = 0;
    if (old) {
        for (std::uint32_t i = 0; i < oldCapacity; ++i) {
            if (old[i]) Place(old[i]);
        }
        delete[] old;
    } else {
        for (std::uint32_t i = 0; i < size_; ++i) Place(held[i]);
    }
}

// The probe that finds the linker absent also gives its slot, unless the
// table must grow first.
bool VLLinkerSet::Insert(IVLLinker* linker)
{
    if (!linker) return false;
    if (!InTable()) {
        if (InlinePosition(linker) < size_) return false;
        if (size_ < kInline) {
            inline_[size_++] = linker;
            return true;
        }
        Rehash(kFirstTable);
        Place(linker);
    } else {
        const std::uint32_t slot = Find(linker);
        if (table_[slot] == linker) return false;
        if (2 * (size_ + 1) > capacity_) {
            Rehash(2 * capacity_);
            Place(linker);
        } else {
            table_[slot] = linker;
        }
    }
    ++size_;
    return true;
}

bool VLLinkerSet::Contains(IVLLinker* linker) const
{
    if (!InTable()) return InlinePosition(linker) < size_;
    return table_[Find(linker)] == linker;
}

// Linear probing without tombstones: the entries after the freed slot that
// could not sit at their home move back into it.
void VLLinkerSet::EraseSlot(std::uint32_t slot)
{
    const std::uint32_t mask = capacity_ - 1;
    table_[slot] = nullptr;
    --size_;
    for (std::uint32_t next = (slot + 1) & mask; table_[next]; next = (next + 1) & mask) {
        if (StaysAfterHole(Home(table_[next]), slot, next)) continue;
        table_[slot] = table_[next];
        table_[next] = nullptr;
        slot = next;
    }
    if (size_ == 0) {
        delete[] table_;
        capacity_ = 0;
        std::fill(inline_, inline_ + kInline, nullptr);
    } else if (capacity_ > kFirstTable && 8 * size_ <= capacity_) {
        // A set that had many linkers and keeps few gives the room back;
        // halved, the table is a quarter full at most, far from growing again.
        Rehash(capacity_ / 2);
    }
}

bool VLLinkerSet::Erase(IVLLinker* linker)
{
    if (!linker) return false;
    if (!InTable()) {
        const std::uint32_t i = InlinePosition(linker);
        if (i == size_) return false;
        inline_[i] = inline_[--size_];
        inline_[size_] = nullptr;
        return true;
    }
    const std::uint32_t slot = Find(linker);
    if (table_[slot] != linker) return false;
    EraseSlot(slot);
    return true;
}

// The scan resumes where the last one stopped, so that emptying a large set
// one linker at a time reads the table about once.
IVLLinker* VLLinkerSet::Take()
{
    if (size_ == 0) return nullptr;
    if (!InTable()) {
        IVLLinker* linker = inline_[--size_];
        inline_[size_] = nullptr;
        return linker;
    }
    for (std::uint32_t n = 0; n < capacity_; ++n) {
        const std::uint32_t slot = (scan_ + n) & (capacity_ - 1);
        if (!table_[slot]) continue;
        IVLLinker* linker = table_[slot];
        scan_ = slot;
        EraseSlot(slot);
        return linker;
    }
    return nullptr;
}

} // namespace vlx
