/*
 * Checks the container's 16-byte header and finds a chunk in the table that follows it. Read fills
 * version and count, and FindChunk then walks count table entries of 16 bytes each, so Read must
 * run first.
 */
#include <cstring>
#include "VL3DFileHeader.h"

namespace vlx {

const char* VL3DFileHeader::Read(VLByteReader& in, const char* magic, const char* notKind, bool limitVersion,
                                 const char* corrupt)
{
    char found[4] = {};
    // A short read and a wrong magic both give notKind.
    if (!in.ReadBytes(found, sizeof found) || std::memcmp(found, magic, sizeof found) != 0) return notKind;
    version = in.ReadU32();
    count = in.ReadU32();
    in.ReadU32();
    // One failure check after the three reads covers all of them.
    if (in.Failed()) return corrupt;
    if (limitVersion && version > VL3D_FLAT_VERSION) return "File version is too high";
    return nullptr;
}

bool VL3DFileHeader::FindChunk(const u8* file, std::size_t size, u32 type, VL3DByteRange* out, bool* corrupt) const
{
    *corrupt = false;
    // The whole table must fit before any entry is read: count 3 needs the bytes from 16 up to 64.
    if (!RangeFits(16, count, 16, size)) {
        *corrupt = true;
        return false;
    }
    VLByteReader in(file, size);
    in.Seek(16);
    for (u32 i = 0; i < count; ++i) {
        const u32 chunkType = in.ReadU32();
        const u32 offset = in.ReadU32();
        const u32 chunkSize = in.ReadU32();
        in.ReadU32();
        // Only the first entry of the wanted type counts, and the ranges of entries of other types
        // are never checked.
        if (chunkType != type) continue;
        if (!RangeFits(offset, chunkSize, 1, size)) {
            *corrupt = true;
            return false;
        }
        out->offset = offset;
        out->size = chunkSize;
        return true;
    }
    return false;
}

} // namespace vlx
