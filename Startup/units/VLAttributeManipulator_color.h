#pragma once
#include <cstring>
#include "VLAttributeManipulatorTempl.h"
#include "VLAttributeText.h"

namespace vlx {

// 0xAARRGGBB, shown as eight lower-case hexadecimal digits.
class VLAttributeManipulator_color : public VLAttributeManipulatorTempl<u32> {
public:
    using VLAttributeManipulatorTempl::VLAttributeManipulatorTempl;

    void Init() override
    {
        VLAttributeManipulatorTempl::Init();
        Install(VLValueEncoding::Integers());
    }
    void ElementToText(std::string* out, const u8** cursor, int) override
    {
        u32 v;
        std::memcpy(&v, *cursor, sizeof v);
        *out = attribute_text::FormatColor(v);
        *cursor += sizeof v;
    }
    void ElementFromText(void* value, const std::string& text, int element) override
    {
        if (u32* e = static_cast<u32*>(GetElement(value, element))) *e = attribute_text::ParseColor(text);
    }
};

} // namespace vlx
