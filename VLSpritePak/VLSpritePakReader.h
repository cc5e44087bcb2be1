#pragma once
// The sprite-pack format on its own, apart from any file system: the header
// check, one directory entry at a time, and the size of a page's blocks.
#include "VLSpritePakEntry.h"
#include "VLSpritePakHeader.h"

namespace vlx {

class VLSpritePakReader {
public:
    // Longest stored name (its terminator included) that is accepted.
    static constexpr u32 kMaxNameLength = 4096;
    // The largest page side taken while the device's own is not known: no
    // device makes larger textures.
    static constexpr u32 kLargestSide = 32768;
    // An entry after its name: left, top, right, bottom, page, a word not read.
    static constexpr u32 kRecordSize = 24;

    // The 40 header bytes of a file of fileSize bytes. Refused: another magic,
    // a pixel format above 3, a page side above maxSide, a page table that
    // cannot fit in the file, or pages whose blocks together claim more bytes
    // than the whole file holds.
    static bool ReadHeader(const u8* bytes, std::size_t size, u64 fileSize, u32 maxSide, VLSpritePakHeader* out);
    // The texture format of the pages (VLTextureFormat 1, 3 or 5).
    static s32 TextureFormat(const VLSpritePakHeader& header);
    // Bytes of the compressed blocks of a page.
    static u64 PageBytes(const VLSpritePakHeader& header, u32 page);
    // An entry's body (its name's `nameLength` bytes and its record) from
    // `bytes`; the name ends at its first zero byte. False when the body is
    // short or the rectangle does not lie on one of the pack's pages.
    static bool ReadEntry(const VLSpritePakHeader& header, const u8* bytes, std::size_t size, u32 nameLength,
                          VLSpritePakEntry* out);
};

} // namespace vlx
