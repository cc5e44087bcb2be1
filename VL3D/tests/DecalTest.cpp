// Decals shot onto meshes of the real module, read back from what they draw:
// the triangles handed to the device from memory, their vertex alpha and
// texture coordinates, and the world transform in front of the surface.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "FakeMeshUnit.h"
#include "StaticMeshBuilder.h"
#include "MeshFixture.h"
#include "VL3D.h"
#include "vlx/IVLDecal.h"

namespace vl3dtest {
namespace {

VLVector3 At(const VLVertex& v) { return {v.x, v.y, v.z}; }

// The area of every triangle drawn, summed.
float DrawnArea(const RecordingDevice::UserDraw& draw)
{
    float area = 0;
    for (std::size_t t = 0; t + 2 < draw.indices.size(); t += 3)
        area += VectorLength(TriangleNormal(At(draw.vertices[draw.indices[t]]), At(draw.vertices[draw.indices[t + 1]]),
                                            At(draw.vertices[draw.indices[t + 2]]))) / 2;
    return area;
}

struct Extent {
    VLVector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    void Add(const VLVector3& p)
    {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
};

class DecalTest : public MeshFixture {
protected:
    // The mesh as a mesh unit would hand it to the decal.
    FakeMeshUnit& Target(const std::string& name, const StaticMeshBuilder& builder)
    {
        Put(name, builder.Write());
        IVLMesh* mesh = Make(name, VL_MESH_KEEP_GEOMETRY);
        targets_.push_back(std::make_unique<FakeMeshUnit>(mesh));
        return *targets_.back();
    }
    FakeMeshUnit& Ground()
    {
        StaticMeshBuilder b;
        b.Quad({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}, {0, 1, 0});
        return Target("ground.vlmesh", b);
    }
    // The unit cube of the generator: y from 0 to 1, x and z from -0.5 to 0.5.
    FakeMeshUnit& Box()
    {
        StaticMeshBuilder b;
        const float l = -0.5f, h = 0.5f;
        b.Quad({l, 0, l}, {l, 1, l}, {h, 1, l}, {h, 0, l}, {0, 0, -1});
        b.Quad({l, 0, h}, {l, 1, h}, {h, 1, h}, {h, 0, h}, {0, 0, 1});
        b.Quad({l, 0, l}, {l, 0, h}, {l, 1, h}, {l, 1, l}, {-1, 0, 0});
        b.Quad({h, 0, l}, {h, 0, h}, {h, 1, h}, {h, 1, l}, {1, 0, 0});
        b.Quad({l, 0, l}, {h, 0, l}, {h, 0, h}, {l, 0, h}, {0, -1, 0});
        b.Quad({l, 1, l}, {h, 1, l}, {h, 1, h}, {l, 1, h}, {0, 1, 0});
        return Target("box.vlmesh", b);
    }

    // A decal projected and drawn with a texture; the draws it made.
    IVLDecal* Shoot(FakeMeshUnit& target, const float segment[6], const float size[2], float angle = 0,
                    int* result = nullptr, float offset = 0.02f)
    {
        IVLDecal* decal = nullptr;
        EXPECT_EQ(factory->CreateDecal(&decal), 0);
        const float up[3] = {1, 0, 0};
        const int r = decal->Project(&target, segment, up, size, offset, angle);
        if (result) *result = r;
        decal->SetTexture(Texture("spot.tga"));
        device.userDraws.clear();
        decal->Render();
        decals_.push_back(decal);
        return decal;
    }
    // A texture of the graphic manager; the test keeps one reference.
    IVLResourceTexture* Texture(const std::string& path)
    {
        IVLResourceTexture* texture = nullptr;
        graphic.LoadTexture(path.c_str(), nullptr, &texture, false);
        textures_.push_back(texture);
        return texture;
    }
    void TearDown() override
    {
        for (IVLDecal* decal : decals_) decal->Release();
        for (IVLResourceTexture* texture : textures_) texture->Release();
        EXPECT_EQ(graphic.live, 0) << "a decal kept a texture reference";
        MeshFixture::TearDown();
    }

