#include "VLSlotIndex.h"

namespace vlx {

namespace {

constexpr std::size_t kMinCapacity = 16;
// Positions in one region of the array: 16 KB of entries, which stay in the
// cache while the entries homed there go in.
constexpr std::size_t kRegion = 1024;
// Fewer waiting entries than this go in one by one.
constexpr std::size_t kSortedFrom = 4096;

// Room for count entries at most half full: the next power of two of twice the count.
std::size_t CapacityFor(std::size_t count)
{
    std::size_t capacity = kMinCapacity;
    while (capacity < 2 * count) capacity *= 2;
    return capacity;
}

} // namespace

void VLSlotIndex::Place(const Entry& entry) const
{
    std::size_t position = Home(entry.key);
    while (entries_[position].used) position = Next(position);
    entries_[position] = entry;
}

void VLSlotIndex::PlaceAll(const std::vector<Entry>& entries) const
{
    const std::size_t regions = entries_.size() / kRegion;
    if (entries.size() < kSortedFrom || regions < 2) {
        for (const Entry& entry : entries) Place(entry);
        return;
    }
    const auto regionOf = [&](const Entry& entry) { return Home(entry.key) / kRegion; };
    std::vector<std::size_t> starts(regions + 1, 0);
    for (const Entry& entry : entries) ++starts[regionOf(entry) + 1];
    for (std::size_t r = 1; r <= regions; ++r) starts[r] += starts[r - 1];
    std::vector<Entry> sorted(entries.size());
    for (const Entry& entry : entries) sorted[starts[regionOf(entry)]++] = entry;
    for (const Entry& entry : sorted) Place(entry);
}

// The old entries are gathered from a free position on, so that a run which
// wraps past the end goes in from its start: the entries of one key keep
// their order.
void VLSlotIndex::Rebuild(std::size_t capacity) const
{
    std::vector<Entry> old;
    old.reserve(size_);
    std::size_t start = 0;
    while (start < entries_.size() && entries_[start].used) ++start;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[(start + i) % entries_.size()];
        if (entry.used) old.push_back(entry);
    }
    entries_.assign(capacity, Entry{});
    PlaceAll(old);
}

void VLSlotIndex::Settle() const
{
    if (waiting_.empty()) return;
    const std::size_t total = size_ + waiting_.size();
    if (2 * total > entries_.size()) Rebuild(CapacityFor(total));
    PlaceAll(waiting_);
    size_ = total;
    // A large load's list is let go; a few insertions keep their room.
    if (waiting_.capacity() > kSortedFrom) {
        std::vector<Entry>().swap(waiting_);
    } else {
        waiting_.clear();
    }
}

void VLSlotIndex::Insert(u64 key, s32 slot) { waiting_.push_back(Entry{key, slot, true}); }

// The entries after the hole that could live in it move back, so that no
// lookup stops at the hole before reaching them; moving back keeps their order.
bool VLSlotIndex::Erase(u64 key, s32 slot)
{
    Settle();
    if (entries_.empty()) return false;
    std::size_t hole = Home(key);
    while (entries_[hole].used && !(entries_[hole].key == key && entries_[hole].slot == slot)) hole = Next(hole);
    if (!entries_[hole].used) return false;
    for (std::size_t position = Next(hole); entries_[position].used; position = Next(position)) {
        if (StaysAfterHole(Home(entries_[position].key), hole, position)) continue;
        entries_[hole] = entries_[position];
        hole = position;
    }
    entries_[hole].used = false;
    --size_;
    return true;
}

bool VLSlotIndex::Contains(u64 key) const
{
    return FindIf(key, [](s32) { return true; }) != -1;
}

void VLSlotIndex::Reserve(std::size_t count)
{
    Settle();
    const std::size_t capacity = CapacityFor(count);
    if (capacity > entries_.size()) Rebuild(capacity);
}

void VLSlotIndex::Clear()
{
    waiting_.clear();
    if (size_ == 0) return;
    for (Entry& entry : entries_) entry.used = false;
    size_ = 0;
}

} // namespace vlx
