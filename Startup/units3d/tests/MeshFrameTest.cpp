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
    EXPECT_EQ(std::count(none.begin(), none.end(), "DrawIndexedTemp 36 24x52"), 1);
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
    const std::vector<std::string> calls = RenderFrame();
    // The mesh is drawn, and nothing of a shadow with it.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawIndexedTemp 36 24x52"), 1);
    for (const std::string& call : calls) EXPECT_EQ(call.find("Shadow"), std::string::npos) << call;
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

// A caster a later unit's script closes after its update casts no spot in
// that frame's post-update.
TEST_F(MeshFrameTest, ACasterClosedAfterItsUpdateCastsNoSpot)
{
    RunScriptsInLua();
    MakeCamera("Eye", {0, 5, -10}, {0, 0, 0});
    auto* spot = Make3D<vlx::VLUnitShadowSpot>("ShadowSpot", "S");
    Set(spot, "Texture", WriteImage("spot.tga", PatternImage(4, 4, true)));
    vlx::VLUnit* shader = Make3D<vlx::VLUnit>("Shader", "Receive");
    Set(shader, "ShadowSpotReceiver", "true");
    vlx::VLUnitMesh* floor = MakeMesh("Floor");
    Set(floor, "Shader", std::to_string(shader->GetIndex()));
    auto* caster = dynamic_cast<vlx::VLUnitMesh*>(MakeRunTimeUnit(classes["Mesh"]));
    ASSERT_NE(caster, nullptr);
    Set(caster, "AutoAnimation", "false");
    Set(caster, "Mesh", Engine("cube.vlmesh"));
    for (vlx::VLUnitMesh* mesh : {floor, caster}) {
        Set(mesh, kShadowType, "1");
        Set(mesh, "ShadowSpot", std::to_string(spot->GetIndex()));
    }
    Frame(0.1f);
    EXPECT_EQ(floor->ShadowSpotDecalCount(), 2u);
    const int index = caster->GetIndex();
    ASSERT_NE(MakeScripted(unitClass, "Closer",
                           "done = false\n"
                           "function OnUpdate()\n"
                           "  if not done then VLUnitFactory.CloseUnit(VLUnitFactory.GetUnit(" +
                               std::to_string(index) +
                               ")) end\n"
                               "  done = true\n"
                               "end\n"),
              nullptr);
    Frame(0.1f);
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
    EXPECT_EQ(factory->GetUnitObject(index), nullptr);
    EXPECT_EQ(floor->ShadowSpotDecalCount(), 1u);
    scene.Render();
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

// The mirror pass and a world matrix set whole leave the mesh drawn at the
// scale its matrix holds when the unit turns or scales it afterwards.
TEST_F(MeshFrameTest, AScaledMeshKeepsItsScaleThroughTheMirrorPass)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M");
    auto drawnScale = [mesh] {
        vlx::VLMatrix4 m;
        std::copy(*mesh->MeshObject()->GetMatrix(), *mesh->MeshObject()->GetMatrix() + 16, m.m);
        return vlx::ScaleFromMatrix(m);
    };
    auto expectScale = [&](float s, const char* what) {
        const vlx::VLVector3 drawn = drawnScale();
        EXPECT_NEAR(drawn.x, s, 1e-5f) << what;
        EXPECT_NEAR(drawn.y, s, 1e-5f) << what;
        EXPECT_NEAR(drawn.z, s, 1e-5f) << what;
    };
    const vlx::VLVector3 two{2, 2, 2}, turn{0, 0.5f, 0.2f};
    mesh->SetScale(&two);
    const vlx::VLPlane plane{0, 0, 1, 0};
    mesh->DrawMirrored(&plane, 1);
    mesh->SetRotation(&turn);
    expectScale(2, "turned after the mirror pass");
    mesh->SetScale(&two);
    expectScale(2, "scaled again to the same scale");

    const vlx::VLMatrix4 placed = vlx::BuildWorldMatrix({0.1f, 0, 0}, {1, 2, 3}, {3, 3, 3});
    mesh->SetWorldMatrix(&placed);
    mesh->SetRotation(&turn);
    expectScale(3, "turned after a world matrix of scale 3");
}

} // namespace
