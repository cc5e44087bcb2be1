// The mesh unit's loading and its life: the mesh object follows the unit's
// active state, the hooks run again by activation group, files that fail
// raise "OnError", and the script methods read and drive the mesh.
#include "MeshUnitFixture.h"
#include "resources/VLResources.h"
#include "tests/support/HookNotes.h"
#include "units2d/VLUnitEmbeddable.h"

namespace {

using namespace vlxtest;

class MeshUnitTest : public MeshUnitFixture {
protected:
    // Runs the code, then whether the global "ok" it set is true (the
    // scripts' sandbox has no assert).
    bool Holds(lua_State* L, const std::string& code)
    {
        if (!Run(L, code).empty()) return false;
        lua_getglobal(L, "ok");
        const bool ok = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return ok;
    }
};

class RecordingMeshUnit : public vlx::VLUnitMesh, protected HookNotes {
public:
    static vlx::VLUnit* Create() { return new RecordingMeshUnit(); }
    using Mesh = vlx::VLUnitMesh;
    int ApplyPosition() override { return Note("Position", [this] { return Mesh::ApplyPosition(); }); }
    int ApplyRotation() override { return Note("Rotation", [this] { return Mesh::ApplyRotation(); }); }
    int ApplyScale() override { return Note("Scale", [this] { return Mesh::ApplyScale(); }); }
    int OnShaderChanged() override { return Note("Shader", [] { return 0; }); }
    int LoadMesh() override { return Note("Mesh", [this] { return Mesh::LoadMesh(); }); }
    int LoadTextures() override { return Note("Textures", [this] { return Mesh::LoadTextures(); }); }
    int LoadAnimations() override { return Note("Animations", [this] { return Mesh::LoadAnimations(); }); }
    int LoadBlendshapes() override { return Note("Blendshapes", [this] { return Mesh::LoadBlendshapes(); }); }
    int ApplyDebugFlags() override { return Note("Debug", [this] { return Mesh::ApplyDebugFlags(); }); }
    int ApplyIllumination() override { return Note("Illumination", [this] { return Mesh::ApplyIllumination(); }); }
    int ApplyFrozen() override { return Note("Frozen", [this] { return Mesh::ApplyFrozen(); }); }
    int OnTextureSpriteChanged(vlx::IVLUnitRef* ref, int mode) override
    {
        return Note("Sprite", [this, ref, mode] { return Mesh::OnTextureSpriteChanged(ref, mode); });
    }
};

TEST_F(MeshUnitTest, ActivationLoadsTexturesThenTheMeshThenWhatPlaysOnIt)
{
    vlx::SUnitClassInfos infos;
    infos.name = "RecordingMesh";
    infos.uid = 0xD3F1;
    infos.parentIndex = classes.at("Mesh");
    infos.createUnit = &RecordingMeshUnit::Create;
    int classIndex = -1;
    ASSERT_EQ(factory->RegisterClass(&infos, &classIndex), 0);
    auto* mesh = Make<vlx::VLUnitMesh>(classIndex, "R");
    ASSERT_NE(mesh, nullptr);
    Set(mesh, "Mesh", Engine("cube.vlmesh"));
    Set(mesh, "Animations", Engine("bend.vlanim"));
    Set(mesh, "Blendshapes", Engine("bulge.vlblend"));
    const std::vector<std::string> on = {"Position", "Rotation", "Scale",    "Shader",   "Textures",
                                         "Illumination", "Frozen", "Position", "Rotation", "Scale",
                                         "Debug",    "Sprite",   "Mesh",     "Blendshapes", "Animations"};
    EXPECT_EQ(HookNotes::Noted([mesh] { mesh->SetEnabled(false); }), std::vector<std::string>(on.rbegin(), on.rend()));
    EXPECT_EQ(mesh->MeshObject(), nullptr);
    EXPECT_EQ(HookNotes::Noted([mesh] { mesh->SetEnabled(true); }), on);
    ASSERT_NE(mesh->MeshObject(), nullptr);
    EXPECT_EQ(mesh->AnimationInfos().size(), 1u);
    EXPECT_EQ(mesh->BlendshapeNames(), std::vector<std::string>{"Bulge"});
}

TEST_F(MeshUnitTest, TheMeshObjectIsAnsweredOnlyWhileLoaded)
{
    vlx::VLUnitMesh* mesh = Make3D<vlx::VLUnitMesh>("Mesh", "M");
    EXPECT_EQ(vlx::QueryInterfaceT<vlx::IVLMesh>(static_cast<vlx::VLUnit*>(mesh)), nullptr);
    EXPECT_NE(vlx::QueryInterfaceT<vlx::IVLUnitMesh>(static_cast<vlx::VLUnit*>(mesh)), nullptr);
    // Paths of two characters or fewer load nothing and raise nothing.
    Set(mesh, "Mesh", "ab");
    EXPECT_EQ(mesh->MeshObject(), nullptr);
    Set(mesh, "Mesh", Engine("cube.vlmesh"));
    vlx::IVLMesh* object = vlx::QueryInterfaceT<vlx::IVLMesh>(static_cast<vlx::VLUnit*>(mesh));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object, mesh->MeshObject());
    EXPECT_EQ(argScripts.Of("OnError"), std::vector<std::string>{});
    // The unit's transform reaches the object; the animated transform copies it.
    const vlx::VLVector3 at{1, 2, 3};
    mesh->SetPosition(&at);
    EXPECT_FLOAT_EQ((*object->GetMatrix())[13], 2.0f);
    EXPECT_EQ(Text(mesh, "AnimatedPosition~X~Y~Z", 1), "2");
    // A transform set before the mesh loads reaches the new mesh object.
    Set(mesh, "Mesh", "");
    const vlx::VLVector3 wide{4, 1, 1};
    mesh->SetScale(&wide);
    Set(mesh, "Mesh", Engine("cube.vlmesh"));
    const vlx::VLFloat16& m = *mesh->MeshObject()->GetMatrix();
    EXPECT_FLOAT_EQ(m[0], 4.0f);
    EXPECT_FLOAT_EQ(m[13], 2.0f);
    // A file that does not load leaves the unit without mesh and raises "OnError".
    Set(mesh, "Mesh", Engine("missing.vlmesh"));
    EXPECT_EQ(mesh->MeshObject(), nullptr);
    EXPECT_EQ(argScripts.Of("OnError"), std::vector<std::string>{"M"});
    float seconds = 0;
    EXPECT_EQ(mesh->GetAnimationDuration(0, &seconds), 1);
    EXPECT_EQ(mesh->SetBlendshapeWeight("Bulge", 1), 1);
    const vlx::VLBox* bounds = mesh->UpdateBounds();
    EXPECT_EQ(bounds->maxX, 0.0f);
}

