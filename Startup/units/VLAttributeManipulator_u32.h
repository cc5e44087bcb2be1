#pragma once
#include <cstring>
#include "VLAttributeManipulatorTempl.h"
#include "VLAttributeText.h"

namespace vlx {

class VLAttributeManipulator_u32 : public VLAttributeManipulatorTempl<u32> {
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
        *out = std::to_string(v);
        *cursor += sizeof v;
    }
    void ElementFromText(void* value, const std::string& text, int element) override
    {
        if (u32* e = static_cast<u32*>(GetElement(value, element))) *e = attribute_text::ParseU32(text);
    }
};

} // namespace vlx
