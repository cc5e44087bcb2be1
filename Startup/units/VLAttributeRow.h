#pragma once
// One attribute of a unit class declaration, and its registration. The ten
// flag bytes are listed in the order of SAttributeInfos, from `listed` to
// `readWhenUnsaved`.
#include <cstddef>
#include "vlx/SAttributeInfos.h"

// Attribute values are addressed by their byte offset from the unit's VLUnit
// part, which is the primary base of every unit class and so lies at offset 0.
#define VL_ATTRIBUTE_OFFSET(Class, member)                                             \
    ([] {                                                                       \
        _Pragma("GCC diagnostic push")                                          \
        _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                \
        return static_cast<vlx::s32>(offsetof(Class, member));                 \
        _Pragma("GCC diagnostic pop")                                           \
    }())

namespace vlx {

class VLUnitFactory;

struct VLAttributeRow {
    const char* name;
    AttributeType type;
    s32 offset;
    u32 count;
    AttributeCallback onChanged;
    u64 uid;
    const char* classFilter = nullptr;
    u8 flags[10] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
};

// Registers the rows in order for the class.
void RegisterAttributeRows(VLUnitFactory* factory, int classIndex, const VLAttributeRow* rows, std::size_t count);

} // namespace vlx
