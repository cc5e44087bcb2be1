// What a frame with one camera and mesh units sends to the device, and the
// passes a mesh unit enters by its shadow type and its material.
#include <algorithm>
#include "MeshUnitFixture.h"
#include "units3d/VLUnitShadowSpot.h"

namespace {

using namespace vlxtest;

class MeshFrameTest : public MeshUnitFixture {
protected:
    const std::string kShadowType = "ShadowType~None~Spot~Volumetric~Auto";

    std::vector<std::string> RenderFrame()
    {
        Frame(0.1f);
        meshDevice.calls3D.clear();
        scene.Render();
        return meshDevice.calls3D;
    }
};

TEST_F(MeshFrameTest, OneCameraAndOneMeshMakeOneSkinnedDraw)
{
    MakeCamera("Eye", {0, 0.5f, -10}, {0, 0.5f, 0});
    MakeMesh("M", {"bend.vlanim"});
    // The camera's matrices and viewport, then the mesh's states, world
    // matrix and one draw of its 12 triangles, skinned in memory.
    EXPECT_EQ(RenderFrame(), (std::vector<std::string>{"SetTransform 1", "SetTransform 0", "SetViewport 0,0,800,600",
                                                       "BeginScene", "SetRenderStates", "SetTransform 2",
                                                       "DrawIndexedTemp 36 24x52", "EndScene", "Present"}));
}

TEST_F(MeshFrameTest, TheMeshBoundingSphereSetsTheAutoClip)
{
    vlx::VLUnitCamera* camera = MakeAutoClipCamera();
    vlx::VLUnitMesh* mesh = MakeMesh("M");
    const vlx::VLVector3 position{0, 0, 10};
    mesh->SetPosition(&position);
    Frame(0.1f);
    ASSERT_NE(mesh->MeshObject(), nullptr);
    const float* sphere = mesh->MeshObject()->GetWorldBoundingSphere();
    ASSERT_GT(sphere[3], 0.0f);
    ExpectAutoClipAround(camera, sphere[2], sphere[3]);
}

TEST_F(MeshFrameTest, VolumetricShadowsAreDrawnInTheShadowPass)
{
    meshDevice.caps = vlx::VL_CAPS_STENCIL_SHADOWS;
    MakeCamera("Eye", {0, 0.5f, -10}, {0, 0.5f, 0});
    vlx::VLUnitMesh* mesh = Make3D<vlx::VLUnitMesh>("Mesh", "M");
    Set(mesh, kShadowType, "3");
    Set(mesh, "Mesh", Engine("shadowed.vlmesh"));
    ASSERT_EQ(mesh->EffectiveShadowType(), vlx::VLUnitMesh::SHADOW_VOLUMETRIC);
    // The volume after the units of the pass, then the shadow colour over the marked pixels.
    EXPECT_EQ(RenderFrame(), (std::vector<std::string>{"SetTransform 1", "SetTransform 0", "SetViewport 0,0,800,600",
                                                       "BeginScene", "SetRenderStates", "SetTransform 2",
                                                       "DrawIndexedTemp 36 24x52", "SetTransform 2", "DrawShadowVolume",
                                                       "FillScreen 80000000", "EndScene", "Present"}));
    // Without a shadow type the pass is empty.
    Set(mesh, kShadowType, "0");
    const std::vector<std::string> none = RenderFrame();
    EXPECT_EQ(std::count(none.begin(), none.end(), "DrawShadowVolume"), 0);
    EXPECT_EQ(std::count(none.begin(), none.end(), "FillScreen 80000000"), 0);
}

// Scripts name the shadow type as they name every enum: by its base name.
TEST_F(MeshFrameTest, ScriptsReadAndSetTheShadowTypeByItsName)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M");
    lua_State* L = ScriptFor(mesh);
    ASSERT_EQ(Run(L, "u.ShadowType = 2"), "");
    EXPECT_EQ(Text(mesh, kShadowType), "2");
    ASSERT_EQ(Run(L, "u.ShadowType = u.ShadowType + 1"), "");
    EXPECT_EQ(Text(mesh, kShadowType), "3");
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

TEST_F(MeshFrameTest, AutoShadowsWithoutStencilOrSpotCastNothing)
{
    MakeCamera("Eye", {0, 0.5f, -10}, {0, 0.5f, 0});
    vlx::VLUnitMesh* mesh = MakeMesh("M");
    Set(mesh, kShadowType, "3");
    EXPECT_EQ(mesh->EffectiveShadowType(), vlx::VLUnitMesh::SHADOW_NONE);
    RenderFrame();
    for (const std::string& call : meshDevice.calls3D) EXPECT_EQ(call.find("Shadow"), std::string::npos) << call;
    vlx::VLUnitShadowSpot* spot = Make3D<vlx::VLUnitShadowSpot>("ShadowSpot", "S");
    Set(mesh, "ShadowSpot", std::to_string(spot->GetIndex()));
    EXPECT_EQ(mesh->EffectiveShadowType(), vlx::VLUnitMesh::SHADOW_SPOT);
}

TEST_F(MeshFrameTest, ReceiversLayOneSpotPerCasterIncludingThemselves)
{
    MakeCamera("Eye", {0, 5, -10}, {0, 0, 0});
    auto* spot = Make3D<vlx::VLUnitShadowSpot>("ShadowSpot", "S");
    Set(spot, "Texture", WriteImage("spot.tga", PatternImage(4, 4, true)));
    vlx::VLUnit* shader = Make3D<vlx::VLUnit>("Shader", "Receive");
    Set(shader, "ShadowSpotReceiver", "true");
    vlx::VLUnitMesh* floor = MakeMesh("Floor");
    const vlx::VLVector3 flat{10, 0.1f, 10};
    floor->SetScale(&flat);
    Set(floor, "Shader", std::to_string(shader->GetIndex()));
    vlx::VLUnitMesh* caster = MakeMesh("Caster");
    const vlx::VLVector3 above{0, 2, 0};
    caster->SetPosition(&above);
    for (vlx::VLUnitMesh* mesh : {floor, caster}) {
        Set(mesh, kShadowType, "1");
        Set(mesh, "ShadowSpot", std::to_string(spot->GetIndex()));
    }
    Frame(0.1f);
    EXPECT_EQ(floor->ShadowSpotDecalCount(), 2u);
    EXPECT_EQ(caster->ShadowSpotDecalCount(), 0u);
    // Without a receiving material the decals of the last frame go and none come.
    Set(shader, "ShadowSpotReceiver", "false");
    Frame(0.1f);
    EXPECT_EQ(floor->ShadowSpotDecalCount(), 0u);
}

TEST_F(MeshFrameTest, MirrorReflectableMeshesAreOfferedToTheMirrors)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M");
    Set(mesh, "MirrorReflectable", "true");
    MakeCamera("Eye", {0, 0.5f, -10}, {0, 0.5f, 0});
    // The mirror pass draws the reflected units with the mirror's plane; a
    // y = 0 plane turns the cube upside down under it.
    const vlx::VLPlane plane{0, 0, 1, 0};
    meshDevice.calls3D.clear();
    mesh->DrawMirrored(&plane, 3);
    EXPECT_EQ(meshDevice.lastStates.stencilRef, 3);
    EXPECT_EQ(meshDevice.lastStates.cullMode, 2);
    EXPECT_FLOAT_EQ((*mesh->MeshObject()->GetMatrix())[5], 1.0f);
}

} // namespace
