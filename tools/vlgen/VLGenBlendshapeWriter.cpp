/*
 * Serializes a VLGenBlendshape: a 16-byte head with the target count, then each target's head,
 * indices and deltas. The payload goes behind a 16-byte header and one chunk-table entry that puts
 * it at offset 32.
 */
#include "VLGenBlendshape.h"
#include "VLGenByteWriter.h"

namespace vlgen {

std::vector<std::uint8_t> VLGenBlendshapeWriter::Write(const VLGenBlendshape& b, std::uint32_t version)
{
    VLGenByteWriter w;
    w.U32(static_cast<std::uint32_t>(b.targets.size()));
    w.Zeros(12);
    for (const VLGenBlendshape::Target& t : b.targets) {
        const std::size_t start = w.Size();
        // Deltas follow the 80-byte head (counts and two names) and the 2-byte indices, rounded up
        // to 16 from the target's start: 3 indices give 86, so 96.
        const std::uint32_t deltaOffset = static_cast<std::uint32_t>((80 + 2 * t.indices.size() + 15) / 16 * 16);
        w.U32(static_cast<std::uint32_t>(t.indices.size()));
        w.U32(deltaOffset);
        w.Zeros(8);
        w.Name32(t.name);
        w.Name32(t.subset);
        for (std::uint16_t i : t.indices) w.U16(i);
        w.PadTo(start + deltaOffset);
        for (const auto& d : t.deltas) w.Floats(d.data(), 6);
        w.Pad16();
    }

    VLGenByteWriter file;
    for (char c : {'V', 'L', 'B', 'L'}) file.U8(static_cast<std::uint8_t>(c));
    file.U32(version);
    file.U32(1);
    file.U32(0);
    file.U32(5);
    file.U32(32);
    file.U32(static_cast<std::uint32_t>(w.Size()));
    file.U32(0);
    file.Raw(w.Bytes());
    return file.Bytes();
}

} // namespace vlgen
