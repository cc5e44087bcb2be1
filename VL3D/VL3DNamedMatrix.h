#pragma once
#include <string>
#include "vlx/VLMath.h"

namespace vlx {

// A locator or an attachment point of a mesh: a named matrix in mesh space.
struct VL3DNamedMatrix {
    std::string name;
    VLMatrix4 matrix;
};

} // namespace vlx
