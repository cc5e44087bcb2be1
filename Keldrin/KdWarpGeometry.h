#pragma once
// Where warp quads lie: the six faces of the cube around a warp unit, the
// four vertices of a quad on the plane z = 1 of face space, and the test of a
// picking ray against a quad.
#include "KdWarpVertex.h"

namespace vlx {

class KdWarpGeometry {
public:
    // Face f turns face space onto its side of the cube.
    static const VLMatrix4& FaceMatrix(int face);

    // The quad x1..x2, y1..y2: (x1, y1), (x1, y2), (x2, y2), (x2, y1) with
    // uv (0, 1), (0, 0), (1, 0), (1, 1); normal (0, 1, 0), colour white.
    static void QuadVertices(float x1, float y1, float x2, float y2, KdWarpVertex out[4]);

    // The face turned onto its side, scaled by SizeFactor x 100 about the
    // unit and then placed by the unit's world matrix.
    static VLMatrix4 WorldMatrix(int face, const VLMatrix4& unitWorld, float sizeFactor);

    // Whether the segment crosses the quad (triangles 0 1 2, then 0 2 3) placed
    // by the world matrix, between its two ends; u, v of the crossing point.
    static bool HitQuad(const VLMatrix4& world, const KdWarpVertex vertices[4], const VLSegment& ray, float* u,
                        float* v);
};

} // namespace vlx
