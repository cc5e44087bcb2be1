// Mesh units drawn on the offscreen OpenGL backend at a size where a shadow
// and a bend can be judged by eye, compared with reviewed images in golden/
// (llvmpipe renders deterministically; on a mismatch the image drawn goes to
// the temporary folder for review).
#include "MeshGLFixture.h"

namespace {

using namespace vlxtest;
using vlx::u32;

constexpr int kSize = 128;

class MeshGoldenGLTest : public MeshGLFixture {
protected:
    MeshGoldenGLTest() : MeshGLFixture(kSize) {}
};

TEST_F(MeshGoldenGLTest, StencilShadowOfAMeshOnAFloor)
{
    MakeCamera("Eye", {0, 3, -5}, {0, 0.3f, 0.5f});
    MakeSun({-4, 4, -1});
    ReceiveShadows(MakeFloor(8));
    vlx::VLUnitMesh* caster = MakeBender("2");
    Set(caster, "AutoAnimation", "false");
    const vlx::VLVector3 left{-0.8f, 0, 0};
    caster->SetPosition(&left);
    const std::vector<u32> shadowed = Draw(0.1f);
    ExpectGolden(shadowed, "mesh_stencil_shadow");
    // Without the shadow the floor to the right of the caster, away from the sun, is lighter.
    Set(caster, "ShadowType~None~Spot~Volumetric~Auto", "0");
    const std::vector<u32> plain = Draw(0.1f);
    long darker = 0, rightOfCentre = 0;
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (Grey(plain[i]) - Grey(shadowed[i]) > 20) {
            ++darker;
            rightOfCentre += int(i % kSize) > kSize / 2;
        }
    EXPECT_GT(darker, 200);
    EXPECT_GT(rightOfCentre, darker / 2);
}

TEST_F(MeshGoldenGLTest, LitSkinnedCubeMidBend)
{
    MakeCamera("Eye", {0, 1.5f, -4}, {0, 0.6f, 0});
    MakeSun({-3, 4, -4});
    MakeBender("0");
    ExpectGolden(Draw(0.25f), "mesh_skinned_mid_bend");
}

} // namespace
