#include "VLUidIndex.h"

namespace vlx {

namespace {

constexpr std::size_t kMinCapacity = 16;

// Room for count entries at most half full: the next power of two of twice the count.
std::size_t CapacityFor(std::size_t count)
{
    std::size_t capacity = kMinCapacity;
    while (capacity < 2 * count) capacity *= 2;
    return capacity;
}

} // namespace

std::size_t VLUidIndex::Home(u64 uid) const
{
    return static_cast<std::size_t>(MixUid(uid)) & (entries_.size() - 1);
}

void VLUidIndex::Place(const Entry& entry)
{
    std::size_t position = Home(entry.uid);
    while (entries_[position].used) position = Next(position);
    entries_[position] = entry;
}

void VLUidIndex::Rebuild(std::size_t capacity)
{
    std::vector<Entry> old(capacity);
    old.swap(entries_);
    for (const Entry& entry : old) {
        if (entry.used) Place(entry);
    }
}

void VLUidIndex::Insert(u64 uid, s32 slot)
{
    if (2 * (size_ + 1) > entries_.size()) Rebuild(CapacityFor(size_ + 1));
    Place(Entry{uid, slot, true});
    ++size_;
}

// The entries after the hole that could live in it move back, so that no
// lookup stops at the hole before reaching them.
void VLUidIndex::Erase(u64 uid, s32 slot)
{
    if (entries_.empty()) return;
    std::size_t hole = Home(uid);
    while (entries_[hole].used && !(entries_[hole].uid == uid && entries_[hole].slot == slot)) hole = Next(hole);
    if (!entries_[hole].used) return;
    for (std::size_t position = Next(hole); entries_[position].used; position = Next(position)) {
        const std::size_t home = Home(entries_[position].uid);
        // Whether home lies cyclically in (hole, position]: then the entry stays.
        const bool stays = hole < position ? (home > hole && home <= position) : (home > hole || home <= position);
        if (stays) continue;
        entries_[hole] = entries_[position];
        hole = position;
    }
    entries_[hole].used = false;
    --size_;
}

bool VLUidIndex::Contains(u64 uid) const
{
    if (entries_.empty()) return false;
    for (std::size_t position = Home(uid); entries_[position].used; position = Next(position)) {
        if (entries_[position].uid == uid) return true;
    }
    return false;
}

void VLUidIndex::Reserve(std::size_t count)
{
    const std::size_t capacity = CapacityFor(count);
    if (capacity > entries_.size()) Rebuild(capacity);
}

void VLUidIndex::Clear()
{
    if (size_ == 0) return;
    for (Entry& entry : entries_) entry.used = false;
    size_ = 0;
}

} // namespace vlx
