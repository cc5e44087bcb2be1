#pragma once
#include "VLAttributeManipulator_u32.h"

namespace vlx {

// An enumeration is stored, shown and read as its unsigned value.
class VLAttributeManipulator_enum : public VLAttributeManipulator_u32 {
public:
    using VLAttributeManipulator_u32::VLAttributeManipulator_u32;
};

} // namespace vlx
