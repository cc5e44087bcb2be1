#pragma once
#include "vlx/VLTypes.h"

namespace vlx {

class IVLResource;

// A resource made outside the cache but registered with it (run-time textures).
struct VLUnmanagedEntry {
    IVLResource* resource = nullptr;
    u32 age = 0xFFFFFFFF; // 0 after each use; the frame step leaves it alone
    bool freed = false;   // restored at the next use
    s32 prev = -1;
    s32 next = -1;
};

} // namespace vlx
