#pragma once
#include "VLAttributeManipulator_string.h"

namespace vlx {

// A list of paths in one text.
class VLAttributeManipulator_paths : public VLAttributeManipulator_string {
public:
    using VLAttributeManipulator_string::VLAttributeManipulator_string;
};

} // namespace vlx
