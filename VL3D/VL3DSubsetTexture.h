#pragma once
#include <string>

namespace vlx {

class IVLResourceTexture;

// A texture a subset's material names, as loaded for one mesh.
struct VL3DSubsetTexture {
    std::string name;   // as the material names it
    std::string path;   // what is loaded now
    std::string title;  // stays the first file's title across replacements
    IVLResourceTexture* texture = nullptr;  // one reference
};

} // namespace vlx
