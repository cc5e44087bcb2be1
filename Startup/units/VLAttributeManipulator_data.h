/*
 * Handles a raw block of count bytes, packed as those bytes unchanged; it has no text form and
 * only element 0.
 */
#pragma once
#include <cstring>
#include "VLAttributeManipulatorTempl.h"

namespace vlx {

// count bytes without a text form; element 0 is the whole value.
class VLAttributeManipulator_data : public VLAttributeManipulatorTempl<u8> {
public:
    using VLAttributeManipulatorTempl::VLAttributeManipulatorTempl;

    void Init() override
    {
        VLAttributeManipulatorTempl::Init();
        Install(VLValueEncoding::Data());
    }
    void ElementToText(std::string*, const u8**, int) override {}
    void ElementFromText(void*, const std::string&, int) override {}
    void* GetElement(void* value, int element) override { return element == 0 ? value : nullptr; }
    void SetElement(void* values, int element, const void* source) override
    {
        // Copies all count bytes, so the source must hold a whole value, not a single byte.
        if (element == 0) std::memcpy(values, source, Count());
    }
};

} // namespace vlx
