/*
 * A u32 colour stored and packed as in the u32 manipulator, whose text goes through the colour
 * format and parse helpers.
 */
#pragma once
#include <string>
#include "VLAttributeManipulator_u32.h"

namespace vlx {

// 0xAARRGGBB, shown as eight lower-case hexadecimal digits.
class VLAttributeManipulator_color : public VLAttributeManipulator_u32 {
public:
    using VLAttributeManipulator_u32::VLAttributeManipulator_u32;

protected:
    std::string Format(u32 value) override { return attribute_text::FormatColor(value); }
    u32 Parse(const std::string& text) override { return attribute_text::ParseColor(text); }
};

} // namespace vlx
