// The pixel-shader blender binds the shown textures of its active sprites to
// the texture stages in list order, draws one quad of its displayed size, and
// hides its sprites only while it holds them.
#include "Scene2DFixture.h"
#include "units2d/VLUnitPSBlender.h"
#include "vlx/IVLResourceTexture.h"

namespace {

using namespace vlxtest;
using vlx::s32;

class PSBlenderTest : public Scene2DFixture {
protected:
    vlx::VLUnitSprite* Sprite(const std::string& name, int size)
    {
        vlx::VLUnitSprite* sprite = MakeSprite(name);
        const std::string image = WriteImage(name + ".tga", Filled(size, size, 0xFF808080u));
        sprite->SetImages(&image);
        return sprite;
    }
    static std::string List(const std::vector<vlx::VLUnit*>& units)
    {
        std::string text;
        for (vlx::VLUnit* unit : units) text += (text.empty() ? "" : "|") + std::to_string(unit->GetIndex());
        return text;
    }
    static bool Hidden(vlx::VLUnit* unit) { return (unit->GetFlags() & vlx::UNIT_DRAWN_ELSEWHERE) != 0; }
    std::vector<std::string> StageCalls() const
    {
        std::vector<std::string> stages;
        for (const std::string& call : device.calls)
            if (call.rfind("SetTexture", 0) == 0) stages.push_back(call);
        return stages;
    }
};

TEST_F(PSBlenderTest, ActiveSpritesGoToTheStagesInListOrder)
{
    vlx::VLUnitSprite* first = Sprite("first", 100);
    vlx::VLUnitSprite* second = Sprite("second", 8);
    vlx::VLUnitSprite* third = Sprite("third", 16);
    second->SetEnabled(false);
    auto* blender = MakeOf<vlx::VLUnitPSBlender>("PSBlender", "blender");
    Set(blender, "BlendedUnits", List({first, second, third}));
    const s32 size[2] = {200, 100};
    blender->SetDimension(size);
    const float scale[2] = {2.0f, 2.0f};
    graphic.SetScale2D(scale);

    std::vector<vlx::IVLResourceTexture*> textures;
    blender->CollectTextures(&textures);
    EXPECT_EQ(textures, (std::vector<vlx::IVLResourceTexture*>{first->FrameTexture(0), third->FrameTexture(0)}));
    device.calls.clear();
    device.draws.clear();
    blender->Draw();
    EXPECT_EQ(StageCalls(), (std::vector<std::string>{"SetTexture 0 set", "SetTexture 1 set"}));
    ASSERT_EQ(device.draws.size(), 1u);
    // The first texture stretched to the displayed size in device pixels, unscaled otherwise.
    EXPECT_FLOAT_EQ(device.draws[0].scale[0], 4.0f);
    EXPECT_FLOAT_EQ(device.draws[0].scale[1], 2.0f);
    EXPECT_EQ(device.draws[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(device.draws[0].textureAlpha, 1);
    EXPECT_EQ(device.draws[0].destinations[0].x, 0);

    // Without any texture nothing is drawn.
    Set(blender, "BlendedUnits", List({second}));
    device.draws.clear();
    blender->Draw();
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(PSBlenderTest, NoMoreThanEightStagesAreBound)
{
    std::vector<vlx::VLUnit*> sprites;
    for (int i = 0; i < 10; ++i) sprites.push_back(Sprite("s" + std::to_string(i), 4));
    auto* blender = MakeOf<vlx::VLUnitPSBlender>("PSBlender", "blender");
    Set(blender, "BlendedUnits", List(sprites));
    const s32 size[2] = {4, 4};
    blender->SetDimension(size);
    device.calls.clear();
    blender->Draw();
    std::vector<std::string> expected;
    for (int stage = 0; stage < 8; ++stage) expected.push_back("SetTexture " + std::to_string(stage) + " set");
    EXPECT_EQ(StageCalls(), expected);
}

TEST_F(PSBlenderTest, BlendedSpritesAreHiddenOnlyWhileTheActiveBlenderHoldsThem)
{
    vlx::VLUnitSprite* a = Sprite("a", 4);
    vlx::VLUnitSprite* b = Sprite("b", 4);
    vlx::VLUnitSprite* c = Sprite("c", 4);
    auto* blender = MakeOf<vlx::VLUnitPSBlender>("PSBlender", "blender");
    Set(blender, "BlendedUnits", List({a, b}));
    EXPECT_TRUE(Hidden(a) && Hidden(b));
    EXPECT_FALSE(Hidden(c));
    EXPECT_FALSE(a->IsVisible());
    Set(blender, "BlendedUnits", List({b, c}));
    EXPECT_FALSE(Hidden(a));
    EXPECT_TRUE(Hidden(b) && Hidden(c));

    // A disabled blender keeps its sprites hidden with its blend; one that
    // goes away shows them again, since nothing draws them in its place.
    blender->SetEnabled(false);
    EXPECT_TRUE(Hidden(b) && Hidden(c));
    blender->SetEnabled(true);
    EXPECT_TRUE(Hidden(b) && Hidden(c));
    blender->Release();
    EXPECT_FALSE(Hidden(b) || Hidden(c));
    EXPECT_TRUE(b->IsVisible());

    // A blender named in its own list does not hide itself.
    auto* self = MakeOf<vlx::VLUnitPSBlender>("PSBlender", "self");
    Set(self, "BlendedUnits", List({self, a}));
    EXPECT_TRUE(Hidden(a));
    EXPECT_FALSE(Hidden(self));
}

} // namespace
