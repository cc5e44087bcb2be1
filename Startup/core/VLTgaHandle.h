#pragma once
#include <string>
#include "vlx/IVLFile.h"
#include "vlx/VLImageInfo.h"

namespace vlx {

// One open TGA file.
struct VLTgaHandle {
    VLImageInfo info;
    IVLFile* file = nullptr;
    VLFileHandle fileHandle = nullptr;
    u32 dataOffset = 0;   // where the pixel data begins
    u32 bytesPerPixel = 0; // 3 or 4
    u32 imageType = 0;     // 2 raw, 10 run-length
    bool bottomUp = false;
    u32 fileSize = 0;
    std::string path;
};

} // namespace vlx
