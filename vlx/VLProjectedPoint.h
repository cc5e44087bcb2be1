#pragma once
#include "VLTypes.h"

namespace vlx {

// A 3D point projected by a camera: 2D screen pixels and its depth.
struct VLProjectedPoint {
    s32 x = 0;
    s32 y = 0;
    float depth = 0;
};

} // namespace vlx
