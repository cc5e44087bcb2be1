#pragma once
#include "vlx/VLMath.h"

namespace vlx {

// The summed blendshape offsets of one vertex.
struct VL3DVertexDelta {
    VLVector3 position;
    VLVector3 normal;
};

} // namespace vlx
