/*
 * Stores u32 attribute elements and installs the integer encoding after the base setup. Each
 * element is turned to and from decimal text through Format and Parse, which derived classes may
 * replace.
 */
#pragma once
#include <cstring>
#include <string>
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
        // Copied byte by byte, after which the cursor moves 4 bytes to the next element.
        std::memcpy(&v, *cursor, sizeof v);
        *out = Format(v);
        *cursor += sizeof v;
    }
    void ElementFromText(void* value, const std::string& text, int element) override
    {
        // An element that GetElement does not give leaves the value unchanged.
        if (u32* e = static_cast<u32*>(GetElement(value, element))) *e = Parse(text);
    }

protected:
    // The text shown for a stored word, and the word of a text read.
    virtual std::string Format(u32 value) { return std::to_string(value); }
    virtual u32 Parse(const std::string& text) { return attribute_text::ParseU32(text); }
};

} // namespace vlx
