// A render-target unit and a pixel-shader blender drawn by the real graphic
// device on the offscreen OpenGL backend, compared pixel for pixel with what
// they should show: the sprite drawn into the surface appears only where the
// surface is shown, and the blender mixes the texture stages of its sprites.
#include <utility>

#include "Units2DGLFixture.h"
#include "units2d/VLUnitPSBlender.h"
#include "units2d/VLUnitRenderTarget.h"

namespace {

using namespace vlxtest;
using vlx::s32;
using vlx::u32;

class RenderTargetBlenderGLTest : public Units2DGLFixture {
protected:
    // An active 16x16 target at (32,8) and a sprite of four 4x4 quadrants drawn
    // into it at (4,2).
    std::pair<vlx::VLUnitRenderTarget*, vlx::VLUnitSprite*> ActiveTargetWithSprite()
    {
        auto* target = Unit<vlx::VLUnitRenderTarget>("RenderTarget", "target", 32, 8, 16, 16);
        Set(target, "ClearAtCreation", "true");
        const s32 none[2] = {0, 0}, size[2] = {16, 16};
        target->SetDimension(none);
        target->SetDimension(size);
        Set(target, "Active", "true");
        vlx::VLUnitSprite* inner = Sprite("inner", Quadrants(8), 24, 4, 2);
        Set(inner, "RenderTarget", std::to_string(target->GetIndex()));
        return {target, inner};
    }

    template <class T>
    T* Unit(const char* className, const std::string& name, s32 x, s32 y, s32 w, s32 h)
    {
        T* unit = dynamic_cast<T*>(MakeUnit(ClassIndex(className), name));
        const s32 position[2] = {x, y}, size[2] = {w, h};
        unit->SetPosition(position);
        unit->SetDimension(size);
        return unit;
    }
};

TEST_F(RenderTargetBlenderGLTest, UnitsDrawnIntoATargetShowWhereTheTargetIsDrawn)
{
    auto [target, inner] = ActiveTargetWithSprite();

    const std::vector<u32> frame = Frame({inner, target});
    // The sprite lands at its own position inside the surface, and nowhere on the screen itself.
    EXPECT_EQ(Mismatches(frame, 4, 2, 8, 8, 0, [](int, int) { return 0xFF000000u; }), 0);
    EXPECT_EQ(Mismatches(frame, 32, 8, 16, 16, 0,
                         [](int x, int y) {
                             const int sx = x - 4, sy = y - 2;
                             if (sx < 0 || sy < 0 || sx >= 8 || sy >= 8) return 0xFF000000u;
                             return sy < 4 ? (sx < 4 ? kRed : kGreen) : (sx < 4 ? kBlue : kYellow);
                         }),
              0);

    // Not Active: the sprite draws on the screen, and the surface keeps what it held.
    Set(target, "Active", "false");
    const std::vector<u32> direct = Frame({inner, target});
    EXPECT_EQ(Mismatches(direct, 4, 2, 8, 8, 0,
                         [](int x, int y) { return y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kYellow); }),
              0);
    EXPECT_EQ(direct[std::size_t(8 + 2) * kSize + 32 + 4], kRed);
}

