// Mesh units drawn on the offscreen OpenGL backend at a size where a shadow
// and a bend can be judged by eye, compared with reviewed images in golden/
// (llvmpipe renders deterministically; on a mismatch the image drawn goes to
// the temporary folder for review).
#include "MeshUnitFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/OffscreenGLDevice.h"
#include "tests/support/ShaderSourceHost.h"
#include "units3d/VLUnitLight.h"

namespace {

using namespace vlxtest;
using vlx::u32;

constexpr int kSize = 128;

class MeshGoldenGLTest : public MeshUnitFixture {
protected:
    void SetUp() override
    {
        if (!gl_.Open(&core, std::make_unique<ShaderSourceHost>(&core), kSize, true)) GTEST_SKIP() << gl_.WhyNot();
        const vlx::VLRect4 whole = {0, 0, kSize, kSize};
        gl_.Device()->SetViewport(&whole);
        frontDevice = gl_.Module();
        MeshUnitFixture::SetUp();
        WriteImage("checker.tga", Checker());
    }
    void TearDown() override
    {
        if (frontDevice) MeshUnitFixture::TearDown();
        gl_.Close();
    }

    static TestImage Checker()
    {
        TestImage image{8, 8, std::vector<u32>(64)};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) image.pixels[std::size_t(y) * 8 + x] = (x / 2 + y / 2) % 2 ? 0xFFC08040u : 0xFFF0F0F0u;
        return image;
    }
    vlx::VLUnitLight* MakeSun(vlx::VLVector3 at)
    {
        vlx::VLUnitLight* light = Make3D<vlx::VLUnitLight>("Light", "Sun");
        light->SetPosition(&at);
        Set(light, "Ambient", "ff303030");
        Set(light, "Range", "100");
        Set(light, "ShadowCaster", "true");
        return light;
    }
    vlx::VLUnitMesh* MakeBender(const char* shadowType)
    {
        vlx::VLUnitMesh* cube = Make3D<vlx::VLUnitMesh>("Mesh", "Bender");
        Set(cube, "ShadowType~None~Spot~Volumetric~Auto", shadowType);
        Set(cube, "Mesh", Engine("shadowed.vlmesh"));
        Set(cube, "Animations", Engine("bend.vlanim"));
        Set(cube, "Textures", Engine("checker.tga"));
        return cube;
    }
    std::vector<u32> Draw(float dt)
    {
        Frame(dt);
        scene.Render();
        return gl_.Capture();
    }
    static void ExpectGolden(const std::vector<u32>& pixels, const std::string& name)
    {
        GoldenImage::Expect(pixels, kSize, std::string(VELMORA_SOURCE_DIR) + "/Startup/units3d/tests/golden/", name);
    }
    static int Grey(u32 p) { return int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3; }

    OffscreenGLDevice gl_;
};

TEST_F(MeshGoldenGLTest, StencilShadowOfAMeshOnAFloor)
{
    MakeCamera("Eye", {0, 3, -5}, {0, 0.3f, 0.5f});
    MakeSun({-4, 4, -1});
    vlx::VLUnitMesh* floor = MakeMesh("Floor");
    Set(floor, "Textures", Engine("checker.tga"));
    const vlx::VLVector3 slab{8, 0.1f, 8}, under{0, -0.1f, 0};
    floor->SetScale(&slab);
    floor->SetPosition(&under);
    // Shadow volumes darken only what a receiving material marked in the stencil.
    vlx::VLUnit* receiver = Make3D<vlx::VLUnit>("Shader", "Receiver");
    Set(receiver, "ShadowReceiver", "true");
    Set(floor, "Shader", std::to_string(receiver->GetIndex()));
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
