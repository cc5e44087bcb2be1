#pragma once
#include <vector>
#include "VL3DBlendshapeData.h"

namespace vlx {

// A blendshape as one mesh uses it: the subset each target changes, -1 for a
// target whose subset the mesh lacks or whose indices do not fit it.
struct VL3DMeshBlendshape {
    VL3DBlendshapeData* data = nullptr;  // one reference
    std::vector<int> subsetOfTarget;
};

} // namespace vlx
