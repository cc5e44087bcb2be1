#pragma once
// One attribute that a module class keeps in its module object. The factory
// finds the value at the field's offset from the start of the whole module
// object (taken from a probe object: module objects have virtual bases, so
// offsetof does not apply).
#include "SAttributeInfos.h"

namespace vlx {

struct VLExternalAttributeRow {
    const char* name;
    AttributeType type;
    const void* field;
    AttributeCallback onChanged;
    u64 uid;
    u8 saved = 1;
};

// What IVLUnitFactory::RegisterAttribute (or UpdateAttribute) takes for the row.
inline SAttributeInfos ExternalAttributeInfos(int classIndex, const void* objectStart, const VLExternalAttributeRow& row)
{
    SAttributeInfos attribute;
    attribute.classIndex = classIndex;
    attribute.type = row.type;
    attribute.name = row.name;
    attribute.offset = static_cast<s32>(static_cast<const u8*>(row.field) - static_cast<const u8*>(objectStart));
    attribute.onChanged = row.onChanged;
    attribute.kind = ATTRIBUTE_IN_EXTERNAL;
    attribute.saved = row.saved;
    attribute.uid = row.uid;
    return attribute;
}

} // namespace vlx
