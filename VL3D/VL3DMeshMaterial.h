#pragma once
#include <string>
#include <vector>
#include "vlx/VLMath.h"

namespace vlx {

// A material of a mesh file: the render states it sets, its name and its
// texture file names (one per stage).
struct VL3DMeshMaterial {
    std::string name;
    VLMaterial material;
    std::vector<std::string> textures;
};

} // namespace vlx
