#pragma once
#include "VLTypes.h"

namespace vlx {

// An image in memory for IVLImageUtils: 32-bit pixels, pitch in pixels from
// the start of one row to the start of the next.
struct VLImageBuffer {
    u32* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

} // namespace vlx
