#pragma once
#include "VLTypes.h"

namespace vlx {

// Ownership check shared by the module loader and the vlx reader: a module's
// key combined with the mask must give the ownership value.
constexpr u64 kOwnershipMask = 0x00FFFF00FFFF00FFull;
constexpr u64 kOwnershipValue = 0x004B4D004C460046ull;
// A key that passes the check; every module of this engine answers it.
constexpr u64 kModuleKey = 0x564B4D4C4C465846ull;

inline bool PassesOwnershipCheck(u64 key)
{
    return (key & kOwnershipMask) == kOwnershipValue;
}

} // namespace vlx