// A mesh that plays nothing, with a skeleton and animations or without a
// mesh file, keeps its animated transform (what spot shadows and joint
// followers read) on its own transform as a script moves, turns and scales it.
TEST_F(MeshUnitTest, AStillMeshsAnimatedTransformIsItsTransform)
{
    struct Case {
        const char* name;
        std::vector<std::string> animations;
        bool withFile;
    } cases[] = {{"skeleton and animations", {"bend.vlanim"}, true},
                 {"skeleton alone", {}, true},
                 {"no mesh file", {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlx::VLUnitMesh* mesh = MakeMesh(c.name, c.animations);
        if (!c.withFile) Set(mesh, "Mesh", "");
        ASSERT_EQ(mesh->MeshObject() != nullptr, c.withFile);
        Frame(0.1f);
        lua_State* L = ScriptFor(mesh);
        ASSERT_EQ(Run(L, "u.Position_X = 3; u.Position_Y = -2; u.Rotation_Y = 0.5; u.Scale_Z = 2"), "");
        Frame(0.1f);
        const struct {
            const char* name;
            const vlx::VLVector3* animated;
            const vlx::VLVector3* own;
        } pairs[] = {{"position", mesh->GetAnimatedPosition(), mesh->GetPosition()},
                     {"rotation", mesh->GetAnimatedRotation(), mesh->GetRotation()},
                     {"scale", mesh->GetAnimatedScale(), mesh->GetScale()}};
        for (const auto& pair : pairs) {
            EXPECT_FLOAT_EQ(pair.animated->x, pair.own->x) << pair.name;
            EXPECT_FLOAT_EQ(pair.animated->y, pair.own->y) << pair.name;
            EXPECT_FLOAT_EQ(pair.animated->z, pair.own->z) << pair.name;
        }
        EXPECT_EQ(Text(mesh, "AnimatedPosition~X~Y~Z", 0), "3");
        EXPECT_EQ(Text(mesh, "AnimatedScale~X~Y~Z", 2), "2");
        EXPECT_NE(mesh->GetRotation()->y, 0.0f);
    }
}

// Speed factors are kept one per animation the mesh object holds, and the
// channels go with the mesh object that played them: a file that does not
// load, or a new mesh file, leaves no speed to set and no animation playing.
TEST_F(MeshUnitTest, SpeedFactorsAndChannelsFollowTheAnimationsLoaded)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "missing.vlanim"});
    ASSERT_EQ(mesh->AnimationInfos().size(), 1u);
    EXPECT_EQ(mesh->SetAnimationSpeed(0, 2.0f), 0);
    EXPECT_EQ(mesh->SetAnimationSpeed(1, 2.0f), 1);
    const vlx::VLAnimationParams params;
    ASSERT_EQ(mesh->SetAnimation(0, &params), 0);
    EXPECT_EQ(mesh->GetChannelAnimation(0), 0);
    Set(mesh, "Mesh", "");
    EXPECT_EQ(mesh->GetChannelAnimation(0), -1);
    EXPECT_EQ(mesh->SetAnimationSpeed(0, 2.0f), 1);
}

