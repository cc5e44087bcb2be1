#pragma once
// The video-sprite format on its own: the header check, the frame table and
// the run-length code of one frame.
#include <vector>
#include "VLVsprHeader.h"

namespace vlx {

class VLVsprReader {
public:
    static constexpr u32 kNewestVersion = 0x10000;
    // The side every graphic device makes, taken while the device's own
    // largest side is not known.
    static constexpr u32 kSafeSide = 2048;
    // A frame record before its code: a word that must be 0, the code's size.
    static constexpr u32 kFrameHeadSize = 8;

    // The 40 header bytes of a file of fileSize bytes. Refused: another magic,
    // a newer version, no frame, a side above maxSide, or a palette and frame
    // table that do not fit in the file.
    static bool ReadHeader(const u8* bytes, std::size_t size, u64 fileSize, u32 maxSide, VLVsprHeader* out);
    // frameCount offsets from the frame table's bytes.
    static bool ReadFrameTable(const u8* bytes, std::size_t size, u32 frameCount, std::vector<u32>* out);
    // Fills `pixels` (its whole size) from the code; a run that would pass
    // the end is cut there, and code that ends early leaves the rest as it was.
    static void Decode(const u8* code, std::size_t size, std::vector<u8>* pixels);
};

} // namespace vlx
