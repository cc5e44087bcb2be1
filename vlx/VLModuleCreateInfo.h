#pragma once
#include "IVLUnknown.h"
#include "VLAllocator.h"

namespace vlx {

// Handed by the module loader to every module's DllCreateModule.
struct VLModuleCreateInfo {
    IVLUnknown* core;              // the core's IVLUnknown face
    const VLAllocator* allocator;  // the host allocator
};

} // namespace vlx