    std::vector<std::unique_ptr<FakeMeshUnit>> targets_;
    std::vector<IVLDecal*> decals_;
    std::vector<IVLResourceTexture*> textures_;
};

TEST_F(DecalTest, StraightDownOnFlatGroundCoversExactlyItsRectangle)
{
    FakeMeshUnit& ground = Ground();
    const float segment[6] = {1, 5, 2, 1, -1, 2}, size[2] = {3, 1.5f};
    int result = -1;
    Shoot(ground, segment, size, 0, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(device.userDraws.size(), 1u) << "one call from memory";
    const RecordingDevice::UserDraw& draw = device.userDraws[0];
    EXPECT_EQ(draw.stride, 36u);
    EXPECT_NEAR(DrawnArea(draw), 3 * 1.5f, 1e-4f);
    // Shot along -y with up +x: the width runs along z, the height along x.
    Extent e;
    for (const VLVertex& v : draw.vertices) {
        e.Add(At(v));
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        EXPECT_EQ(v.ny, 1.0f);
        // u follows the right axis (0, 0, -1), v the up axis (-1, 0, 0).
        EXPECT_NEAR(v.u, -v.z / 3 + 0.5f, 1e-5f);
        EXPECT_NEAR(v.v, -v.x / 1.5f + 0.5f, 1e-5f);
    }
    EXPECT_NEAR(e.lo.z, -1.5f, 1e-5f);
    EXPECT_NEAR(e.hi.z, 1.5f, 1e-5f);
    EXPECT_NEAR(e.lo.x, -0.75f, 1e-5f);
    EXPECT_NEAR(e.hi.x, 0.75f, 1e-5f);
    EXPECT_EQ(e.lo.y, 0.0f);
    EXPECT_EQ(e.hi.y, 0.0f);
    // Drawn at the hit point, lifted by the offset along the shot's back direction.
    EXPECT_FLOAT_EQ(draw.world.m[12], 1);
    EXPECT_FLOAT_EQ(draw.world.m[13], 0.02f);
    EXPECT_FLOAT_EQ(draw.world.m[14], 2);
    EXPECT_EQ(draw.states.lighting, 0);
    EXPECT_EQ(draw.states.alphaBlend, 0) << "the test texture has no alpha channel";
    ASSERT_FALSE(graphic.bound.empty());
    EXPECT_EQ(graphic.bound.back().at(0), "spot.tga");
}

TEST_F(DecalTest, AngleTurnsTheRectangleAboutTheShot)
{
    FakeMeshUnit& ground = Ground();
    const float segment[6] = {0.3f, 1, 0.1f, 0.3f, -1, 0.1f}, size[2] = {4, 1};
    struct Case {
        float angle, xSpan, zSpan;
    } cases[] = {{0, 1, 4}, {VL_HALF_PI, 4, 1}, {VL_PI, 1, 4}, {VL_PI / 4, 2.5f * std::sqrt(2.0f), 2.5f * std::sqrt(2.0f)}};
    for (const Case& c : cases) {
        Shoot(ground, segment, size, c.angle);
        ASSERT_EQ(device.userDraws.size(), 1u);
        Extent e;
        for (const VLVertex& v : device.userDraws[0].vertices) e.Add(At(v));
        EXPECT_NEAR(e.hi.x - e.lo.x, c.xSpan, 1e-4f) << "angle " << c.angle;
        EXPECT_NEAR(e.hi.z - e.lo.z, c.zSpan, 1e-4f) << "angle " << c.angle;
        EXPECT_NEAR(DrawnArea(device.userDraws[0]), 4, 1e-4f) << "angle " << c.angle;
    }
}

TEST_F(DecalTest, WrapsOverABoxEdgeFacingTheShotAndStopsAtFacesTurnedAway)
{
    FakeMeshUnit& box = Box();
    // 45 degrees down onto the top, 0.1 behind the front edge (z = -0.5): the
    // top and the front face both face the shot at cos 0.707.
    {
        const float segment[6] = {0, 2, -1.4f, 0, 1, -0.4f}, size[2] = {0.6f, 0.4f};
        int result = -1;
        Shoot(box, segment, size, 0, &result);
        ASSERT_EQ(result, 0);
        ASSERT_EQ(device.userDraws.size(), 1u);
        const RecordingDevice::UserDraw& draw = device.userDraws[0];
        float top = 0, front = 0;
        for (std::size_t t = 0; t + 2 < draw.indices.size(); t += 3) {
            const VLVector3 a = At(draw.vertices[draw.indices[t]]), b = At(draw.vertices[draw.indices[t + 1]]),
                            c = At(draw.vertices[draw.indices[t + 2]]);
            const float area = VectorLength(TriangleNormal(a, b, c)) / 2;
            // Positions are relative to the hit point (0, 1, -0.4).
            if (std::fabs(a.y) < 1e-5f && std::fabs(b.y) < 1e-5f && std::fabs(c.y) < 1e-5f)
                top += area;
            else if (std::fabs(a.z + 0.1f) < 1e-5f && std::fabs(b.z + 0.1f) < 1e-5f && std::fabs(c.z + 0.1f) < 1e-5f)
                front += area;
            else
                ADD_FAILURE() << "a triangle off the top and front faces";
        }
        // Across the edge the rectangle reaches 0.3 along (0, -1, -1)/sqrt 2.
        const float s = std::sqrt(2.0f);
        EXPECT_NEAR(top, 0.4f * (0.1f + 0.3f * s), 1e-4f);
        EXPECT_NEAR(front, 0.4f * (0.3f * s - 0.1f), 1e-4f);
        for (const VLVertex& v : draw.vertices) {
            EXPECT_EQ(v.colour >> 24, 155u) << "(0.707 - 0.25) * 4/3 of 255";
            EXPECT_GE(v.x, -0.2f - 1e-5f);
            EXPECT_LE(v.x, 0.2f + 1e-5f);
        }
    }
    // Straight down 0.1 behind the edge: the front face is at 90 degrees to
    // the shot, receives nothing, and the rectangle is cut at the edge.
    {
        const float segment[6] = {0, 2, -0.4f, 0, 0.5f, -0.4f}, size[2] = {0.6f, 0.6f};
        Shoot(box, segment, size);
        ASSERT_EQ(device.userDraws.size(), 1u);
        Extent e;
        for (const VLVertex& v : device.userDraws[0].vertices) e.Add(At(v));
        EXPECT_EQ(e.lo.y, 0.0f);
        EXPECT_EQ(e.hi.y, 0.0f);
        EXPECT_NEAR(e.lo.z, -0.1f, 1e-5f);
        EXPECT_NEAR(DrawnArea(device.userDraws[0]), 0.6f * 0.4f, 1e-4f);
    }
}

// A step: a flat strip, a steep slope (cos 0.1 with the shot), a raised flat
// strip. The raised strip lies inside the rectangle and faces the shot, but
// the flood reaches it only through the slope, which blocks it.
TEST_F(DecalTest, ASteepTriangleBlocksTheFlood)
{
    StaticMeshBuilder b;
    const VLVector3 slope = NormalizeVector({-10, 1, 0});
    b.Quad({-3, 0, -1}, {-3, 0, 1}, {-1, 0, 1}, {-1, 0, -1}, {0, 1, 0});
    b.Quad({-1, 0, -1}, {-1, 0, 1}, {-0.9f, 1, 1}, {-0.9f, 1, -1}, slope);
    b.Quad({-0.9f, 1, -1}, {-0.9f, 1, 1}, {3, 1, 1}, {3, 1, -1}, {0, 1, 0});
    FakeMeshUnit& step = Target("step.vlmesh", b);
    const float segment[6] = {-2, 5, 0.3f, -2, -1, 0.3f}, size[2] = {1, 10};
    int result = -1;
    Shoot(step, segment, size, 0, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(device.userDraws.size(), 1u);
    Extent e;
    for (const VLVertex& v : device.userDraws[0].vertices) e.Add(At(v));
    EXPECT_EQ(e.hi.y, 0.0f) << "nothing on the slope or beyond it";
    EXPECT_NEAR(e.hi.x, 1.0f, 1e-5f) << "cut where the slope begins, x = -1";
    EXPECT_NEAR(DrawnArea(device.userDraws[0]), 2 * 1, 1e-4f);
}

// A U-shaped ground: both arms lie in the rectangle, but the right arm is
// reached only through the bar at the top, which lies outside it.
TEST_F(DecalTest, TheFloodStopsAtTrianglesOutsideTheRectangle)
{
    StaticMeshBuilder b;
    const VLVector3 up{0, 1, 0};
    b.Quad({-1, 0, 0}, {-1, 0, 4}, {0, 0, 4}, {0, 0, 0}, up);
    b.Quad({-1, 0, 4}, {-1, 0, 5}, {0, 0, 5}, {0, 0, 4}, up);
    b.Quad({0, 0, 4}, {0, 0, 5}, {2, 0, 5}, {2, 0, 4}, up);
    b.Quad({2, 0, 4}, {2, 0, 5}, {3, 0, 5}, {3, 0, 4}, up);
    b.Quad({2, 0, 0}, {2, 0, 4}, {3, 0, 4}, {3, 0, 0}, up);
    FakeMeshUnit& u = Target("u.vlmesh", b);
    // Width 1 along z (0 to 1), height 8 along x (-4.5 to 3.5).
    const float segment[6] = {-0.5f, 1, 0.5f, -0.5f, -1, 0.5f}, size[2] = {1, 8};
    Shoot(u, segment, size);
    ASSERT_EQ(device.userDraws.size(), 1u);
    EXPECT_NEAR(DrawnArea(device.userDraws[0]), 1, 1e-4f) << "the left arm's square only";
    for (const VLVertex& v : device.userDraws[0].vertices) EXPECT_LE(v.x, 0.5f + 1e-5f);
}

TEST_F(DecalTest, VertexAlphaFadesWithTheVertexNormal)
{
    struct Case {
        float cosine;
        u32 alpha;
    } cases[] = {{1, 255}, {0.625f, 127}, {0.25f, 0}, {0.1f, 0}};
    int round = 0;
    for (const Case& c : cases) {
        // A flat ground whose vertex normals lean away from the shot.
        const VLVector3 n{std::sqrt(1 - c.cosine * c.cosine), c.cosine, 0};
        StaticMeshBuilder b;
        b.Quad({{-5, 0, -5}, n}, {{-5, 0, 5}, n}, {{5, 0, 5}, n}, {{5, 0, -5}, n});
        FakeMeshUnit& ground = Target("lean" + std::to_string(round++) + ".vlmesh", b);
        const float segment[6] = {0.3f, 1, 0.1f, 0.3f, -1, 0.1f}, size[2] = {1, 1};
        Shoot(ground, segment, size);
        ASSERT_EQ(device.userDraws.size(), 1u);
        for (const VLVertex& v : device.userDraws[0].vertices)
            EXPECT_EQ(v.colour, (c.alpha << 24) | 0x00FFFFFFu) << "cos " << c.cosine;
    }
}

// A file replaced by one with fewer vertices while the mesh is in use is not
// taken at a reload after a device reset: the mesh, and so the flood over its
// triangles and neighbours, stays as it was read first.
TEST_F(DecalTest, AFileThatNoLongerFitsLeavesTheFloodOnTheMeshAsItWas)
{
    StaticMeshBuilder two;
    two.Quad({-1, 0, -1}, {-1, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0});
    two.Quad({0, 0, -1}, {0, 0, 1}, {1, 0, 1}, {1, 0, -1}, {0, 1, 0});
    FakeMeshUnit& target = Target("tiles.vlmesh", two);
    const float down[6] = {-0.5f, 5, 0, -0.5f, -1, 0}, size[2] = {3, 3};
    int result = -1;
    Shoot(target, down, size, 0, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(device.userDraws.size(), 1u);
    EXPECT_NEAR(DrawnArea(device.userDraws[0]), 4, 1e-4f);

    resources->UnloadResourcesOfType(VL_RESOURCE_VIDEO);
    StaticMeshBuilder one;
    one.Quad({-1, 0, -1}, {-1, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0});
    Put("tiles.vlmesh", one.Write());
    void* mesh = nullptr;
    ASSERT_EQ(target.QueryInterface(&IVLMesh::IID, &mesh), 0);
    const float raised[3] = {0, 0.5f, 0};
    static_cast<IVLMesh*>(mesh)->SetPosition(&raised);
    Shoot(target, down, size, 0, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(device.userDraws.size(), 1u);
    EXPECT_NEAR(DrawnArea(device.userDraws[0]), 4, 1e-4f) << "both quads of the mesh as it was read";
}

TEST_F(DecalTest, MissesAndMeshlessTargetsLeaveTheDecalEmpty)
{
    FakeMeshUnit& ground = Ground();
    const float size[2] = {1, 1};
    int result = -1;
    // The ground ends at x = 10.
    const float beside[6] = {20, 1, 0, 20, -1, 0};
    Shoot(ground, beside, size, 0, &result);
    EXPECT_EQ(result, 4);
    EXPECT_TRUE(device.userDraws.empty());

    FakeMeshUnit meshless(nullptr);
    const float down[6] = {0.3f, 1, 0.1f, 0.3f, -1, 0.1f};
    Shoot(meshless, down, size, 0, &result);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(device.userDraws.empty());

    // A decal laid once and shot again past the mesh forgets what it had.
    IVLDecal* decal = Shoot(ground, down, size, 0, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(device.userDraws.size(), 1u);
    const float up[3] = {1, 0, 0};
    EXPECT_EQ(decal->Project(&ground, beside, up, size, 0.01f, 0), 4);
    decal->SetTexture(Texture("again.tga"));
    device.userDraws.clear();
    decal->Render();
    EXPECT_TRUE(device.userDraws.empty());

    // Null pointers in place of the target, the segment, the up axis or the size.
    EXPECT_EQ(decal->Project(nullptr, down, up, size, 0.01f, 0), 1);
    EXPECT_EQ(decal->Project(&ground, nullptr, up, size, 0.01f, 0), 1);
    EXPECT_EQ(decal->Project(&ground, down, nullptr, size, 0.01f, 0), 1);
    EXPECT_EQ(decal->Project(&ground, down, up, nullptr, 0.01f, 0), 1);
}

TEST_F(DecalTest, TexturesAreHeldOnceAndDroppedByProjectAndRelease)
{
    FakeMeshUnit& ground = Ground();
    IVLDecal* decal = nullptr;
    ASSERT_EQ(factory->CreateDecal(&decal), 0);
    IVLResourceTexture* texture = Texture("spot.tga");
    decal->SetTexture(texture);
    decal->SetTexture(texture);
    EXPECT_EQ(texture->AddRef(), 3) << "the test's and one of the decal's";
    texture->Release();
    const float segment[6] = {0.3f, 1, 0.1f, 0.3f, -1, 0.1f}, up[3] = {1, 0, 0}, size[2] = {1, 1};
    EXPECT_EQ(decal->Project(&ground, segment, up, size, 0.01f, 0), 0);
    EXPECT_EQ(texture->AddRef(), 2) << "projecting drops the texture";
    texture->Release();
    device.userDraws.clear();
    decal->Render();
    EXPECT_TRUE(device.userDraws.empty()) << "no texture, nothing drawn";
    decal->SetTexture(texture);
    EXPECT_EQ(decal->AddRef(), 2);
    EXPECT_EQ(decal->Release(), 1);
    EXPECT_EQ(decal->Release(), 0);
    EXPECT_EQ(texture->AddRef(), 2) << "the destroyed decal let its texture go";
    texture->Release();
}

// The device takes 16-bit indices: a decal of more than 65,536 vertices is
// drawn in several calls that together hold every triangle.
TEST_F(DecalTest, LargeDecalsAreDrawnInRunsOf16BitIndices)
{
    StaticMeshBuilder b;
    b.Grid(122, 61);
    FakeMeshUnit& grid = Target("grid.vlmesh", b);
    const float segment[6] = {0.25f, 1, 0.75f, 0.25f, -1, 0.75f}, size[2] = {120, 120};
    Shoot(grid, segment, size);
    ASSERT_GE(device.userDraws.size(), 2u);
    float area = 0;
    std::size_t vertices = 0;
    for (const RecordingDevice::UserDraw& draw : device.userDraws) {
        EXPECT_LE(draw.vertices.size(), 65536u);
        for (u16 i : draw.indices) ASSERT_LT(i, draw.vertices.size());
        area += DrawnArea(draw);
        vertices += draw.vertices.size();
    }
    EXPECT_GT(vertices, 65536u);
    EXPECT_NEAR(area, 120.0f * 120.0f, 0.5f);
}

TEST_F(DecalTest, ProjectUnloadDestroysDecalsStillHeld)
{
    FakeMeshUnit& ground = Ground();
    IVLDecal* first = nullptr;
    IVLDecal* second = nullptr;
    ASSERT_EQ(factory->CreateDecal(&first), 0);
    ASSERT_EQ(factory->CreateDecal(&second), 0);
    first->Release();
    IVLDecal* third = nullptr;
    ASSERT_EQ(factory->CreateDecal(&third), 0);
    EXPECT_EQ(VL3D::Instance()->LiveDecalCount(), 2);
    third->AddRef();
    IVLResourceTexture* texture = Texture("spot.tga");
    const float segment[6] = {0.3f, 1, 0.1f, 0.3f, -1, 0.1f}, up[3] = {1, 0, 0}, size[2] = {1, 1};
    third->Project(&ground, segment, up, size, 0.01f, 0);
    third->SetTexture(texture);
    module->Release(2);
    EXPECT_EQ(VL3D::Instance()->LiveDecalCount(), 0);
    EXPECT_EQ(texture->AddRef(), 2) << "the decal's texture reference went with it";
    texture->Release();
}

} // namespace
} // namespace vl3dtest
