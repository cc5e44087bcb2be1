/*
 * Handles float elements packed as raw bytes, with text going through the float format and parse
 * helpers. ToText and FromText let a subclass scale between the stored and the shown number.
 */
#pragma once
#include <cstring>
#include "VLAttributeManipulatorTempl.h"
#include "VLAttributeText.h"

namespace vlx {

class VLAttributeManipulator_f32 : public VLAttributeManipulatorTempl<float> {
public:
    using VLAttributeManipulatorTempl::VLAttributeManipulatorTempl;

    void Init() override
    {
        VLAttributeManipulatorTempl::Init();
        Install(VLValueEncoding::Floats());
    }
    void ElementToText(std::string* out, const u8** cursor, int) override
    {
        float v;
        // Read through memcpy so the cursor need not be aligned for float.
        std::memcpy(&v, *cursor, sizeof v);
        *out = attribute_text::FormatFloat(ToText(v));
        *cursor += sizeof v;
    }
    void ElementFromText(void* value, const std::string& text, int element) override
    {
        if (float* e = static_cast<float*>(GetElement(value, element))) *e = FromText(attribute_text::ParseFloat(text));
    }

protected:
    // The number shown for a stored value, and the stored value of a number read.
    virtual float ToText(float stored) { return stored; }
    // Identity here; a subclass overrides both, and each should undo the other so text reads back
    // unchanged.
    virtual float FromText(float shown) { return shown; }
};

} // namespace vlx
