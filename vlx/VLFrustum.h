#pragma once
#include "VLMath.h"

namespace vlx {

// The view volume of a camera: planes with unit normals pointing out of the
// volume, so that a point p is inside when n.p + d <= 0 for all six.
struct VLFrustum {
    enum Plane { FAR_PLANE, NEAR_PLANE, LEFT_PLANE, RIGHT_PLANE, BOTTOM_PLANE, TOP_PLANE, PLANE_COUNT };

    // The camera's position when the planes were built.
    VLVector3 origin;
    VLPlane planes[PLANE_COUNT];
    // Holds the origin and the four corners of the far plane.
    VLBox box;
};

} // namespace vlx
