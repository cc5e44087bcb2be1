#pragma once
// Which unit slots bear a UID, for the unit factory. One flat array with open
// addressing: a lookup or an insertion reads about one cache line, where a
// node-based map reads a bucket, a node and, to insert, a second bucket. In a
// load of many units nearly each of those reads misses the cache. Several
// slots may bear one UID.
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

class VLUidIndex {
public:
    void Insert(u64 uid, s32 slot);
    // Removes the entry of that UID and slot, when there is one.
    void Erase(u64 uid, s32 slot);
    bool Contains(u64 uid) const;
    // Room for that many entries in all, so that they go in without growing.
    void Reserve(std::size_t count);
    // Every entry removed; the room stays.
    void Clear();
    std::size_t Size() const { return size_; }

private:
    struct Entry {
        u64 uid = 0;
        s32 slot = 0;
        bool used = false;
    };

    std::size_t Home(u64 uid) const;
    std::size_t Next(std::size_t position) const { return (position + 1) & (entries_.size() - 1); }
    void Rebuild(std::size_t capacity);
    // Puts the entry at the first free position from its home.
    void Place(const Entry& entry);

    // A power of two in size, at most half full.
    std::vector<Entry> entries_;
    std::size_t size_ = 0;
};

} // namespace vlx
