#pragma once
#include <string>
#include <vector>
#include "vlx/VLMath.h"

namespace vlx {

// One target of a blendshape file: offsets of some vertices of one subset.
// The indices are checked against the subset when a mesh takes the target.
struct VL3DBlendshapeTarget {
    std::string name;
    std::string subsetName;
    std::vector<u16> indices;
    std::vector<VLVector3> positionDeltas;
    std::vector<VLVector3> normalDeltas;
};

} // namespace vlx