// Saving a render-target unit writes what was drawn into its surface, and the
// surface shows it still on the next frame.
TEST_F(RenderTargetBlenderGLTest, SaveWritesTheTargetsPixelsAndLeavesThemShown)
{
    auto [target, inner] = ActiveTargetWithSprite();
    Frame({inner, target});
    const auto drawn = [](int x, int y) {
        const int sx = x - 4, sy = y - 2;
        if (sx < 0 || sy < 0 || sx >= 8 || sy >= 8) return 0xFF000000u;
        return sy < 4 ? (sx < 4 ? kRed : kGreen) : (sx < 4 ? kBlue : kYellow);
    };

    ASSERT_EQ(target->SaveImage(Engine("target.tga")), 0);
    const std::vector<u32> colours = SavedColours(dir.Read("target.tga"));
    ASSERT_EQ(colours.size(), 16u * 16u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(colours[std::size_t(y) * 16 + x], drawn(x, y) & 0xFFFFFFu);

    Set(target, "Active", "false");
    const std::vector<u32> next = Frame({target});
    EXPECT_EQ(Mismatches(next, 32, 8, 16, 16, 0, drawn), 0);
}

// A snapshot taken while the target a unit drew into last is still bound
// holds the whole screen as the device captures it.
TEST_F(RenderTargetBlenderGLTest, ASnapshotAfterAUnitDrewIntoATargetHoldsTheScreen)
{
    auto [target, inner] = ActiveTargetWithSprite();
    Frame({target, inner});
    ASSERT_EQ(gl_.Device()->GetScreenMode()->bufferWidth, 16);
    vlx::VLUnitSprite* copy = dynamic_cast<vlx::VLUnitSprite*>(MakeUnit(spriteClass, "copy"));
    ASSERT_EQ(copy->TakeSnapshot(nullptr, nullptr), 0);
    ASSERT_NE(copy->ExternalTexture(), nullptr);
    EXPECT_EQ(copy->GetDimension()[0], kSize);
    EXPECT_EQ(copy->GetDimension()[1], kSize);
}

TEST_F(RenderTargetBlenderGLTest, TheBlenderMixesItsSpritesThroughItsShader)
{
    dir.Write("mix.vlps", "//!vlshader 1 ps\n"
                          "void vl_main()\n"
                          "{\n"
                          "    vec4 a = texture(vl_S0, vl_T0.xy);\n"
                          "    vec4 b = texture(vl_S1, vl_T0.xy);\n"
                          "    vl_OutColor = vec4(a.r, b.g, b.b * C(0).x, 1.0);\n"
                          "}\n");
    dir.Write("mix.vlps.info", "Blue, 0, 0.5, 0, 0, 0\n");
    vlx::VLUnitSprite* reds = Sprite("reds", Quadrants(8), 24, 0, 0);
    vlx::VLUnitSprite* cyan = Sprite("cyan", Filled(8, 8, 0xFF10C0E0u), 24, 0, 0);
    auto* blender = Unit<vlx::VLUnitPSBlender>("PSBlender", "blender", 20, 12, 16, 16);
    Set(blender, "BlendedUnits", std::to_string(reds->GetIndex()) + "|" + std::to_string(cyan->GetIndex()));
    Set(blender, "PixelShader@Velmora pixel shader files|*.vlps", Engine("mix.vlps"));
    ASSERT_NE(blender->PixelShader(), nullptr);
    EXPECT_TRUE(reds->GetFlags() & vlx::UNIT_DRAWN_ELSEWHERE);

    // The first texture is stretched to the blender's 16 x 16: each quadrant covers 8 x 8.
    const std::vector<u32> frame = Frame({blender});
    const auto mixed = [](u32 first) { return 0xFF000000u | (first & 0x00FF0000u) | 0x0000C000u | 0x70u; };
    const std::pair<int, int> quadrants[] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
    for (const auto& quadrant : quadrants) {
        const u32 source = quadrant.second == 0 ? (quadrant.first == 0 ? kRed : kGreen)
                                                : (quadrant.first == 0 ? kBlue : kYellow);
        SCOPED_TRACE(std::to_string(quadrant.first) + "," + std::to_string(quadrant.second));
        // The inner 6 x 6 of each quadrant: its rim may sample the neighbour.
        EXPECT_EQ(Mismatches(frame, 20 + quadrant.first + 1, 12 + quadrant.second + 1, 6, 6, 1,
                             [&](int, int) { return mixed(source); }),
                  0);
    }
    EXPECT_EQ(frame[std::size_t(11) * kSize + 20], 0xFF000000u);
    EXPECT_EQ(frame[std::size_t(12) * kSize + 36], 0xFF000000u);
}

} // namespace
