/*
 * Handles one-byte bool elements shown as "true" or "false", packed as their raw bytes after
 * normalising.
 */
#pragma once
#include "VLAttributeManipulatorTempl.h"
#include "VLAttributeText.h"

namespace vlx {

class VLAttributeManipulator_boolean : public VLAttributeManipulatorTempl<bool> {
public:
    using VLAttributeManipulatorTempl::VLAttributeManipulatorTempl;

    void Init() override
    {
        VLAttributeManipulatorTempl::Init();
        Install(VLValueEncoding::Booleans());
    }
    void ElementToText(std::string* out, const u8** cursor, int) override
    {
        *out = **cursor ? "true" : "false";
        *cursor += 1;
    }
    void ElementFromText(void* value, const std::string& text, int element) override
    {
        if (bool* e = static_cast<bool*>(GetElement(value, element))) *e = attribute_text::IsTrueText(text);
    }

protected:
    // Any stored byte other than 0 is true.
    void Normalise(u8* bytes, std::size_t size) override
    {
        // A stored 0x02 becomes 1, so it compares equal to a held true instead of counting as a
        // change.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = bytes[i] != 0 ? 1 : 0;
    }
};

} // namespace vlx
