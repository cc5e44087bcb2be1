#pragma once
#include "VLTypes.h"

namespace vlx {

// A screen mode, exchanged between the graphic manager and the device.
struct VLScreenMode {
    s32 width = 0;
    s32 height = 0;
    s32 bufferWidth = 0;   // 0 in a request means width
    s32 bufferHeight = 0;  // 0 in a request means height
    s32 antialiasing = 0;  // 0, or 2..16
    u8 fullscreen = 0;
    u8 vsync = 0;
};

} // namespace vlx
