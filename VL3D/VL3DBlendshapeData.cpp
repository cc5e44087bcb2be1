/*
 * Reads a blendshape file into VL3DBlendshapeData. After the header and blendshape chunk, a target
 * count is followed by variable-length records from byte 16. ReadTarget reads each record and
 * reports its padded length so Parse can step on. Unload drops only the deltas; Replace accepts a
 * reload only when names, subsets and indices all match.
 */
#include "VL3DBlendshapeData.h"
#include <algorithm>
#include "VL3DFileHeader.h"

namespace vlx {

namespace {

const char* const kCorrupt = "Corrupt blendshape file";

// A record holds the count and the delta offset, counted from the record start, at its head, and
// the two names from byte 16. Count u16 indices follow the names, and count 24-byte deltas,
// position then normal, sit at the delta offset. The offset is widened to u64 so at + deltaOffset
// cannot wrap.
bool ReadTarget(VLByteReader& in, std::size_t at, VL3DBlendshapeTarget* target, std::size_t* length)
{
    in.Seek(at);
    const u32 count = in.ReadU32();
    const u32 deltaOffset = in.ReadU32();
    in.Seek(at + 16);
    target->name = ReadName32(in);
    target->subsetName = ReadName32(in);
    if (in.Failed() || !RangeFits(in.Position(), count, 2, in.Size()) ||
        !RangeFits(u64(at) + deltaOffset, count, 24, in.Size()))
        return false;
    for (u32 i = 0; i < count; ++i) target->indices.push_back(in.ReadU16());
    in.Seek(at + deltaOffset);
    for (u32 i = 0; i < count; ++i) {
        target->positionDeltas.push_back(ReadVector3(in));
        target->normalDeltas.push_back(ReadVector3(in));
    }
    *length = Align16(std::size_t(deltaOffset) + std::size_t(count) * 24);
    return !in.Failed();
}

} // namespace

const char* VL3DBlendshapeData::Parse(const u8* file, std::size_t size)
{
    Clear();

    VLByteReader header(file, size);
    VL3DFileHeader fileHeader;
    if (const char* refused = fileHeader.Read(header, "VLBL", "Not a blendshape file", false, kCorrupt))
        return refused;
    version = fileHeader.version;
    VL3DByteRange payload;
    bool corrupt = false;
    if (!fileHeader.FindChunk(file, size, VL3D_CHUNK_BLENDSHAPES, &payload, &corrupt))
        return corrupt ? kCorrupt : "No blendshape inside vlblend file";

    VLByteReader in(file + payload.offset, payload.size);
    const u32 count = in.ReadU32();
    if (in.Failed()) return kCorrupt;
    std::size_t at = 16;
    for (u32 t = 0; t < count; ++t) {
        VL3DBlendshapeTarget target;
        std::size_t length = 0;
        // A record shorter than its fixed part would not move the walk on.
        if (!ReadTarget(in, at, &target, &length) || length < 80) return kCorrupt;
        targets.push_back(std::move(target));
        at += length;
    }
    return nullptr;
}

int VL3DBlendshapeData::Unload()
{
    for (VL3DBlendshapeTarget& target : targets) {
        // Assigning empty vectors releases their storage; names and indices stay for Replace's
        // check.
        target.positionDeltas = std::vector<VLVector3>();
        target.normalDeltas = std::vector<VLVector3>();
    }
    return 0;
}

const char* VL3DBlendshapeData::Replace(VL3DResource* fresh)
{
    VL3DBlendshapeData& other = *static_cast<VL3DBlendshapeData*>(fresh);
    const auto same = [](const VL3DBlendshapeTarget& a, const VL3DBlendshapeTarget& b) {
        return a.name == b.name && a.subsetName == b.subsetName && a.indices == b.indices;
    };
    if (!std::equal(targets.begin(), targets.end(), other.targets.begin(), other.targets.end(), same))
        return "Blendshape file no longer fits the meshes that use it";
    version = other.version;
    // After the swap fresh holds the old targets.
    targets.swap(other.targets);
    return nullptr;
}

void VL3DBlendshapeData::Clear()
{
    version = 0;
    targets.clear();
}

} // namespace vlx
