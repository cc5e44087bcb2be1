// Feeds arbitrary bytes to the video-sprite reader as a whole file: the
// header check, the frame table, and every frame record decoded in order,
// difference frames added to the frame before, as a video sprite plays them.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "VLVSPR/VLVsprReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vlx;
    VLVsprHeader header;
    if (!VLVsprReader::ReadHeader(data, size, size, VLVsprReader::kSafeSide, &header)) return 0;
    std::vector<u32> table;
    const u8* tableBytes = data + VLVsprHeader::kFrameTableOffset;
    if (!VLVsprReader::ReadFrameTable(tableBytes, size - VLVsprHeader::kFrameTableOffset, header.frameCount, &table))
        return 0;
    std::vector<u8> previous(static_cast<std::size_t>(header.width) * header.height, 0);
    for (u32 frame = 0; frame < table.size(); ++frame) {
        const u64 offset = table[frame];
        if (offset + VLVsprReader::kFrameHeadSize > size) continue;
        const u8* head = data + offset;
        if (head[0] | head[1] | head[2] | head[3]) continue;
        u64 codeSize = u32(head[4]) | u32(head[5]) << 8 | u32(head[6]) << 16 | u32(head[7]) << 24;
        const u64 left = size - offset - VLVsprReader::kFrameHeadSize;
        if (codeSize > left) codeSize = left;
        std::vector<u8> pixels(previous.size(), 0);
        VLVsprReader::Decode(head + VLVsprReader::kFrameHeadSize, static_cast<std::size_t>(codeSize), &pixels);
        if (!header.IsKeyFrame(frame))
            for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<u8>(pixels[i] + previous[i]);
        previous.swap(pixels);
    }
    return 0;
}
