// The Decal unit's square as the device receives it: its material merged
// with a Shader unit's, its colour, its textures or a sprite's, its world
// matrix; and picks through a camera against the scaled square.
#include "EffectUnitsFixture.h"
#include "units2d/VLUnitEmbeddable.h"
#include "units3d/VLUnitDecal.h"
#include "units3d/VLUnitShader.h"
#include "vlx/IVLResourceTexture.h"

namespace {

using namespace vlxtest;
using vlx::VLVector3;

class DecalUnitTest : public EffectUnitsFixture {
protected:
    vlx::VLUnitDecal* MakeDecal() { return Make3D<vlx::VLUnitDecal>("Decal", "D"); }
    // Clears the recorded draws, draws the decal once and checks that exactly one user draw came
    // out. The returned reference points into effects.userDraws, so the next Drawn call
    // invalidates it.
    const EffectsDevice::UserDraw& Drawn(vlx::VLUnitDecal* decal)
    {
        effects.userDraws.clear();
        decal->Draw();
        EXPECT_EQ(effects.userDraws.size(), 1u);
        return effects.userDraws.back();
    }
    // Projects a world point through the camera to an integer screen point and picks there, so a
    // hit depends on where the projection rounds.
    bool PickAt(vlx::VLUnitDecal* decal, vlx::VLUnit* camera, const VLVector3& world, float* distance)
    {
        const float p[3] = {world.x, world.y, world.z};
        int screen[2];
        dynamic_cast<vlx::VLUnitCamera*>(camera)->ProjectToScreen(p, screen);
        return decal->Pick(screen, distance, camera);
    }
};

TEST_F(DecalUnitTest, DrawsItsSquareInItsColourWithTheWorldMatrix)
{
    vlx::VLUnitDecal* decal = MakeDecal();
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(factory->FindAttribute(decal->GetClassIndex(), "RenderTarget"), -1) << "registered under Unit3D";
    SetValues(decal, "Position~X~Y~Z", {"1", "2", "3"});
    SetValues(decal, "Scale~X~Y~Z", {"2", "1", "3"});
    // The hex text reaches each vertex unchanged as the colour 0x80FF0000.
    Set(decal, "Color", "80ff0000");
    const EffectsDevice::UserDraw& draw = Drawn(decal);
    // Two triangles share the diagonal from vertex 0 to vertex 2.
    EXPECT_EQ(draw.indices, (std::vector<vlx::u16>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(draw.vertices.size(), 4u);
    // Each row holds x, z, u and v. The vertices span -1 to 1 on the y = 0 plane whatever the
    // scale, and corner (-1, -1) takes texture coordinate (0, 1).
    const float expected[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(draw.vertices[i].x, expected[i][0]);
        EXPECT_EQ(draw.vertices[i].z, expected[i][1]);
        EXPECT_EQ(draw.vertices[i].u, expected[i][2]);
        EXPECT_EQ(draw.vertices[i].v, expected[i][3]);
        EXPECT_EQ(draw.vertices[i].colour, 0x80FF0000u);
    }
    // Scale (2, 1, 3) makes the square 4 by 6 world units.
    VLVector3 corner;
    // The scale lives in the world matrix. Corner (1, 0, 1) goes to x = 1 * 2 + 1 = 3 and z = 1 *
    // 3 + 3 = 6.
    vlx::TransformPoint(draw.world, {1, 0, 1}, corner);
    EXPECT_FLOAT_EQ(corner.x, 3);
    EXPECT_FLOAT_EQ(corner.z, 6);
    // The defaults without a Shader unit: no culling, no lighting, alpha blending and alpha
    // testing on.
    EXPECT_EQ(draw.states.cullMode, 0);
    EXPECT_EQ(draw.states.lighting, 0);
    EXPECT_EQ(draw.states.alphaBlend, 1);
    EXPECT_EQ(draw.states.alphaTest, 1);
}

TEST_F(DecalUnitTest, ShaderUnitOverridesTheDefaultsFieldByField)
{
    vlx::VLUnitDecal* decal = MakeDecal();
    auto* shader = Make3D<vlx::VLUnitShader>("Shader", "S");
    Set(shader, "AlphaBlend", "false");
    shader->SetEnabled(false);
    // The Shader attribute names the shader unit by its unit index, written as text.
    Set(decal, "Shader", std::to_string(shader->GetIndex()));
    const vlx::VLRenderStates states = Drawn(decal).states;
    EXPECT_EQ(states.alphaBlend, 0) << "the Shader's record counts while it is inactive too";
}

TEST_F(DecalUnitTest, TexturesLoadWhileActiveAndFailuresLeaveAHole)
{
    const std::string red = WriteImage("red.tga", Filled(2, 2, 0xFFFF0000u));
    const std::string blue = WriteImage("blue.tga", Filled(4, 4, 0xFF0000FFu));
    vlx::VLUnitDecal* decal = MakeDecal();
    // Paths are separated by "|". The missing middle file leaves a null entry in its place, so
    // each index still matches its path.
    Set(decal, "Textures", red + "|" + Engine("none.tga") + "|" + blue);
    ASSERT_EQ(decal->Textures().size(), 3u);
    EXPECT_NE(decal->Textures()[0], nullptr);
    EXPECT_EQ(decal->Textures()[1], nullptr);
    EXPECT_EQ(decal->Textures()[2]->GetDesc()->width, 4);
    decal->SetEnabled(false);
    // Disabling the decal releases every loaded texture, and the device then holds none.
    EXPECT_TRUE(decal->Textures().empty());
    EXPECT_EQ(effects.liveTextures, 0);
    decal->SetEnabled(true);
    // Enabling it again reloads all three from the path list, which the decal kept.
    EXPECT_EQ(decal->Textures().size(), 3u);
}

// The "OnError" of a texture that failed may give the decal another texture
// list: the load that raised it then stops, and only the newer list is kept.
TEST_F(DecalUnitTest, AnOnErrorThatReplacesTheTexturesEndsTheOlderLoad)
{
    // Runs the unit scripts in real Lua, so OnError runs and can assign self.Textures.
    RunScriptsInLua();
    const std::string blue = WriteImage("blue.tga", Filled(4, 4, 0xFF0000FFu));
    // Three missing files, each of which could raise OnError.
    const std::string older = Engine("no1.tga") + "|" + Engine("no2.tga") + "|" + Engine("no3.tga");
    auto* decal = MakeScripted<vlx::VLUnitDecal>(
        classes["Decal"], "Replacing",
        "errors = 0\nfunction OnError() errors = errors + 1 self.Textures = [[" + blue + "]] end\n");
    ASSERT_NE(decal, nullptr);
    ASSERT_EQ(Run(ScriptFor(decal), "u.Textures = [[" + older + "]]"), "");
    // Only the replacement list from OnError survives, loaded as the 4 by 4 blue texture.
    ASSERT_EQ(decal->Textures().size(), 1u);
    ASSERT_NE(decal->Textures()[0], nullptr);
    EXPECT_EQ(decal->Textures()[0]->GetDesc()->width, 4);
    lua_State* own = decal->ScriptState();
    ASSERT_NE(own, nullptr);
    lua_getglobal(own, "errors");
    // A count of 1 shows that the second and third missing paths of the older list never raised
    // OnError.
    EXPECT_EQ(lua_tonumber(own, -1), 1);
    lua_pop(own, 1);
}

// A TextureSprite takes stage 0 while its sprite is active and counts as the
// sprite's embedder; otherwise the decal's own textures are drawn.
TEST_F(DecalUnitTest, TextureSpriteTakesStageZeroWhileItsSpriteIsActive)
{
    vlx::VLUnitDecal* decal = MakeDecal();
    Set(decal, "Textures", WriteImage("red.tga", Filled(2, 2, 0xFFFF0000u)));
    ASSERT_EQ(decal->Textures().size(), 1u);
    vlx::IVLResourceTexture* own = decal->Textures()[0];
    ASSERT_NE(own, nullptr);
    auto* screen = Make<vlx::VLUnitEmbeddable>(ClassIndex("Embeddable"), "Screen");
    const vlx::s32 size[2] = {8, 8};
    // Gives the Embeddable an 8 by 8 texture of its own for the decal to borrow.
    ASSERT_EQ(screen->SetExternalTexture(size, false), 0);
    ASSERT_NE(screen->GetTexture(), nullptr);
    // Returns the texture that was bound to stage 0 during a fresh draw.
    auto drawnTexture = [&] {
        Drawn(decal);
        return effects.stageTextures[0];
    };

    Set(decal, "TextureSprite", std::to_string(screen->GetIndex()));
    // Naming the sprite makes the decal one of its embedders.
    EXPECT_EQ(screen->EmbedderCount(), 1);
    EXPECT_EQ(drawnTexture(), screen->GetTexture());
    screen->SetEnabled(false);
    EXPECT_EQ(drawnTexture(), own) << "an inactive sprite";
    screen->SetEnabled(true);
    Set(decal, "TextureSprite", "");
    // Clearing the attribute with an empty string removes the decal as an embedder again.
    EXPECT_EQ(screen->EmbedderCount(), 0);
    EXPECT_EQ(drawnTexture(), own) << "no sprite";
}

TEST_F(DecalUnitTest, PickFollowsTheScaledSquare)
{
    vlx::VLUnitDecal* decal = MakeDecal();
    SetValues(decal, "Scale~X~Y~Z", {"2", "1", "3"});
    // The camera sits 10 above the origin and 4 behind it, looking down at the square.
    vlx::VLUnit* camera = MakeCamera("C", {0, 10, -4}, {0, 0, 0});
    struct Case {
        VLVector3 world;
        bool hit;
    } cases[] = {{{1.8f, 0, 2.7f}, true}, {{-1.8f, 0, -2.7f}, true}, {{2.3f, 0, 0}, false}, {{0, 0, 3.4f}, false}};
    for (const Case& c : cases) {
        float distance = -1;
        EXPECT_EQ(PickAt(decal, camera, c.world, &distance), c.hit) << c.world.x << "," << c.world.z;
        if (c.hit) {
            // The distance runs from the eye to the hit point. For (1.8, 0, 2.7) it is sqrt(1.8² +
            // 10² + 6.7²), about 12.17.
            EXPECT_NEAR(distance, vlx::VectorDistance(c.world, {0, 10, -4}), 0.05f);
        }
    }
    float distance = 0;
    EXPECT_FALSE(PickAt(decal, camera, {0, 0, 0}, nullptr)) << "no distance output, no hit";
    SetValues(decal, "Scale~X~Y~Z", {"2", "0", "3"});
    // A y scale of 0 flattens the world matrix so that it has no inverse.
    EXPECT_FALSE(PickAt(decal, camera, {0, 0, 0}, &distance)) << "a singular matrix cannot be picked";
}

// A decal whose position is not a number is picked nowhere.
TEST_F(DecalUnitTest, ADecalAtNaNIsPickedNowhere)
{
    vlx::VLUnitDecal* decal = MakeDecal();
    vlx::VLUnit* camera = MakeCamera("C", {0, 10, -4}, {0, 0, 0});
    const float nan = NAN;
    const int position = factory->FindAttribute(decal->GetClassIndex(), "Position~X~Y~Z");
    ASSERT_GE(position, 0);
    // Writes NaN straight into element 0 (X) of Position, which no text value could set.
    factory->SetAttributeElement(decal->GetIndex(), position, 0, &nan);
    // The points cover the centre, a point inside the square's usual area and one far outside it.
    for (const VLVector3& world : {VLVector3{0, 0, 0}, VLVector3{0.5f, 0, 0.5f}, VLVector3{30, 0, -20}}) {
        float distance = -1;
        EXPECT_FALSE(PickAt(decal, camera, world, &distance)) << world.x << "," << world.z;
    }
}

} // namespace
