/*
 * Handles an attribute whose value is a single vector of 2D points. It has no text form. Packed
 * form is a u32 count followed by an s32 x and an s32 y for each point. Unpack checks the full
 * size first and replaces the held vector only when it differs.
 */
#pragma once
#include <vector>
#include "VLAttributeManipulatorTempl.h"
#include "vlx/VL2DTempl.h"

namespace vlx {

// One growable array of points; no text form.
// Packed: u32 n, then n times {s32 x, s32 y}.
class VLAttributeManipulator_array_vlpos2d : public VLAttributeManipulatorTempl<std::vector<VLPos2D>> {
public:
    typedef std::vector<VLPos2D> Points;
    using VLAttributeManipulatorTempl::VLAttributeManipulatorTempl;

    void Init() override
    {
        // The value is one container: its size lies in its packed form.
        entry_->valueSize = Count();
        Install(VLValueEncoding::PositionArray<VLPos2D>());
    }
    // There is no text form: the output and the cursor are left untouched.
    void ElementToText(std::string*, const u8**, int) override {}
    void ElementFromText(void*, const std::string&, int) override {}
    u32 GetPackedSize(const void* value) override
    {
        // For example 3 points give 4 + 3 × 8 = 28 bytes.
        return 4 + 8 * static_cast<u32>(static_cast<const Points*>(value)->size());
    }
    bool GetPackedSizeAt(const VLByteReader& in, u32* size) override
    {
        VLByteReader peek = in;
        // Held as u64, since in u32 0x20000000 × 8 would wrap to 0.
        const u64 n = peek.ReadU32();
        if (peek.Failed() || n * 8 > peek.Remaining()) return false;
        *size = static_cast<u32>(4 + 8 * n);
        return true;
    }
    void Pack(const void* value, VLByteWriter* out) override
    {
        const Points& points = *static_cast<const Points*>(value);
        out->WriteU32(static_cast<u32>(points.size()));
        for (const VLPos2D& p : points) {
            out->WriteS32(p.x);
            out->WriteS32(p.y);
        }
    }
    bool Unpack(void* value, VLByteReader* in, bool compareOnly) override
    {
        u32 size = 0;
        if (!GetPackedSizeAt(*in, &size)) {
            // Skipping past the end makes the reader fail, as the rule for a value that does not
            // fit requires.
            in->Skip(in->Remaining() + 1);
            return false;
        }
        // The count is read again and sizes the vector; the check above guarantees the points are
        // there.
        Points read(in->ReadU32());
        for (VLPos2D& p : read) {
            p.x = in->ReadS32();
            p.y = in->ReadS32();
        }
        Points& current = *static_cast<Points*>(value);
        const bool equal = current == read;
        if (!compareOnly && !equal) current.swap(read);
        return equal;
    }
    void* GetElement(void* value, int element) override { return element == 0 ? value : nullptr; }

protected:
    u32 ElementCount() const override { return 1; }
};

} // namespace vlx
