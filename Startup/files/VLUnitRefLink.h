#pragma once
// What the value encodings of unit and unit-array attributes ask of unit
// references, whose classes belong to the unit factory. `value` is the
// attribute's storage: the slot of one reference, or one reference array.
// The unit factory installs its link with VLValueEncoding::SetUnitRefLink.
#include <cstddef>
#include "vlx/VLTypes.h"

namespace vlx {

class VLUnitRefLink {
public:
    // One reference.
    virtual u64 GetTargetUid(const void* value) = 0;
    // The reference is given the UID read from a file, resolved after the load.
    virtual void SetPending(void* value, u64 uid) = 0;

    // A reference array.
    virtual std::size_t GetCount(const void* array) = 0;
    virtual u64 GetElementUid(const void* array, std::size_t index) = 0;
    // Run-time units are never saved, nor are references to them.
    virtual bool IsRunTimeTarget(const void* array, std::size_t index) = 0;
    virtual void Clear(void* array) = 0;
    // A new reference for the array's owner and attribute, pending on `uid`, appended.
    virtual void AppendPending(void* array, u64 uid) = 0;

protected:
    ~VLUnitRefLink() = default;
};

} // namespace vlx
