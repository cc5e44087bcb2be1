#pragma once
#include "VLTypes.h"

namespace vlx {

// Pixel layout 0: 32-bit pixels, bytes blue, green, red, alpha (the word
// 0xAARRGGBB), top row first, rows packed.
enum VLImageFormat : u32 { VL_IMAGE_BGRA = 0 };

// The description an image reader gives of an open image.
struct VLImageInfo {
    u32 format = VL_IMAGE_BGRA;
    u32 width = 0;
    u32 height = 0;
    u32 byteSize = 0; // width x height x 4: the size of the buffer Read fills
    bool hasAlpha = false;
};

} // namespace vlx
