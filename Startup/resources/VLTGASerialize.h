#pragma once
// Writes images as uncompressed 24-bit TGA files (sprites saved by scripts).
#include <string>
#include "vlx/VLTypes.h"

namespace vlx {

class VLTGASerialize {
public:
    // The largest width and height the file's 16-bit header holds.
    static constexpr s32 kMaxSide = 0xFFFF;

    // size[0] x size[1] pixels, 0xAARRGGBB words, top row first; the alpha is
    // dropped. 0, the error of IVLFile::Open, or 1 for a size the format
    // cannot hold (outside 0-65535) or without a file system.
    static int WriteTGA(const std::string& path, const int size[2], const u32* pixels);
};

} // namespace vlx
