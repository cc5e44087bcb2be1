/*
 * Handles an attribute whose value is a single vector of texts. Text form is the texts joined by
 * "|". Packed form is a u32 count, then each text as a u32 length and its characters, zero-padded
 * to a multiple of 4. GetPackedSizeAt checks all of a packed value against the reader before
 * Unpack reads anything, so a short buffer never leaves a half-read vector.
 */
#pragma once
#include <vector>
#include "VLAttributeManipulatorTempl.h"

namespace vlx {

// One growable array of texts, shown joined with "|".
// Packed: u32 m, then per text u32 length, its characters, padding to 4.
class VLAttributeManipulator_array_string : public VLAttributeManipulatorTempl<std::vector<std::string>> {
public:
    typedef std::vector<std::string> Texts;
    using VLAttributeManipulatorTempl::VLAttributeManipulatorTempl;

    void Init() override
    {
        // The value is one container: its size lies in its packed form.
        entry_->valueSize = Count();
        Install(VLValueEncoding::StringArray());
    }
    // Element and cursor are ignored: the cursor must point at the vector itself, and it is not
    // moved on.
    void ElementToText(std::string* out, const u8** cursor, int) override
    {
        const Texts& texts = *reinterpret_cast<const Texts*>(*cursor);
        out->clear();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i) *out += '|';
            *out += texts[i];
        }
    }
    // An empty text gives no piece; a final separator adds nothing.
    void ElementFromText(void* value, const std::string& text, int element) override
    {
        Texts* texts = static_cast<Texts*>(GetElement(value, element));
        if (!texts) return;
        texts->clear();
        std::size_t start = 0;
        // Pieces are cut at each "|"; "a||b" gives three texts, the middle one empty.
        while (start < text.size()) {
            std::size_t bar = text.find('|', start);
            if (bar == std::string::npos) bar = text.size();
            texts->push_back(text.substr(start, bar - start));
            start = bar + 1;
        }
    }
    u32 GetPackedSize(const void* value) override
    {
        u32 size = 4;
        // For example {"ab", "cdefg"} gives 4 + 8 + 12 = 24 bytes.
        for (const std::string& t : *static_cast<const Texts*>(value)) size += Padded(t.size());
        return size;
    }
    bool GetPackedSizeAt(const VLByteReader& in, u32* size) override
    {
        // Works on a copy, so the caller's reader stays where it was.
        VLByteReader peek = in;
        u32 m = peek.ReadU32();
        u32 total = 4;
        while (!peek.Failed() && m-- > 0) {
            const u32 length = peek.ReadU32();
            // The length is checked before it is padded, which could wrap.
            if (peek.Failed() || length > peek.Remaining() || Padded(length) - 4 > peek.Remaining()) return false;
            peek.Skip(Padded(length) - 4);
            total += Padded(length);
        }
        *size = total;
        return !peek.Failed();
    }
    void Pack(const void* value, VLByteWriter* out) override
    {
        const Texts& texts = *static_cast<const Texts*>(value);
        out->WriteU32(static_cast<u32>(texts.size()));
        for (const std::string& t : texts) {
            out->WriteString32(t);
            // Pads with zero bytes until the character count is a multiple of 4, matching Padded.
            for (std::size_t i = t.size(); i % 4 != 0; ++i) out->WriteU8(0);
        }
    }
    bool Unpack(void* value, VLByteReader* in, bool compareOnly) override
    {
        u32 size = 0;
        if (!GetPackedSizeAt(*in, &size)) {
            // Skipping one byte more than is left makes the reader fail, which is the rule for a
            // value that does not fit.
            in->Skip(in->Remaining() + 1);
            return false;
        }
        Texts read(in->ReadU32());
        for (std::string& t : read) {
            in->ReadString32(&t);
            // Steps over the padding: a 5-character text has Padded 12, so 12 − 4 − 5 = 3 bytes
            // are skipped.
            in->Skip(Padded(t.size()) - 4 - t.size());
        }
        Texts& current = *static_cast<Texts*>(value);
        const bool equal = current == read;
        // The read vector replaces the current one only when they differ and a write was asked
        // for.
        if (!compareOnly && !equal) current.swap(read);
        return equal;
    }
    void* GetElement(void* value, int element) override { return element == 0 ? value : nullptr; }

protected:
    u32 ElementCount() const override { return 1; }

private:
    // The u32 length field plus the characters rounded up to 4: length 5 gives 4 + 8 = 12.
    static u32 Padded(std::size_t length) { return static_cast<u32>(4 + ((length + 3) & ~std::size_t(3))); }
};

} // namespace vlx
