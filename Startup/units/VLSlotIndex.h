#pragma once
// Which unit slots bear a key, for the unit factory: a UID, or the hash of a
// name. One flat array with open addressing, one position a key: a lookup or
// an insertion reads about one cache line, where a node-based map reads a
// bucket, a node and, to insert, a second bucket. In a load of many units
// nearly each of those reads misses the cache, so insertions wait in a list,
// laid out in the array by the next call that reads or removes: a large batch
// goes in sorted by position, sweeping the array once. The slots of one key
// hang in a chain off its position, in the order they went in, so that a
// million units of one name cost no more than a million of different names.
#include <cstddef>
#include <vector>
#include "vlx/VLTypes.h"

namespace vlx {

// Spreads the bits of a UID over the whole word: UIDs are made of time fields
// and small random numbers.
inline u64 MixUid(u64 x)
{
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// In a table probed linearly, whether an entry found at `position` whose home
// is `home` may stay when `hole` before it frees: its home lies cyclically in
// (hole, position]. One that may not moves back into the hole.
inline bool StaysAfterHole(std::size_t home, std::size_t hole, std::size_t position)
{
    return hole < position ? (home > hole && home <= position) : (home > hole || home <= position);
}

class VLSlotIndex {
public:
    void Insert(u64 key, s32 slot);
    // Removes an entry of that key and slot; false when there is none.
    bool Erase(u64 key, s32 slot);
    bool Contains(u64 key) const;
    // The first slot of the key, in the order the entries went in, for which
    // found(slot) holds; -1 when none does.
    template <class Found>
    s32 FindIf(u64 key, Found found) const
    {
        Settle();
        const std::size_t position = Find(key);
        if (position == kNone) return -1;
        for (s32 node = entries_[position].head; node >= 0; node = NextNode(node)) {
            if (found(nodes_[node].slot)) return nodes_[node].slot;
        }
        return -1;
    }
    // Calls visit(slot) for every slot of the key, in the order the entries went in.
    template <class Visit>
    void ForEach(u64 key, Visit visit) const
    {
        FindIf(key, [&](s32 slot) {
            visit(slot);
            return false;
        });
    }
    // Lays out the waiting insertions now, rather than at the next call.
    void Settle() const;
    // Room for that many entries in all, so that they go in without growing.
    void Reserve(std::size_t count);
    // Every entry removed; the room stays.
    void Clear();
    std::size_t Size() const { return size_ + waiting_.size(); }
    // The work done so far: positions probed past a key's home and chain
    // links followed, by every lookup, insertion and removal, and the nodes
    // a reservation moved to a larger store.
    std::size_t Steps() const { return steps_; }

private:
    static constexpr std::size_t kNone = ~std::size_t(0);

    struct Entry {
        u64 key = 0;
        s32 head = -1; // first and last node of the key's chain
        s32 tail = -1;
        bool used = false;
    };
    struct Node {
        s32 slot = 0;
        s32 next = -1;
    };
    struct Waiting {
        u64 key = 0;
        s32 slot = 0;
    };

    std::size_t Home(u64 key) const { return static_cast<std::size_t>(MixUid(key)) & (entries_.size() - 1); }
    std::size_t Next(std::size_t position) const
    {
        ++steps_;
        return (position + 1) & (entries_.size() - 1);
    }
    s32 NextNode(s32 node) const
    {
        ++steps_;
        return nodes_[node].next;
    }
    // The position of the key, or kNone.
    std::size_t Find(u64 key) const;
    void Rebuild(std::size_t capacity) const;
    // Moves a key to the first free position from its home.
    void Place(const Entry& entry) const;
    // Appends the slot to its key's chain, giving the key a position first
    // when it has none.
    void Add(const Waiting& waiting) const;
    // Adds the entries in their order, or, for many, in the order of their
    // homes' regions of the array; entries of one key keep their order.
    void AddAll(const std::vector<Waiting>& waiting) const;
    s32 NewNode(s32 slot) const;
    // Takes the key's position out of the table, moving back the keys after
    // it that could live there.
    void RemoveAt(std::size_t hole) const;

    // What lookups see never changes when the waiting entries are laid out,
    // so the layout is not part of the index's constant state.
    // A power of two in size, at most half full once settled.
    mutable std::vector<Entry> entries_;
    mutable std::vector<Node> nodes_;
    mutable s32 freeNodes_ = -1; // chain of the nodes erased entries left
    mutable std::size_t size_ = 0;
    mutable std::vector<Waiting> waiting_;
    mutable std::size_t steps_ = 0;
};

} // namespace vlx
