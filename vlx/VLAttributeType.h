#pragma once
#include "VLTypes.h"

namespace vlx {

// Type codes of unit attributes, as stored in the class tables of vlx files.
enum AttributeType : s32 {
    ATTRIBUTE_U32 = 0,
    ATTRIBUTE_F32 = 1,
    ATTRIBUTE_S32 = 2,
    ATTRIBUTE_PATH = 3,
    ATTRIBUTE_STRING = 4,
    ATTRIBUTE_FLAGS = 5,
    ATTRIBUTE_ARRAY_UNIT = 6,
    ATTRIBUTE_BOOLEAN = 7,
    ATTRIBUTE_COLOR = 8,
    ATTRIBUTE_UNIT = 9,
    ATTRIBUTE_PATHS = 10,
    ATTRIBUTE_ENUM = 11,
    ATTRIBUTE_ARRAY_VLPOS2D = 12,
    ATTRIBUTE_DATA = 13,
    ATTRIBUTE_F32_ROTATION = 14,
    ATTRIBUTE_ARRAY_STRING = 15,
    ATTRIBUTE_TYPE_COUNT = 16,
};

// Where an attribute's value lives (SAttributeInfos::kind).
enum AttributeKind : s32 {
    ATTRIBUTE_IN_UNIT = 0,
    ATTRIBUTE_IN_EXTERNAL = 1,
    ATTRIBUTE_DYNAMIC = 2,
};

} // namespace vlx
