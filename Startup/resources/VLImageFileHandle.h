#pragma once
#include <string>
#include "vlx/IVLFile.h"
#include "vlx/VLImageInfo.h"

namespace vlx {

// What every open image file of the uncompressed readers holds.
struct VLImageFileHandle {
    VLImageInfo info;
    IVLFile* file = nullptr;
    VLFileHandle fileHandle = nullptr;
    u32 dataOffset = 0;    // where the pixel data begins
    u32 bytesPerPixel = 0; // 3 or 4
    bool bottomUp = false;
    u32 fileSize = 0;
    std::string path;
};

} // namespace vlx
