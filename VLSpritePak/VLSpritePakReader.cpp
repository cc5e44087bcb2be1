/*
 * Parses the sprite-pack format from bytes in memory through VLByteReader. ReadHeader checks the
 * header against the file size and the largest allowed side. PageBytes, built on TextureFormat,
 * gives the compressed size of a page, which ReadHeader uses for its size check. ReadEntry decodes
 * one directory entry and keeps it only when its rectangle lies on one of the header's pages.
 */
#include "VLSpritePakReader.h"
#include <cstring>
#include "vlx/VLByteReader.h"
#include "vlx/VLTextureDesc.h"

namespace vlx {

bool VLSpritePakReader::ReadHeader(const u8* bytes, std::size_t size, u64 fileSize, u32 maxSide,
                                   VLSpritePakHeader* out)
{
    VLByteReader in(bytes, size);
    u8 magic[4] = {};
    if (!in.ReadBytes(magic, 4) || std::memcmp(magic, "SPRP", 4) != 0) return false;
    in.Skip(4);
    VLSpritePakHeader header;
    header.pageCount = in.ReadU32();
    header.entryCount = in.ReadU32();
    header.pageWidth = in.ReadU32();
    header.pageHeight = in.ReadU32();
    header.lastPageWidth = in.ReadU32();
    header.lastPageHeight = in.ReadU32();
    header.pixelFormat = in.ReadU32();
    in.Skip(4);
    // Failed covers every earlier read at once; only pixel formats 0 to 3 pass.
    if (in.Failed() || header.pixelFormat > 3) return false;
    if (header.pageWidth > maxSide || header.pageHeight > maxSide || header.lastPageWidth > maxSide ||
        header.lastPageHeight > maxSide)
        return false;
    // The page table holds 4 bytes per page after the header, so 3 pages need a file of at least
    // 52 bytes.
    if (VLSpritePakHeader::kSize + 4ull * header.pageCount > fileSize) return false;
    // The page textures are as large as the pages claim: a few bytes must not
    // make gigabytes. Every page but the last has the same size.
    if (header.pageCount > 0) {
        // For example, three pages with DXT1 at 256x256 and a last page of 100x60: 2 × 32768 + 25
        // × 15 × 8 = 68536 bytes, which must not exceed the file size.
        const u64 claimed =
            u64(header.pageCount - 1) * PageBytes(header, 0) + PageBytes(header, header.pageCount - 1);
        if (claimed > fileSize) return false;
    }
    *out = header;
    return true;
}

s32 VLSpritePakReader::TextureFormat(const VLSpritePakHeader& header)
{
    switch (header.pixelFormat) {
    case 2:
        return VL_TEXTURE_DXT3;
    case 3:
        return VL_TEXTURE_DXT5;
    default:
        // Formats 0 and 1 both give DXT1.
        return VL_TEXTURE_DXT1;
    }
}

u64 VLSpritePakReader::PageBytes(const VLSpritePakHeader& header, u32 page)
{
    // Sides round up to whole 4x4 blocks: a width of 10 gives 3 blocks.
    const u64 blocks = (u64(header.WidthOf(page)) + 3) / 4 * ((u64(header.HeightOf(page)) + 3) / 4);
    return blocks * (TextureFormat(header) == VL_TEXTURE_DXT1 ? 8 : 16);
}

bool VLSpritePakReader::ReadEntry(const VLSpritePakHeader& header, const u8* bytes, std::size_t size, u32 nameLength,
                                  VLSpritePakEntry* out)
{
    VLByteReader in(bytes, size);
    std::string name;
    if (!in.ReadString(&name, nameLength)) return false;
    const std::size_t zero = name.find('\0');
    if (zero != std::string::npos) name.resize(zero);
    VLSpritePakEntry entry;
    entry.name = name;
    entry.left = in.ReadU32();
    entry.top = in.ReadU32();
    entry.right = in.ReadU32();
    entry.bottom = in.ReadU32();
    entry.page = in.ReadU32();
    in.Skip(4);
    if (in.Failed()) return false;
    // A rectangle off its page would point the sprite's mask outside the page's.
    if (entry.page >= header.pageCount || entry.left > entry.right || entry.top > entry.bottom ||
        entry.right > header.WidthOf(entry.page) || entry.bottom > header.HeightOf(entry.page))
        return false;
    *out = entry;
    return true;
}

} // namespace vlx
