#include "VLSlotIndex.h"
#include <algorithm>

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

std::size_t VLSlotIndex::Find(u64 key) const
{
    if (entries_.empty()) return kNone;
    for (std::size_t position = Home(key); entries_[position].used; position = Next(position)) {
        if (entries_[position].key == key) return position;
    }
    return kNone;
}

void VLSlotIndex::Place(const Entry& entry) const
{
    std::size_t position = Home(entry.key);
    while (entries_[position].used) position = Next(position);
    entries_[position] = entry;
}

s32 VLSlotIndex::NewNode(s32 slot) const
{
    if (freeNodes_ < 0) {
        nodes_.push_back(Node{slot, -1});
        return static_cast<s32>(nodes_.size() - 1);
    }
    const s32 node = freeNodes_;
    freeNodes_ = nodes_[node].next;
    nodes_[node] = Node{slot, -1};
    return node;
}

void VLSlotIndex::Add(const Waiting& waiting) const
{
    const s32 node = NewNode(waiting.slot);
    std::size_t position = Home(waiting.key);
    while (entries_[position].used && entries_[position].key != waiting.key) position = Next(position);
    Entry& entry = entries_[position];
    if (!entry.used) {
        entry = Entry{waiting.key, node, node, true};
        return;
    }
    nodes_[entry.tail].next = node;
    entry.tail = node;
}

void VLSlotIndex::AddAll(const std::vector<Waiting>& waiting) const
{
    const std::size_t regions = entries_.size() / kRegion;
    if (waiting.size() < kSortedFrom || regions < 2) {
        for (const Waiting& w : waiting) Add(w);
        return;
    }
    // A stable counting sort by region: the entries of one key keep their order.
    const auto regionOf = [&](const Waiting& w) { return Home(w.key) / kRegion; };
    std::vector<std::size_t> starts(regions + 1, 0);
    for (const Waiting& w : waiting) ++starts[regionOf(w) + 1];
    for (std::size_t r = 1; r <= regions; ++r) starts[r] += starts[r - 1];
    std::vector<Waiting> sorted(waiting.size());
    for (const Waiting& w : waiting) sorted[starts[regionOf(w)]++] = w;
    for (const Waiting& w : sorted) Add(w);
}

// Every key has one position, so the keys go back in any order; their
// chains stay as they are.
void VLSlotIndex::Rebuild(std::size_t capacity) const
{
    std::vector<Entry> old;
    for (const Entry& entry : entries_) {
        if (entry.used) old.push_back(entry);
    }
    entries_.assign(capacity, Entry{});
    for (const Entry& entry : old) Place(entry);
}

void VLSlotIndex::Settle() const
{
    if (waiting_.empty()) return;
    const std::size_t total = size_ + waiting_.size();
    if (2 * total > entries_.size()) Rebuild(CapacityFor(total));
    AddAll(waiting_);
    size_ = total;
    // A large load's list is let go; a few insertions keep their room.
    if (waiting_.capacity() > kSortedFrom) {
        std::vector<Waiting>().swap(waiting_);
    } else {
        waiting_.clear();
    }
}

void VLSlotIndex::Insert(u64 key, s32 slot) { waiting_.push_back(Waiting{key, slot}); }

// The keys after the hole that could live in it move back, so that no lookup
// stops at the hole before reaching them.
void VLSlotIndex::RemoveAt(std::size_t hole) const
{
    for (std::size_t position = Next(hole); entries_[position].used; position = Next(position)) {
        if (StaysAfterHole(Home(entries_[position].key), hole, position)) continue;
        entries_[hole] = entries_[position];
        hole = position;
    }
    entries_[hole].used = false;
}

bool VLSlotIndex::Erase(u64 key, s32 slot)
{
    Settle();
    const std::size_t position = Find(key);
    if (position == kNone) return false;
    Entry& entry = entries_[position];
    s32 previous = -1;
    s32 node = entry.head;
    while (node >= 0 && nodes_[node].slot != slot) {
        previous = node;
        node = NextNode(node);
    }
    if (node < 0) return false;
    const s32 next = nodes_[node].next;
    if (previous < 0) {
        entry.head = next;
    } else {
        nodes_[previous].next = next;
    }
    if (entry.tail == node) entry.tail = previous;
    nodes_[node].next = freeNodes_;
    freeNodes_ = node;
    --size_;
    if (entry.head < 0) RemoveAt(position);
    return true;
}

bool VLSlotIndex::Contains(u64 key) const
{
    Settle();
    return Find(key) != kNone;
}

// Loads one after another each reserve room for a few more: the nodes' store
// at least doubles when it grows, so that it is not copied whole for each.
void VLSlotIndex::Reserve(std::size_t count)
{
    Settle();
    const std::size_t capacity = CapacityFor(count);
    if (capacity > entries_.size()) Rebuild(capacity);
    if (count <= nodes_.capacity()) return;
    steps_ += nodes_.size();
    nodes_.reserve(std::max(count, 2 * nodes_.capacity()));
}

void VLSlotIndex::Clear()
{
    waiting_.clear();
    if (size_ == 0) return;
    for (Entry& entry : entries_) entry.used = false;
    nodes_.clear();
    freeNodes_ = -1;
    size_ = 0;
}

} // namespace vlx
