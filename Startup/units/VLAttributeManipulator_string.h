/*
 * Stores a std::string attribute and converts it to text and to a packed record. Init adds the
 * string encoding to the base's setup. Pack writes the layout that PaddedSize measures, and Unpack
 * checks a record with GetPackedSizeAt before reading it. GetElement gives element 0 only.
 */
#pragma once
#include "VLAttributeManipulatorTempl.h"

namespace vlx {

// count texts; the text form and the packed form carry the first one.
// Packed: u32 length, the characters, padding to a multiple of 4.
class VLAttributeManipulator_string : public VLAttributeManipulatorTempl<std::string> {
public:
    using VLAttributeManipulatorTempl::VLAttributeManipulatorTempl;

    void Init() override
    {
        VLAttributeManipulatorTempl::Init();
        Install(VLValueEncoding::String());
    }
    void ElementToText(std::string* out, const u8** cursor, int) override
    {
        *out = *reinterpret_cast<const std::string*>(*cursor);
    }
    void ElementFromText(void* value, const std::string& text, int) override
    {
        *static_cast<std::string*>(value) = text;
    }
    u32 GetPackedSize(const void* value) override { return PaddedSize(First(value).size()); }
    bool GetPackedSizeAt(const VLByteReader& in, u32* size) override
    {
        // The length is read from a copy of the reader, so the caller's position is unchanged; the
        // padded size is then checked against what remains from the length field on.
        VLByteReader peek = in;
        const u32 length = peek.ReadU32();
        if (peek.Failed() || length > peek.Remaining()) return false;
        *size = PaddedSize(length);
        return *size <= in.Remaining();
    }
    void Pack(const void* value, VLByteWriter* out) override
    {
        const std::string& text = First(value);
        out->WriteString32(text);
        // Zero bytes pad the text to a multiple of 4: a 5-character text gets 3, making 4 + 5 + 3
        // = 12 bytes, which is PaddedSize(5).
        for (u32 i = static_cast<u32>(text.size()); i % 4 != 0; ++i) out->WriteU8(0);
    }
    bool Unpack(void* value, VLByteReader* in, bool compareOnly) override
    {
        u32 size = 0;
        if (!GetPackedSizeAt(*in, &size)) {
            in->Skip(in->Remaining() + 1);
            return false;
        }
        // The text is compared and copied where it lies in the record.
        const u32 length = in->ReadU32();
        const char* text = reinterpret_cast<const char*>(in->Peek(length));
        in->Skip(size - 4);
        std::string& current = *static_cast<std::string*>(value);
        // Equal only when the stored text is exactly these length characters; with compareOnly the
        // value is left as it was.
        const bool equal = current.compare(0, std::string::npos, text, length) == 0;
        if (!compareOnly && !equal) current.assign(text, length);
        return equal;
    }
    void* GetElement(void* value, int element) override { return element == 0 ? value : nullptr; }

private:
    static const std::string& First(const void* value) { return *static_cast<const std::string*>(value); }
    static u32 PaddedSize(std::size_t length) { return static_cast<u32>(4 + ((length + 3) & ~std::size_t(3))); }
};

} // namespace vlx
