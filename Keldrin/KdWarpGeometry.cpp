/*
 * Places warp quads on the cube around a warp unit and tests picking rays against them. FaceMatrix
 * serves rotations from a table built once. QuadVertices lays a quad on the plane z = 1 of face
 * space, and WorldMatrix turns, scales and places that plane. HitQuad transforms the four vertices
 * by such a matrix, splits the quad into two triangles and returns the texture coordinates where
 * the segment crosses the first triangle it hits.
 */
#include "KdWarpGeometry.h"

namespace vlx {

namespace {

struct FaceTable {
    VLMatrix4 faces[6];
    FaceTable()
    {
        VLMatrix4 r;
        // r, rr and rrr are one, two and three quarter turns by the second Euler angle; faces 2
        // and 3 are quarter turns either way by the first.
        MatrixFromEuler(r, {0, VL_HALF_PI, 0});
        VLMatrix4 rr, rrr;
        MultiplyMatrix(r, rr, r);
        MultiplyMatrix(rr, rrr, r);
        faces[0] = r;
        faces[5] = rr;
        faces[1] = rrr;
        MatrixFromEuler(faces[2], {-VL_HALF_PI, 0, 0});
        MatrixFromEuler(faces[3], {VL_HALF_PI, 0, 0});
    }
};

VLVector3 Transform(const VLMatrix4& m, const KdWarpVertex& v)
{
    VLVector3 out;
    TransformPoint(m, {v.x, v.y, v.z}, out);
    return out;
}

// The segment against one triangle: the crossing of its line with the
// triangle's plane, inside all three edges and between the segment's ends.
bool HitTriangle(const VLVector3& a, const VLVector3& b, const VLVector3& c, const VLVector3& from,
                 const VLVector3& to, VLVector3* at)
{
    const VLVector3 normal = VectorCross(VectorSubtract(b, a), VectorSubtract(c, a));
    const VLVector3 direction = VectorSubtract(to, from);
    const float facing = VectorDot(normal, direction);
    // A segment parallel to the plane never hits, and the division below needs a nonzero facing.
    if (facing == 0.0f) return false;
    // t is the fraction along the segment where its line meets the plane.
    const float t = VectorDot(normal, VectorSubtract(a, from)) / facing;
    const VLVector3 p = VectorAdd(from, VectorScale(direction, t));
    const float s1 = VectorDot(normal, VectorCross(VectorSubtract(b, a), VectorSubtract(p, a)));
    const float s2 = VectorDot(normal, VectorCross(VectorSubtract(c, b), VectorSubtract(p, b)));
    const float s3 = VectorDot(normal, VectorCross(VectorSubtract(a, c), VectorSubtract(p, c)));
    // The three edge tests share one sign inside the triangle; accepting either sign makes the
    // winding order irrelevant.
    const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    if (!inside) return false;
    const float length = VectorDot(direction, direction);
    const VLVector3 fromStart = VectorSubtract(p, from), fromEnd = VectorSubtract(p, to);
    // Both squared distances must be below the squared length. From (0,0,0) to (0,0,10) against
    // the plane z = 4, 16 and 36 are below 100, a hit. Against z = 12, 144 is not below 100, a
    // miss. A crossing exactly at an end also misses.
    if (!(VectorDot(fromStart, fromStart) < length && length > VectorDot(fromEnd, fromEnd))) return false;
    *at = p;
    return true;
}

// Barycentric weights of p in the triangle, applied to the vertices' uv.
void Interpolate(const VLVector3& a, const VLVector3& b, const VLVector3& c, const KdWarpVertex& va,
                 const KdWarpVertex& vb, const KdWarpVertex& vc, const VLVector3& p, float* u, float* v)
{
    const VLVector3 e0 = VectorSubtract(b, a), e1 = VectorSubtract(c, a), e2 = VectorSubtract(p, a);
    const float d00 = VectorDot(e0, e0), d01 = VectorDot(e0, e1), d11 = VectorDot(e1, e1);
    const float d20 = VectorDot(e2, e0), d21 = VectorDot(e2, e1);
    const float denominator = d00 * d11 - d01 * d01;
    float wb = 0, wc = 0;
    // A degenerate triangle leaves both weights 0, so the result is vertex a's uv.
    if (denominator != 0.0f) {
        wb = (d11 * d20 - d01 * d21) / denominator;
        wc = (d00 * d21 - d01 * d20) / denominator;
    }
    // At p = b the weights are wa 0, wb 1 and wc 0, which gives b's uv.
    const float wa = 1.0f - wb - wc;
    *u = wa * va.u + wb * vb.u + wc * vc.u;
    *v = wa * va.v + wb * vb.v + wc * vc.v;
}

} // namespace

const VLMatrix4& KdWarpGeometry::FaceMatrix(int face)
{
    // A function-local static, built at the first call.
    static const FaceTable table;
    return table.faces[face];
}

void KdWarpGeometry::QuadVertices(float x1, float y1, float x2, float y2, KdWarpVertex out[4])
{
    const float xs[4] = {x1, x1, x2, x2}, ys[4] = {y1, y2, y2, y1};
    // v runs downwards: the bottom edge y1 gets v 1 and the top edge y2 gets v 0.
    const float us[4] = {0, 0, 1, 1}, vs[4] = {1, 0, 0, 1};
    for (int k = 0; k < 4; ++k) {
        out[k] = KdWarpVertex();
        out[k].x = xs[k];
        out[k].y = ys[k];
        out[k].z = 1.0f;
        out[k].ny = 1.0f;
        out[k].colour = 0xFFFFFFFFu;
        out[k].u = us[k];
        out[k].v = vs[k];
    }
}

VLMatrix4 KdWarpGeometry::WorldMatrix(int face, const VLMatrix4& unitWorld, float sizeFactor)
{
    VLMatrix4 scale;
    // SizeFactor 2 puts the face plane 200 units from the unit, with a full-face quad spanning
    // ±200 before placement.
    scale.m[0] = scale.m[5] = scale.m[10] = sizeFactor * 100.0f;
    VLMatrix4 scaled, world;
    MultiplyMatrix(scale, scaled, FaceMatrix(face)); // the face first, then the scale
    MultiplyMatrix(unitWorld, world, scaled);        // then the unit's placement
    return world;
}

bool KdWarpGeometry::HitQuad(const VLMatrix4& world, const KdWarpVertex vertices[4], const VLSegment& ray, float* u,
                             float* v)
{
    const VLVector3 from{ray.fromX, ray.fromY, ray.fromZ}, to{ray.toX, ray.toY, ray.toZ};
    VLVector3 p[4];
    for (int k = 0; k < 4; ++k) p[k] = Transform(world, vertices[k]);
    const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    // Triangle 0 1 2 is tried first, so a hit on the shared diagonal takes its uv.
    for (const auto& t : triangles) {
        VLVector3 at;
        if (!HitTriangle(p[t[0]], p[t[1]], p[t[2]], from, to, &at)) continue;
        Interpolate(p[t[0]], p[t[1]], p[t[2]], vertices[t[0]], vertices[t[1]], vertices[t[2]], at, u, v);
        return true;
    }
    return false;
}

} // namespace vlx