TEST_F(MeshUnitTest, TexturesThatFailLeaveAGapAndRaiseOnError)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M");
    const std::string good = WriteImage("skin.tga", PatternImage(2, 2, false));
    Set(mesh, "Textures", good + "|" + Engine("missing.tga") + "|" + good);
    EXPECT_EQ(argScripts.Of("OnError"), std::vector<std::string>{"M"});
    // Textures load only while the unit is active.
    mesh->SetEnabled(false);
    argScripts.calls.clear();
    Set(mesh, "Textures", Engine("missing.tga"));
    EXPECT_TRUE(argScripts.Of("OnError").empty());
}

// The "OnError" of a texture that failed may close the mesh, or give it
// another texture list: the load that raised it then stops.
TEST_F(MeshUnitTest, AnOnErrorThatClosesTheMeshOrReplacesItsTexturesEndsTheLoad)
{
    RunScriptsInLua();
    const std::string good = WriteImage("skin.tga", PatternImage(2, 2, false));
    const std::string missing = Engine("no1.tga") + "|" + Engine("no2.tga") + "|" + Engine("no3.tga");

    auto* closing = MakeScripted<vlx::VLUnitMesh>(classes["Mesh"], "Closing",
                                                  "function OnError() VLUnitFactory.CloseUnit(self) end\n");
    ASSERT_NE(closing, nullptr);
    const int index = closing->GetIndex();
    ASSERT_EQ(Run(ScriptFor(closing), "u.Textures = [[" + missing + "]]"), "");
    EXPECT_EQ(factory->GetUnitObject(index), nullptr);

    auto* replacing = MakeScripted<vlx::VLUnitMesh>(
        classes["Mesh"], "Replacing",
        "errors = 0\nfunction OnError() errors = errors + 1 self.Textures = [[" + good + "]] end\n");
    ASSERT_NE(replacing, nullptr);
    ASSERT_EQ(Run(ScriptFor(replacing), "u.Textures = [[" + missing + "]]"), "");
    ASSERT_EQ(replacing->Textures().size(), 1u);
    EXPECT_NE(replacing->Textures()[0], nullptr);
    lua_State* own = replacing->ScriptState();
    ASSERT_NE(own, nullptr);
    lua_getglobal(own, "errors");
    EXPECT_EQ(lua_tonumber(own, -1), 1);
    lua_pop(own, 1);
}

