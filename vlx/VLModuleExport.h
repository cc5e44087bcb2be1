#pragma once
// What every module library does on its side of the module protocol.
#include "VLAllocator.h"
#include "VLModuleCreateInfo.h"

// The only two symbols a module library exports.
#define VL_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace vlx {

// The host allocator as installed by the module's DllCreateModule. The
// module's operator new and delete are the host's own (the host exports
// them), so every block may be freed on either side of the boundary; this
// copy serves the module's explicit calls to the two families.
inline VLAllocator& ModuleAllocator()
{
    static VLAllocator allocator{nullptr, nullptr, nullptr};
    return allocator;
}

inline void InstallAllocator(const VLAllocator* allocator)
{
    if (allocator) ModuleAllocator() = *allocator;
}

} // namespace vlx
