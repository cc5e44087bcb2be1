#pragma once
// The value of an array_unit attribute: references to units, in order. Each
// element knows its array and the position it was given; the array holds one
// count of each. A removal does not renumber the elements after it: they keep
// a position past their place, which Remove finds them from.
#include <algorithm>
#include <climits>
#include "IVLUnitRef.h"
#include "VLPrefetch.h"
#include "VLUnitRefList.h"

namespace vlx {

class VLUnitRefArray {
public:
    VLUnitRefArray() = default;
    VLUnitRefArray(const VLUnitRefArray& source) { *this = source; }
    ~VLUnitRefArray() { Clear(); }

    VLUnitRefArray& operator=(const VLUnitRefArray& source)
    {
        if (&source == this) return *this;
        Clear();
        staleFrom_ = INT_MAX;
        owner = source.owner;
        attributeUid = source.attributeUid;
        for (IVLUnitRef* element : source.refs) {
            IVLUnitRef* copy = element->Clone();
            if (!copy) continue;
            copy->SetArray(this, static_cast<int>(refs.size()));
            copy->SetOwner(owner, &attributeUid);
            refs.push_back(copy);
        }
        return *this;
    }

    // Takes over the caller's count.
    void Add(IVLUnitRef* ref)
    {
        ref->SetArray(this, static_cast<int>(refs.size()));
        ref->SetOwner(owner, &attributeUid);
        refs.push_back(ref);
    }

    void RemoveAt(int index)
    {
        if (index < 0 || index >= Count()) return;
        IVLUnitRef* removed = refs[index];
        refs.erase(static_cast<std::size_t>(index));
        if (index < Count()) staleFrom_ = std::min(staleFrom_, index);
        removed->SetArray(nullptr, 0);
        removed->Release();
    }

    // Removes the element that was given the position: since then it can
    // only have moved towards the front, and not before the first element a
    // removal moved. Both ends of that stretch are searched at once, so that
    // removing the elements first to last, or last to first, costs the same
    // for each.
    void Remove(const IVLUnitRef* element, int position)
    {
        const int last = std::min(position, Count() - 1);
        if (last < 0) return;
        for (int front = std::min(staleFrom_, last), back = last; front <= back; ++front, --back) {
            if (refs[back] == element) return RemoveAt(back);
            if (refs[front] == element) return RemoveAt(front);
        }
    }

    // Elements released from the last to the first.
    void Clear()
    {
        while (!refs.empty()) RemoveAt(Count() - 1);
        staleFrom_ = INT_MAX;
    }

    // The owner and attribute given to every element.
    void Bind(IVLUnit* unit, u64 uid)
    {
        owner = unit;
        attributeUid = uid;
        for (IVLUnitRef* element : refs) element->SetOwner(owner, &attributeUid);
    }

    int Count() const { return static_cast<int>(refs.size()); }

    // The elements live apart from the array: a walk along a long array asks
    // for the element it will reach some places after `index`.
    static constexpr int kPrefetchDistance = 8;
    // The most a reference takes.
    static constexpr std::size_t kElementBytes = 96;
    void PrefetchAfter(int index) const
    {
        const int ahead = index + kPrefetchDistance;
        if (ahead < Count()) PrefetchBytes(refs[ahead], kElementBytes);
    }

    IVLUnitRef* At(int index) const { return refs[index]; }

    VLUnitRefList refs;
    IVLUnit* owner = nullptr;
    u64 attributeUid = 0;

private:
    // The first place whose element may hold a position past it.
    int staleFrom_ = INT_MAX;
};

} // namespace vlx