// A file named as two kinds of resource: the kind that loaded it first keeps
// it, and every request as another kind is refused with its log line.
TEST_F(MeshUnitTest, AFileNamedAsTwoKindsServesOnlyTheFirst)
{
    const std::string image = WriteImage("skin.tga", PatternImage(2, 2, false));
    // The textures load before the mesh.
    vlx::VLUnitMesh* dressed = Make3D<vlx::VLUnitMesh>("Mesh", "T");
    Set(dressed, "Textures", image);
    Set(dressed, "Mesh", image);
    EXPECT_EQ(dressed->MeshObject(), nullptr);
    // The mesh first, then named as an animation and as a texture.
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"cube.vlmesh"});
    ASSERT_NE(mesh->MeshObject(), nullptr);
    EXPECT_TRUE(mesh->AnimationInfos().empty());
    Set(mesh, "Textures", Engine("cube.vlmesh"));
    EXPECT_NE(mesh->MeshObject(), nullptr);
    const std::string refused = " : It is already loaded as another kind of resource";
    EXPECT_EQ(log.Count("Unable to load " + vlx::VLResources::ToLower(image) + refused), 1);
    EXPECT_EQ(log.Count("Unable to load " + vlx::VLResources::ToLower(Engine("cube.vlmesh")) + refused), 2);
}

// A TextureSprite dresses the mesh with the sprite's own texture, takes the
// texture the sprite holds at each frame, and counts as the sprite's embedder.
TEST_F(MeshUnitTest, TextureSpriteDressesTheMeshWithTheSpritesTexture)
{
    const int embeddable = ClassIndex("Embeddable");
    auto* screen = Make<vlx::VLUnitEmbeddable>(embeddable, "Screen");
    auto* blank = Make<vlx::VLUnitEmbeddable>(embeddable, "Blank");
    const vlx::s32 size[2] = {8, 8};
    ASSERT_EQ(screen->SetExternalTexture(size, false), 0);
    ASSERT_NE(screen->GetTexture(), nullptr);
    vlx::VLUnitMesh* mesh = MakeMesh("M");
    Set(mesh, "Textures", WriteImage("skin.tga", PatternImage(2, 2, false)));
    auto drawnTexture = [&] {
        Frame(0.1f);
        mesh->Draw();
        return meshDevice.stageTextures[0];
    };
    vlx::IVLResourceTexture* skin = drawnTexture();
    ASSERT_NE(skin, nullptr);

    Set(mesh, "TextureSprite", std::to_string(screen->GetIndex()));
    EXPECT_EQ(screen->EmbedderCount(), 1);
    EXPECT_EQ(drawnTexture(), screen->GetTexture());
    const vlx::s32 larger[2] = {16, 16};
    ASSERT_EQ(screen->SetExternalTexture(larger, false), 0);
    EXPECT_EQ(drawnTexture(), screen->GetTexture()) << "the sprite's new texture at the next frame";

    Set(mesh, "TextureSprite", std::to_string(blank->GetIndex()));
    EXPECT_EQ(screen->EmbedderCount(), 0);
    EXPECT_EQ(blank->EmbedderCount(), 1);
    EXPECT_EQ(drawnTexture(), nullptr) << "a sprite without texture leaves the mesh bare";

    Set(mesh, "TextureSprite", "");
    EXPECT_EQ(blank->EmbedderCount(), 0);
    EXPECT_EQ(drawnTexture(), skin) << "the Textures list again";

    Set(mesh, "TextureSprite", std::to_string(screen->GetIndex()));
    EXPECT_EQ(drawnTexture(), screen->GetTexture());
    screen->ReleaseTableReference();
    EXPECT_EQ(drawnTexture(), skin) << "the sprite closed: the Textures list again";
}

