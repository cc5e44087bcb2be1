#include "VLLinkerSet.h"

#include <algorithm>

namespace vlx {

VLLinkerSet::~VLLinkerSet()
{
    if (InTable()) delete[] table_;
}

std::uint32_t VLLinkerSet::Home(const IVLLinker* linker) const
{
    // Objects are at least 16 bytes apart: the low bits carry nothing.
    const std::uint64_t key = (reinterpret_cast<std::uintptr_t>(linker) >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::uint32_t>(key >> 32) & (capacity_ - 1);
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

bool VLLinkerSet::Insert(IVLLinker* linker)
{
    if (!linker) return false;
    if (!InTable()) {
        for (std::uint32_t i = 0; i < size_; ++i) {
            if (inline_[i] == linker) return false;
        }
        if (size_ < kInline) {
            inline_[size_++] = linker;
            return true;
        }
        Rehash(kFirstTable);
    } else if (Contains(linker)) {
        return false;
    } else if (2 * (size_ + 1) > capacity_) {
        Rehash(2 * capacity_);
    }
    Place(linker);
    ++size_;
    return true;
}

bool VLLinkerSet::Contains(IVLLinker* linker) const
{
    if (!InTable()) {
        for (std::uint32_t i = 0; i < size_; ++i) {
            if (inline_[i] == linker) return true;
        }
        return false;
    }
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
        const std::uint32_t home = Home(table_[next]);
        // The entry may fill the hole when its home is not within (hole, next].
        if (((next - home) & mask) >= ((next - slot) & mask)) {
            table_[slot] = table_[next];
            table_[next] = nullptr;
            slot = next;
        }
    }
    if (size_ == 0) {
        delete[] table_;
        capacity_ = 0;
        std::fill(inline_, inline_ + kInline, nullptr);
    }
}

bool VLLinkerSet::Erase(IVLLinker* linker)
{
    if (!linker) return false;
    if (!InTable()) {
        for (std::uint32_t i = 0; i < size_; ++i) {
            if (inline_[i] != linker) continue;
            inline_[i] = inline_[--size_];
            inline_[size_] = nullptr;
            return true;
        }
        return false;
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
