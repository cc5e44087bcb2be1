#pragma once
#include "VLImageFileHandle.h"

namespace vlx {

// One open TGA file.
struct VLTgaHandle : VLImageFileHandle {
    u32 imageType = 0; // 2 raw, 10 run-length
};

} // namespace vlx