// A mesh counts as its sprite's embedder only while it is active: switched
// off or closed it leaves, so the sprite is drawn by itself again.
TEST_F(MeshUnitTest, AMeshLeavesItsSpriteWhenItSwitchesOffOrCloses)
{
    const int embeddable = factory->FindClassByName("Embeddable");
    auto* screen = Make<vlx::VLUnitEmbeddable>(embeddable, "Screen");
    vlx::VLUnitMesh* kept = MakeMesh("Kept");
    vlx::VLUnitMesh* mesh = MakeMesh("M");
    Set(kept, "TextureSprite", std::to_string(screen->GetIndex()));
    Set(mesh, "TextureSprite", std::to_string(screen->GetIndex()));
    ASSERT_EQ(screen->EmbedderCount(), 2);
    mesh->SetEnabled(false);
    EXPECT_EQ(screen->EmbedderCount(), 1);
    mesh->SetEnabled(true);
    EXPECT_EQ(screen->EmbedderCount(), 2);
    mesh->ReleaseTableReference();
    EXPECT_EQ(screen->EmbedderCount(), 1);
    kept->ReleaseTableReference();
    EXPECT_EQ(screen->EmbedderCount(), 0);
}

TEST_F(MeshUnitTest, ScriptMethodsDriveAnimationsAndReadNodes)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "wave.vlanim"});
    lua_State* L = ScriptFor(mesh);
    const struct {
        std::string code;
        std::string report;  // empty: nothing reported
        int animation;       // GetChannelAnimation(0) afterwards
    } table[] = {
        {"u.SetAnimation('wave', {transition = 0, loop = 2}) ok = true", "", 1},
        {"ok = u.GetAnimation() == 1 and u.GetAnimationName() == 'wave' and u.GetNbAnimation() == 2", "", 1},
        {"u.SetAnimation('nope') ok = true", "Unknown animation name: nope", 1},
        {"u.SetAnimation(2) ok = true", "animation index out of range", 1},
        {"u.SetAnimation(0) ok = true", "", 0},
        {"u.SetAnimation('') ok = true", "", -1},
        {"u.SetAnimation() ok = true", "Invalid number of arguments", -1},
        {"local p, found = u.GetMeshNodePosition('Top') ok = found and p.y > 1.19999 and p.y < 1.20001", "", -1},
        {"local p, found = u.GetMeshNodePosition('Nowhere') ok = not found and p.x == 0", "", -1},
        {"local i = u.GetAnimationInfos('wave') ok = i.name == 'wave' and i.index == 1 and i.duration == 2", "", -1},
        {"u.AddAnimationEvent('bend', 'hit', 0.5) ok = true", "", -1},
        // No animation ("" or a negative index) has no record to read.
        {"ok = u.GetAnimationInfos('') == nil", "animation index out of range", -1},
        {"ok = u.GetAnimationInfos(-1) == nil", "animation index out of range", -1},
        // A name that is not text: no node, no animation.
        {"ok = u.GetMeshNodeRotation({}) == nil", "Bad or missing argument (Arg #1)", -1},
        {"u.SetAnimation(1) u.SetAnimation({}) ok = true", "", -1},
        {"u.AddAnimationEvent('bend', {}, 0.5) u.RemoveAnimationEvent(true, {}) ok = true", "", -1},
        {"u.SetBlendshapeWeight({}, 1) u.ReplaceTexture({}, {}) ok = true", "", -1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.code);
        reports.clear();
        EXPECT_TRUE(Holds(L, row.code));
        if (row.report.empty()) {
            EXPECT_TRUE(reports.empty());
        } else {
            EXPECT_TRUE(Reported(row.report));
        }
        EXPECT_EQ(mesh->GetChannelAnimation(0), row.animation);
    }
    Set(mesh, "Mesh", "");
    reports.clear();
    EXPECT_EQ(Run(L, "u.GetMeshNodePosition('Top')"), "");
    EXPECT_TRUE(Reported("GetMeshNodePosition : mesh Top not loaded"));
    EXPECT_EQ(Run(L, "u.AddAnimationEvent(0, 'hit', 0.5)"), "");
    EXPECT_TRUE(Reported("mesh not loaded"));
}

} // namespace
