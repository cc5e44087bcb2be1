// Warp quads on the cube's faces and picking rays against them.
#include <gtest/gtest.h>
#include "KdWarpGeometry.h"

namespace keldrintest {

using namespace vlx;

namespace {

// Lifts a face-space point onto z = 1, the plane the quad vertices lie in, and maps it through the
// world matrix.
VLVector3 Place(const VLMatrix4& world, float x, float y)
{
    VLVector3 out;
    TransformPoint(world, {x, y, 1.0f}, out);
    return out;
}

void ExpectNear(const VLVector3& a, const VLVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

} // namespace

TEST(WarpGeometry, FacesSurroundTheUnitScaledBySizeFactor)
{
    const struct {
        int face;
        VLVector3 centre; // of the face, SizeFactor 1, unit at the origin
    } faces[] = {{0, {100, 0, 0}}, {1, {-100, 0, 0}}, {2, {0, 100, 0}},
                 {3, {0, -100, 0}}, {4, {0, 0, 100}}, {5, {0, 0, -100}}};
    const VLMatrix4 identity;
    for (const auto& f : faces) {
        SCOPED_TRACE(f.face);
        // Faces 0 to 5 sit on +x, -x, +y, -y, +z and -z, at 100 times SizeFactor from the unit.
        ExpectNear(Place(KdWarpGeometry::WorldMatrix(f.face, identity, 1.0f), 0, 0), f.centre);
        // Every face's corners lie on the cube's edges.
        const VLVector3 corner = Place(KdWarpGeometry::WorldMatrix(f.face, identity, 1.0f), 1, 1);
        // Corner (1, 1) lies 100 from the unit on all three axes, so the magnitudes add up to 300.
        EXPECT_NEAR(std::fabs(corner.x) + std::fabs(corner.y) + std::fabs(corner.z), 300.0f, 1e-3f);
    }
    // SizeFactor 2 about a unit at (10, 0, 5): 400 units from edge to edge, centred on the unit.
    VLMatrix4 unit;
    // m[12] and m[14] hold the x and z translation. Face 4 at SizeFactor 2 then sits at z = 5 +
    // 200 = 205, with x = 10 ± 200.
    unit.m[12] = 10;
    unit.m[14] = 5;
    const VLMatrix4 world = KdWarpGeometry::WorldMatrix(4, unit, 2.0f);
    ExpectNear(Place(world, -1, -1), {-190, -200, 205});
    ExpectNear(Place(world, 1, 1), {210, 200, 205});
}

TEST(WarpGeometry, QuadVerticesCarryTheirTextureCorners)
{
    KdWarpVertex v[4];
    // The arguments give face-space x from -1 to 0 and y from 0.5 to 1. u runs from 0 to 1 with x,
    // while v is 0 at the top edge y = 1 and 1 at the bottom.
    KdWarpGeometry::QuadVertices(-1.0f, 0.5f, 0.0f, 1.0f, v);
    const float expected[4][4] = {{-1, 0.5f, 0, 1}, {-1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0.5f, 1, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].x, expected[k][0]);
        EXPECT_EQ(v[k].y, expected[k][1]);
        EXPECT_EQ(v[k].z, 1.0f);
        EXPECT_EQ(v[k].u, expected[k][2]);
        EXPECT_EQ(v[k].v, expected[k][3]);
        EXPECT_EQ(v[k].ny, 1.0f);
        EXPECT_EQ(v[k].colour, 0xFFFFFFFFu);
    }
}

TEST(WarpGeometry, RaysHitQuadsBetweenTheirEnds)
{
    KdWarpVertex quad[4];
    KdWarpGeometry::QuadVertices(-1.0f, 0.5f, 0.0f, 1.0f, quad); // world x -100..0, y 50..100 on face 4
    const VLMatrix4 world = KdWarpGeometry::WorldMatrix(4, VLMatrix4(), 1.0f);
    const struct {
        const char* what;
        VLSegment ray;
        bool hit;
        float u, v;
    } cases[] = {
        {"through the middle", {0, 0, 0, -500, 750, 1000}, true, 0.5f, 0.5f},
        {"near the top left corner", {0, 0, 0, -990, 990, 1000}, true, 0.01f, 0.02f},
        {"beside it", {0, 0, 0, 500, 750, 1000}, false, 0, 0},
        {"ending before the face", {0, 0, 0, -25, 37.5f, 50}, false, 0, 0},
        {"starting behind the face", {-50, 75, 150, -50, 75, 1000}, false, 0, 0},
        {"parallel to the face", {-50, 75, 0, -40, 75, 0}, false, 0, 0},
        {"from inside the cube at a slant", {-80, 90, 0, -20, 55, 200}, true, 0.5f, 0.55f},
    };
    // The middle ray crosses z = 100 at (-50, 75), so u = (-50 + 100) / 100 = 0.5 and v = (100 -
    // 75) / 50 = 0.5. The slanted ray reaches z = 100 halfway along, at (-50, 72.5), so v = 0.55.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // u and v start at -1, so a hit that writes neither fails the checks.
        float u = -1, v = -1;
        EXPECT_EQ(KdWarpGeometry::HitQuad(world, quad, c.ray, &u, &v), c.hit);
        // A miss leaves u and v unchecked.
        if (!c.hit) continue;
        EXPECT_NEAR(u, c.u, 1e-3f);
        EXPECT_NEAR(v, c.v, 1e-3f);
    }
}

} // namespace keldrintest
