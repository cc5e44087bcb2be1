#pragma once
// The elements of a unit's array attribute read as floats, as the shader
// constants keep them.
#include <cstring>
#include <string>
#include <vector>
#include "units/DynamicArrayTable.h"
#include "units/VLUnit.h"

namespace vlxtest {

class ArrayAttributeFloats {
public:
    // Empty when the unit has no such attribute.
    static std::vector<float> Read(vlx::VLUnit* unit, const std::string& name)
    {
        vlx::DynamicArrayTable* table = unit->ArrayAttributes();
        const vlx::DynamicArrayAttribute* entry = table ? table->At(table->Find(name)) : nullptr;
        std::vector<float> values;
        if (!entry) return values;
        for (vlx::u32 bits : entry->elements) {
            float f;
            std::memcpy(&f, &bits, 4);
            values.push_back(f);
        }
        return values;
    }
};

} // namespace vlxtest
