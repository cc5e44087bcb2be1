#pragma once
// A unit's dynamic array attributes: positions are the attributes' indexes;
// the ones in use are chained in insertion order, free positions are reused.
#include <vector>
#include "DynamicArrayAttribute.h"

namespace vlx {

class DynamicArrayTable {
public:
    int Add(const std::string& name, s32 type, s32 count, DynamicArrayChanged onChange, void* user);
    void Remove(int index);
    // Null for a position outside the table or not in use.
    DynamicArrayAttribute* At(int index);
    // The position of the attribute of that exact name; -1 when none.
    int Find(const std::string& name) const;
    int First() const { return usedHead_; }
    int Next(int index) const;
    int Count() const { return count_; }
    int Size() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<DynamicArrayAttribute> entries_;
    std::vector<int> free_;
    int usedHead_ = -1;
    int usedTail_ = -1;
    int count_ = 0;
};

} // namespace vlx
