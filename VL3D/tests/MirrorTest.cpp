// Mirrors of the real module, read back from what they draw: the quad, the
// stencil-marking pass and the surface pass with its merged material.
#include <gtest/gtest.h>
#include "MeshFixture.h"
#include "vlx/IVLMirror.h"

namespace vl3dtest {
namespace {

// Each test starts from a fresh mirror made by the fixture's factory and a mask texture loaded
// through the graphic; TearDown releases both before the base fixture's own TearDown runs.
class MirrorTest : public MeshFixture {
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        ASSERT_EQ(factory->CreateMirror(&mirror), 0);
        graphic.LoadTexture("mask.tga", nullptr, &mask, false);
    }
    void TearDown() override
    {
        mirror->Release();
        mask->Release();
        MeshFixture::TearDown();
    }
    // Clears the recorded user draws, renders the mirror once with the given stencil number and
    // material flag, and expects exactly one draw; the returned reference points into
    // device.userDraws, so it holds only until the next Drawn call clears that list.
    const RecordingDevice::UserDraw& Drawn(int stencilRef, bool ownMaterial)
    {
        device.userDraws.clear();
        mirror->Render(stencilRef, ownMaterial);
        EXPECT_EQ(device.userDraws.size(), 1u);
        return device.userDraws.back();
    }

    IVLMirror* mirror = nullptr;
    IVLResourceTexture* mask = nullptr;
};

TEST_F(MirrorTest, QuadCornersFollowTheSizeWithMirroredTextureCoordinates)
{
    const RecordingDevice::UserDraw& unit = Drawn(1, true);
    ASSERT_EQ(unit.vertices.size(), 4u);
    // Before any SetSize the quad is 1 by 1, so its last corner sits half a unit out on both x and
    // z.
    EXPECT_FLOAT_EQ(unit.vertices[3].x, 0.5f) << "made 1 by 1";
    EXPECT_FLOAT_EQ(unit.vertices[3].z, 0.5f);

    // A size of 2 by 4 puts the corners at ±1 on x and ±2 on z; u runs from 1 at -x to 0 at +x,
    // the mirrored direction, while v runs from 0 at -z to 1 at +z.
    const float size[2] = {2, 4};
    mirror->SetSize(size);
    const RecordingDevice::UserDraw& draw = Drawn(1, true);
    EXPECT_EQ(draw.indices, (std::vector<u16>{0, 2, 1, 1, 2, 3}));
    EXPECT_EQ(draw.stride, 36u);
    const float expected[4][4] = {{-1, -2, 1, 0}, {1, -2, 0, 0}, {-1, 2, 1, 1}, {1, 2, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        const VLVertex& v = draw.vertices[i];
        EXPECT_EQ(v.x, expected[i][0]) << i;
        EXPECT_EQ(v.y, 0.0f) << i;
        EXPECT_EQ(v.z, expected[i][1]) << i;
        EXPECT_EQ(v.u, expected[i][2]) << i;
        EXPECT_EQ(v.v, expected[i][3]) << i;
        EXPECT_EQ(v.ny, 1.0f);
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    }
    // Seen from above (+y) the quad is wound clockwise: (b - a) x (c - a) points up.
    const VLVector3 a{draw.vertices[0].x, 0, draw.vertices[0].z}, b{draw.vertices[2].x, 0, draw.vertices[2].z},
        c{draw.vertices[1].x, 0, draw.vertices[1].z};
    EXPECT_GT(TriangleNormal(a, b, c).y, 0);
}

TEST_F(MirrorTest, DrawnWithTheObjectsMatrix)
{
    const VLFloat3 at = {1, 2, 3}, turn = {VL_HALF_PI, 0, 0};
    mirror->SetRotation(&turn);
    mirror->SetPosition(&at);
    const RecordingDevice::UserDraw& draw = Drawn(1, false);
    // The draw's world matrix equals the mirror's matrix in all 16 elements; element 13 carries
    // the position's y of 2 after the quarter turn about x.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(draw.world.m[i], (*mirror->GetMatrix())[i]) << i;
    EXPECT_EQ(draw.world.m[13], 2.0f);
}

// The stencil pass writes the mirror's number wherever the quad is drawn and
// nothing else; with a mask only texels of alpha below 255 mark it.
TEST_F(MirrorTest, StencilPassMarksTheMirrorNumber)
{
    for (IVLResourceTexture* texture : {static_cast<IVLResourceTexture*>(nullptr), mask}) {
        mirror->SetTexture(texture);
        // The states are copied out because the next pass of the loop calls Drawn, which clears
        // the list the returned reference points into.
        const VLRenderStates s = Drawn(3, false).states;
        EXPECT_EQ(s.stencilMode, VL_STENCIL_WRITE);
        EXPECT_EQ(s.stencilRef, 3);
        EXPECT_EQ(s.colourWrite, 0);
        EXPECT_EQ(s.depthWrite, 0);
        EXPECT_EQ(s.alphaRef, 255);
        EXPECT_EQ(s.invertAlpha, 1);
        EXPECT_EQ(s.alphaTest, texture ? 1 : 0);
        EXPECT_EQ(s.textureCount, texture ? 1 : 0);
        EXPECT_EQ(graphic.bound.back().at(0), texture ? "mask.tga" : "(null)");
    }
}

// The user's record sets cull mode and diffuse, which the surface pass keeps, and colour writes,
// blending and texture count, which it replaces.
TEST_F(MirrorTest, SurfaceMaterialKeepsItsOwnFieldsOverTheUsers)
{
    VLMaterial user;
    user.cullMode = 0;
    user.colourWrite = 1;
    user.alphaBlend = 0;
    user.textureCount = 1;
    user.diffuse[0] = 0.5f;
    mirror->SetMaterial(&user);
    struct Case {
        IVLResourceTexture* texture;
        u8 colourWrite;
        s32 textureCount;
    } cases[] = {{nullptr, 0, 0}, {mask, 1, 1}};
    for (const Case& c : cases) {
        mirror->SetTexture(c.texture);
        const VLRenderStates s = Drawn(1, true).states;
        EXPECT_EQ(s.colourWrite, c.colourWrite);
        EXPECT_EQ(s.textureCount, c.textureCount);
        // Depth writes, an alpha test at reference 0, blending and stencil marking come from the
        // mirror in both cases.
        EXPECT_EQ(s.depthWrite, 1);
        EXPECT_EQ(s.alphaTest, 1);
        EXPECT_EQ(s.alphaRef, 0);
        EXPECT_EQ(s.alphaBlend, 1);
        EXPECT_EQ(s.stencilMode, VL_STENCIL_MARKING);
        // The user's record fills the rest.
        EXPECT_EQ(s.cullMode, 0);
        EXPECT_EQ(s.diffuse[0], 0.5f);
    }
}

} // namespace
} // namespace vl3dtest
