/*
 * Parses a video sprite's fixed parts and its frame code. ReadHeader checks the 40-byte header's
 * magic, version, frame count, picture size and table size against the file. ReadFrameTable reads
 * one offset per frame. Decode expands one frame's run-length code into palette indices. All reads
 * go through VLByteReader, and its Failed flag is checked after each group of reads.
 */
#include "VLVsprReader.h"
#include <cstring>
#include "vlx/VLByteReader.h"

namespace vlx {

bool VLVsprReader::ReadHeader(const u8* bytes, std::size_t size, u64 fileSize, u32 maxSide, VLVsprHeader* out)
{
    VLByteReader in(bytes, size);
    u8 magic[4] = {};
    if (!in.ReadBytes(magic, 4) || std::memcmp(magic, "VSPR", 4) != 0) return false;
    VLVsprHeader header;
    header.version = in.ReadU32();
    header.frameCount = in.ReadU32();
    header.framesPerSecond = in.ReadU32();
    header.keyInterval = in.ReadU32();
    header.width = in.ReadU32();
    header.height = in.ReadU32();
    header.xOffset = in.ReadS32();
    header.yOffset = in.ReadS32();
    // Four bytes of magic, eight 4-byte fields and these 4 skipped bytes make up the 40-byte
    // header.
    in.Skip(4);
    if (in.Failed() || header.version > kNewestVersion || header.frameCount == 0) return false;
    if (header.width > maxSide || header.height > maxSide) return false;
    // With 100 frames, 1064 + 400 = 1464 bytes must fit in the file; the sum is 64-bit so a huge
    // count cannot wrap.
    if (VLVsprHeader::kFrameTableOffset + 4ull * header.frameCount > fileSize) return false;
    *out = header;
    return true;
}

bool VLVsprReader::ReadFrameTable(const u8* bytes, std::size_t size, u32 frameCount, std::vector<u32>* out)
{
    VLByteReader in(bytes, size);
    // The size is checked before the resize, so a bad count allocates nothing.
    if (4ull * frameCount > size) return false;
    out->resize(frameCount);
    for (u32& offset : *out) offset = in.ReadU32();
    return !in.Failed();
}

void VLVsprReader::Decode(const u8* code, std::size_t size, std::vector<u8>* pixels)
{
    VLByteReader in(code, size);
    std::size_t at = 0;
    const std::size_t total = pixels->size();
    while (at < total && in.Remaining() > 0) {
        const u8 control = in.ReadU8();
        // The low 7 bits give the run length, and 127 means a 16-bit length follows. The high bit
        // marks a fill run of one value; otherwise the bytes are copied. For example 0x85 then 3
        // fills five pixels with index 3.
        std::size_t length = control & 0x7F;
        if (length == 0x7F) length = in.ReadU16();
        if (in.Failed()) return;
        const std::size_t room = total - at;
        if (control & 0x80) {
            const u8 value = in.ReadU8();
            if (in.Failed()) return;
            // A run longer than the space left in the picture is cut down to that space.
            std::memset(pixels->data() + at, value, length < room ? length : room);
            at += length < room ? length : room;
            continue;
        }
        // A copy run takes the bytes there are, up to the end of the picture.
        std::size_t count = length < room ? length : room;
        // A code that ends early copies the bytes it has; pixels past them keep what the caller
        // put there.
        if (count > in.Remaining()) count = in.Remaining();
        in.ReadBytes(pixels->data() + at, count);
        at += count;
        if (length > count) in.Skip(length - count < in.Remaining() ? length - count : in.Remaining());
    }
}

} // namespace vlx
