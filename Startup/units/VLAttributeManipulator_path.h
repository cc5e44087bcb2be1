#pragma once
#include "VLAttributeManipulator_string.h"

namespace vlx {

// A path relative to the unit's vlx file, a file filter after "@" in the name.
class VLAttributeManipulator_path : public VLAttributeManipulator_string {
public:
    using VLAttributeManipulator_string::VLAttributeManipulator_string;
};

} // namespace vlx
