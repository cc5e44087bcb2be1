#pragma once
// The value of an array_unit attribute: references to units, in order. Each
// element knows its array and its position; the array holds one count of each.
#include <vector>
#include "IVLUnitRef.h"
#include "VLPrefetch.h"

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
        refs.erase(refs.begin() + index);
        for (int i = index; i < Count(); ++i) refs[i]->SetArray(this, i);
        removed->SetArray(nullptr, 0);
        removed->Release();
    }

    // Elements released from the last to the first.
    void Clear()
    {
        while (!refs.empty()) RemoveAt(Count() - 1);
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

    std::vector<IVLUnitRef*> refs;
    IVLUnit* owner = nullptr;
    u64 attributeUid = 0;
};

} // namespace vlx
