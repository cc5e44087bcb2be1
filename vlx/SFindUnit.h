#pragma once
#include "VLTypes.h"

namespace vlx {

class VLUnitTablePosition;

enum FindUnitMode : s32 {
    FIND_BY_NAME = 0x1,
    FIND_BY_CLASS_UID = 0x2,
    FIND_DERIVED = 0x4,
    FIND_BY_CLASS_INDEX = 0x8,
};

// A search of the unit table. The key is pointer-sized: mode 0x1 keeps the
// name's address in it whole.
struct SFindUnit {
    s32 mode = 0;
    u32 reserved = 0;
    union {
        const char* name;  // FIND_BY_NAME
        u64 classUid;      // FIND_BY_CLASS_UID
        s64 classIndex;    // FIND_BY_CLASS_INDEX
    } key{};
    VLUnitTablePosition* position = nullptr; // owned by the search
};

} // namespace vlx
