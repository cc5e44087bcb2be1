#pragma once
#include <algorithm>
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

    // Every index names one of the subset's vertices.
    bool FitsVertexCount(u32 vertexCount) const
    {
        return std::all_of(indices.begin(), indices.end(), [vertexCount](u16 index) { return index < vertexCount; });
    }
};

} // namespace vlx
