// Mesh units drawn by the real graphic device on the offscreen OpenGL backend
// through the scene manager: a skinned cube halfway through its bend casting
// a stencil shadow on a floor, and a cube in a Shader unit's material, whose
// frame is compared with a reviewed image in golden/ (llvmpipe renders
// deterministically); a test never writes a golden image: on a mismatch the
// image drawn goes to the temporary folder for review.
#include <cstdlib>
#include "MeshGLFixture.h"
#include "VL3DUnitSorter.h"

namespace {

using namespace vlxtest;
using vlx::u32;

constexpr int kSize = 64;

// The 3D module's unit sorter, registered with the scene manager for as long
// as it lives, as the module registers it.
class RegisteredSorter {
public:
    RegisteredSorter()
    {
        sorter_.OnInit(1);
        sorter_.OnInit(2);
    }
    ~RegisteredSorter() { sorter_.OnRelease(3); }

private:
    vlx::VL3DUnitSorter sorter_;
};

// A camera over a floor lit by a sun that casts shadows.
class MeshSceneGLTest : public MeshGLFixture {
protected:
    MeshSceneGLTest() : MeshGLFixture(kSize) {}

    void SetUp() override
    {
        MeshGLFixture::SetUp();
        if (!frontDevice) return;
        MakeCamera("Eye", {0, 2.5f, -4}, {0, 0.4f, 0});
        MakeSun({-3, 3, 0});
        floor_ = MakeFloor(6);
    }
    // The bending cube casting a stencil shadow on the floor, which receives it.
    vlx::VLUnitMesh* CastShadow()
    {
        vlx::VLUnitMesh* cube = MakeBender("2");
        ReceiveShadows(floor_);
        return cube;
    }
    std::vector<u32> Draw() { return MeshGLFixture::Draw(0.5f); }

    vlx::VLUnitMesh* floor_ = nullptr;
};

TEST_F(MeshSceneGLTest, BendingCubeCastsAStencilShadowOnTheFloor)
{
    vlx::VLUnitMesh* cube = CastShadow();
    const std::vector<u32> shadowed = Draw();
    // The same pose without the shadow: the floor behind the cube, away from the sun, is darker with it.
    Set(cube, "Frozen", "true");
    Set(cube, "ShadowType~None~Spot~Volumetric~Auto", "0");
    const std::vector<u32> plain = Draw();
    long darker = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) darker += Grey(plain[i]) - Grey(shadowed[i]) > 20;
    EXPECT_GT(darker, 20);
}

// A 2D unit in render list 2 covers the shadowed floor: with the 3D module's
// sorter, as the program runs, the shadow pass darkens the 3D scene before the
// 2D units of its list come, never them, whether the 3D units share their
// list or are drawn in an earlier one.
TEST_F(MeshSceneGLTest, TwoDUnitsOverTheShadowedFloorAreNotDarkened)
{
    core.Add(factory);
    const RegisteredSorter sorter;
    vlx::VLUnitMesh* cube = CastShadow();
    vlx::VLUnit* cover = Make<vlx::VLUnit>(ClassIndex("Rect"), "Cover");
    ASSERT_NE(cover, nullptr);
    ASSERT_EQ(cover->GetRenderList(), 2);
    cover->SetFlags(cover->GetFlags() | vlx::UNIT_VISIBLE);
    SetValues(cover, "Dimension~Width~Height", {std::to_string(kSize), std::to_string(kSize)});
    Set(cover, "Color", "FF808080");
    for (int list3D : {2, 1}) {
        SCOPED_TRACE("3D units in render list " + std::to_string(list3D));
        cube->SetRenderList(list3D);
        floor_->SetRenderList(list3D);
        const std::vector<u32> frame = Draw();
        long darkened = 0;
        for (u32 p : frame) darkened += p != 0xFF808080u;
        EXPECT_EQ(darkened, 0);
    }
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

// A reset of the device gives every mesh's data back to the resource cache;
// the frame comes back as it was, and a hidden mesh of its own file, which no
// frame draws back in, is still hit by rays where it has been moved since.
TEST_F(MeshSceneGLTest, HiddenMeshIsHitWhereItStandsAfterADeviceReset)
{
    Write("wall.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(vlgen::VLGenSamples::SkinnedCube()));
    vlx::VLUnitMesh* wall = Make3D<vlx::VLUnitMesh>("Mesh", "Wall");
    Set(wall, "AutoAnimation", "false");
    Set(wall, "Mesh", Engine("wall.vlmesh"));
    wall->SetFlags(wall->GetFlags() & ~vlx::UNIT_VISIBLE);
    auto nearestZ = [&] {
        const vlx::VLVector3 from{0.1f, 0.3f, -10}, along{0, 0, 1};
        vlx::VLVector3 hit{0, 0, 0};
        EXPECT_EQ(wall->IntersectRay(&from, &along, &hit, nullptr, true), 0);
        return hit.z;
    };
    EXPECT_NEAR(nearestZ(), -0.5f, 1e-5f);
    const std::vector<u32> before = Draw();

    ASSERT_EQ(gl_.Device()->Reset(), 0);
    const vlx::VLVector3 further{0, 0, 2};
    wall->SetPosition(&further);
    EXPECT_EQ(Draw(), before);
    EXPECT_NEAR(nearestZ(), 1.5f, 1e-5f);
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

// A Shader unit's own pixel shader draws the mesh in the colour its ".info"
// file gives the constant, whatever the light; disabled, the unit leaves the
// mesh to the standard shaders again.
TEST_F(MeshSceneGLTest, ShaderUnitsOwnPixelShaderDrawsTheMesh)
{
    dir.Write("flat.vlps", "//!vlshader 1 ps\n"
                           "void vl_main()\n"
                           "{\n"
                           "    vl_OutColor = vec4(C(3).rgb, 1.0);\n"
                           "}\n");
    dir.Write("flat.vlps.info", "Tint, 3, 0.25, 1, 0.5, 1\n");
    vlx::VLUnit* flat = Make3D<vlx::VLUnit>("Shader", "Flat");
    Set(flat, "PixelShader@Velmora pixel shader files|*.vlps", Engine("flat.vlps"));
    vlx::VLUnitMesh* cube = Dressed(MakeMesh("FlatCube"));
    Set(cube, "Shader", std::to_string(flat->GetIndex()));
    const std::vector<u32> frame = Draw();
    // The cube's front face and a corner of the floor beside it.
    const std::size_t face = std::size_t(kSize / 2 + 4) * kSize + kSize / 2;
    const std::size_t floor = std::size_t(kSize - 4) * kSize + 4;
    const auto near = [](u32 a, u32 b) {
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 1) return false;
        return true;
    };
    EXPECT_TRUE(near(frame[face], 0xFF40FF80u)) << std::hex << frame[face];
    EXPECT_FALSE(near(frame[floor], 0xFF40FF80u)) << std::hex << frame[floor];
    flat->SetEnabled(false);
    EXPECT_FALSE(near(Draw()[face], 0xFF40FF80u));
}

} // namespace
