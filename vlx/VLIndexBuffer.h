#pragma once
#include "VLTypes.h"

namespace vlx {

// A 16-bit device index buffer; a plain record, not reference counted.
// deviceBuffer belongs to the graphic device.
struct VLIndexBuffer {
    u32 count = 0;
    void* deviceBuffer = nullptr;
};

} // namespace vlx
