// Mesh units drawn by the real graphic device on the offscreen OpenGL backend
// through the scene manager: a skinned cube halfway through its bend casting
// a stencil shadow on a floor, and a cube in a Shader unit's material, whose
// frame is compared with a reviewed image in golden/ (llvmpipe renders
// deterministically); a test never writes a golden image: on a mismatch the
// image drawn goes to the temporary folder for review.
#include "MeshUnitFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/OffscreenGLDevice.h"
#include "tests/support/ShaderSourceHost.h"
#include "units3d/VLUnitLight.h"

namespace {

using namespace vlxtest;
using vlx::u32;

constexpr int kSize = 64;

class MeshSceneGLTest : public MeshUnitFixture {
protected:
    void SetUp() override
    {
        if (!gl_.Open(&core, std::make_unique<ShaderSourceHost>(&core), kSize, true)) GTEST_SKIP() << gl_.WhyNot();
        const vlx::VLRect4 whole = {0, 0, kSize, kSize};
        gl_.Device()->SetViewport(&whole);
        frontDevice = gl_.Module();
        MeshUnitFixture::SetUp();
        WriteImage("checker.tga", Checker());
        MakeCamera("Eye", {0, 2.5f, -4}, {0, 0.4f, 0});
        vlx::VLUnitLight* light = Make3D<vlx::VLUnitLight>("Light", "Sun");
        const vlx::VLVector3 sun{-3, 3, 0};
        light->SetPosition(&sun);
        Set(light, "Ambient", "ff303030");
        Set(light, "Range", "100");
        Set(light, "ShadowCaster", "true");
        floor_ = Dressed(MakeMesh("Floor"));
        const vlx::VLVector3 slab{6, 0.1f, 6}, under{0, -0.1f, 0};
        floor_->SetScale(&slab);
        floor_->SetPosition(&under);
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
    vlx::VLUnitMesh* Dressed(vlx::VLUnitMesh* mesh)
    {
        Set(mesh, "Textures", Engine("checker.tga"));
        return mesh;
    }
    std::vector<u32> Draw()
    {
        Frame(0.5f);
        scene.Render();
        return gl_.Capture();
    }
    static void ExpectGolden(const std::vector<u32>& pixels, const std::string& name)
    {
        GoldenImage::Expect(pixels, kSize, std::string(VELMORA_SOURCE_DIR) + "/Startup/units3d/tests/golden/", name);
    }
    static int Grey(u32 p) { return int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3; }

    OffscreenGLDevice gl_;
    vlx::VLUnitMesh* floor_ = nullptr;
};

TEST_F(MeshSceneGLTest, BendingCubeCastsAStencilShadowOnTheFloor)
{
    vlx::VLUnitMesh* cube = Make3D<vlx::VLUnitMesh>("Mesh", "Bender");
    Set(cube, "ShadowType~None~Spot~Volumetric~Auto", "2");
    Set(cube, "Mesh", Engine("shadowed.vlmesh"));
    Set(cube, "Animations", Engine("bend.vlanim"));
    Dressed(cube);
    // Shadow volumes darken only what a receiving material marked in the stencil.
    vlx::VLUnit* receiver = Make3D<vlx::VLUnit>("Shader", "Receiver");
    Set(receiver, "ShadowReceiver", "true");
    Set(floor_, "Shader", std::to_string(receiver->GetIndex()));
    const std::vector<u32> shadowed = Draw();
    // The same pose without the shadow: the floor behind the cube, away from the sun, is darker with it.
    Set(cube, "Frozen", "true");
    Set(cube, "ShadowType~None~Spot~Volumetric~Auto", "0");
    const std::vector<u32> plain = Draw();
    long darker = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) darker += Grey(plain[i]) - Grey(shadowed[i]) > 20;
    EXPECT_GT(darker, 20);
}

TEST_F(MeshSceneGLTest, ShaderUnitMaterialDressesTheMesh)
{
    // A material without ambient: faces the sun does not reach go black.
    vlx::VLUnit* glow = Make3D<vlx::VLUnit>("Shader", "Dark");
    Set(glow, "Ambient", "ff000000");
    vlx::VLUnitMesh* cube = Dressed(MakeMesh("GlowCube"));
    Set(cube, "Shader", std::to_string(glow->GetIndex()));
    const std::vector<u32> frame = Draw();
    ExpectGolden(frame, "mesh_shader_material");
    // The front face looks away from the sun; disabled, the Shader unit no
    // longer dresses the cube and the mesh's own ambient lights that face again.
    const u32 centre = frame[std::size_t(kSize / 2 + 4) * kSize + kSize / 2];
    glow->SetEnabled(false);
    const u32 plain = Draw()[std::size_t(kSize / 2 + 4) * kSize + kSize / 2];
    EXPECT_LT(Grey(centre), 10);
    EXPECT_GT(Grey(plain), Grey(centre) + 40);
}

// A project file gives a mesh unit its placement before its mesh file.
TEST_F(MeshSceneGLTest, PlacementGivenBeforeTheFileStillPlacesTheMesh)
{
    const vlx::VLVector3 aside{1.5f, 0, 0.5f}, tall{1, 1.6f, 1};
    vlx::VLUnitMesh* later = Dressed(MakeMesh("PlacedAfter"));
    later->SetPosition(&aside);
    later->SetScale(&tall);
    const std::vector<u32> placedAfter = Draw();
    later->SetEnabled(false);
    vlx::VLUnitMesh* first = Make3D<vlx::VLUnitMesh>("Mesh", "PlacedFirst");
    first->SetPosition(&aside);
    first->SetScale(&tall);
    Set(first, "AutoAnimation", "false");
    Dressed(first);
    Set(first, "Mesh", Engine("cube.vlmesh"));
    EXPECT_EQ(Draw(), placedAfter);
}

// The Shader unit's "Specular" attribute fills the device's emissive colour
// and "Emissive" its specular one: only the first lights a face the sun does
// not reach.
TEST_F(MeshSceneGLTest, ShaderUnitSpecularAttributeIsTheEmissiveColourOfTheFrame)
{
    vlx::VLUnit* glow = Make3D<vlx::VLUnit>("Shader", "Glow");
    Set(glow, "Ambient", "ff000000");
    vlx::VLUnitMesh* cube = Dressed(MakeMesh("GlowCube"));
    Set(cube, "Shader", std::to_string(glow->GetIndex()));
    const std::size_t centre = std::size_t(kSize / 2 + 4) * kSize + kSize / 2;
    Set(glow, "Emissive", "ff0000ff");
    const u32 asSpecular = Draw()[centre];
    Set(glow, "Emissive", "ff000000");
    Set(glow, "Specular", "ff0000ff");
    const u32 asEmissive = Draw()[centre];
    EXPECT_LT(Grey(asSpecular), 10);
    EXPECT_GT(int(asEmissive & 0xFF), 100);
    EXPECT_LT(int(asEmissive >> 16 & 0xFF), 10);
}

} // namespace
