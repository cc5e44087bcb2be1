#pragma once
#include <string>

namespace vlx {

class IVLResourceTexture;

// A texture the host hands a mesh for all its subsets, and what replaced it.
struct VL3DMeshTexture {
    IVLResourceTexture* given = nullptr;        // not referenced
    IVLResourceTexture* replacement = nullptr;  // one reference
    std::string title;
};

} // namespace vlx
