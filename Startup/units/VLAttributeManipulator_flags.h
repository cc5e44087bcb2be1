/*
 * Handles a flags attribute: one u32 word whose element n is bit n. Each bit has its own
 * "true"/"false" text, and the whole word is packed as its 4 bytes.
 */
#pragma once
#include <cstring>
#include "VLAttributeManipulatorTempl.h"

namespace vlx {

// One 32-bit word whatever the number of sub-names; element n is bit n.
class VLAttributeManipulator_flags : public VLAttributeManipulatorTempl<u32> {
public:
    using VLAttributeManipulatorTempl::VLAttributeManipulatorTempl;

    void Init() override
    {
        VLAttributeManipulatorTempl::Init();
        Install(VLValueEncoding::Integers());
    }
    // Every element shares one word, so the cursor is not moved; an element outside 0–31 shows
    // "false".
    void ElementToText(std::string* out, const u8** cursor, int element) override
    {
        u32 v;
        std::memcpy(&v, *cursor, sizeof v);
        *out = (ValidBit(element) && (v >> element) & 1u) ? "true" : "false";
    }
    void ElementFromText(void* value, const std::string& text, int element) override
    {
        if (!ValidBit(element)) return;
        u32* word = static_cast<u32*>(value);
        // Only the exact text "false" clears a bit; any other text, "0" or "" included, sets it.
        if (text == "false") {
            *word &= ~(1u << element);
        } else {
            *word |= 1u << element;
        }
    }
    // Any valid bit gives the whole word, so the caller must still select the bit.
    void* GetElement(void* value, int element) override { return ValidBit(element) ? value : nullptr; }
    void SetElement(void* values, int element, const void* source) override
    {
        // Copies the whole word from source, not just the one bit.
        if (ValidBit(element)) std::memcpy(values, source, sizeof(u32));
    }

protected:
    // One element, so valueSize and the packed size are 4 bytes whatever the number of sub-names.
    u32 ElementCount() const override { return 1; }

private:
    static bool ValidBit(int element) { return element >= 0 && element < 32; }
};

} // namespace vlx
