#pragma once
#include <string>
#include <vector>
#include "vlx/VLTypes.h"

namespace vlx {

class IVLUnit;

typedef void (*DynamicArrayChanged)(IVLUnit* unit, void* user);

// One named array of 32-bit numbers that a unit carries for itself.
struct DynamicArrayAttribute {
    enum Kind : s32 { INTEGER = 0, FLOAT = 1 };

    std::string name;
    s32 type = INTEGER;
    std::vector<u32> elements; // raw 32-bit values, floats by their bits
    DynamicArrayChanged onChange = nullptr;
    void* user = nullptr;
    s32 prev = -1;
    s32 next = -1;
    bool inUse = false;
};

} // namespace vlx
