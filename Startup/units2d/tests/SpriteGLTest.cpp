// Sprites drawn by the real graphic device on the offscreen OpenGL backend,
// read back from the back buffer and compared with what each sprite should
// show: tint, colour alpha, texture alpha, a quarter turn, the 2D scale, and
// a snapshot of the screen drawn again.
#include "Units2DGLFixture.h"

namespace {

using namespace vlxtest;
using vlx::s32;
using vlx::u32;
using vlx::VLUnitSprite;

class SpriteGLTest : public Units2DGLFixture {};

TEST_F(SpriteGLTest, TintAlphaAndRotationShowAsDrawn)
{
    const TestImage pattern = PatternImage(8, 8, false);
    VLUnitSprite* tinted = Sprite("tinted", pattern, 24, 4, 4);
    Set(tinted, "Color", "ff80ff40");
    VLUnitSprite* faded = Sprite("faded", Filled(8, 8, 0xFFFFFFFFu), 24, 20, 4);
    Set(faded, "Color", "80ffffff");
    TestImage halves = Filled(8, 8, 0xFF20C0E0u);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x) halves.pixels[y * 8 + x] = 0x0020C0E0u;
    VLUnitSprite* cut = Sprite("cut", halves, 32, 36, 4);
    VLUnitSprite* turned = Sprite("turned", Quadrants(8), 24, 52, 4);
    Set(turned, "Rotation", "90");

    const std::vector<u32> frame = Frame({tinted, faded, cut, turned});
    EXPECT_EQ(Mismatches(frame, 4, 4, 8, 8, 1,
                         [&](int x, int y) { return Modulate(pattern.At(x, y), 0xFF80FF40u); }),
              0);
    EXPECT_EQ(Mismatches(frame, 20, 4, 8, 8, 2, [](int, int) { return 0xFF808080u; }), 0);
    EXPECT_EQ(Mismatches(frame, 36, 4, 8, 8, 0, [](int x, int) { return x < 4 ? 0xFF20C0E0u : 0xFF000000u; }), 0);
    // A quarter turn clockwise on the screen (y points down): blue comes to the top left.
    const auto at = [&](int x, int y) { return frame[std::size_t(y) * kSize + x]; };
    EXPECT_EQ(at(52 + 2, 4 + 2), kBlue);
    EXPECT_EQ(at(52 + 5, 4 + 2), kRed);
    EXPECT_EQ(at(52 + 5, 4 + 5), kGreen);
    EXPECT_EQ(at(52 + 2, 4 + 5), kYellow);
    EXPECT_EQ(at(51, 4), 0xFF000000u);
    EXPECT_EQ(at(60, 11), 0xFF000000u);
    // Nothing outside the sprites.
    EXPECT_EQ(frame[std::size_t(20) * kSize + 30], 0xFF000000u);
}

TEST_F(SpriteGLTest, TwoDimensionalScaleAndSnapshotsMatchTheFrame)
{
    VLUnitSprite* small = Sprite("small", Quadrants(4), 24, 2, 3);
    const float scale[2] = {2.0f, 2.0f};
    graphic.SetScale2D(scale);
    const std::vector<u32> scaled = Frame({small});
    // Position and size doubled: 8 x 8 device pixels from (4, 6).
    const auto at = [&](int x, int y) { return scaled[std::size_t(y) * kSize + x]; };
    EXPECT_EQ(at(4 + 1, 6 + 1), kRed);
    EXPECT_EQ(at(4 + 6, 6 + 1), kGreen);
    EXPECT_EQ(at(4 + 1, 6 + 6), kBlue);
    EXPECT_EQ(at(4 + 6, 6 + 6), kYellow);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(at(4 + i, 6), 0xFF000000u) << i;
        EXPECT_NE(at(4, 6 + i), 0xFF000000u) << i;
        EXPECT_EQ(at(3, 6 + i), 0xFF000000u) << i;
        EXPECT_EQ(at(12, 6 + i), 0xFF000000u) << i;
        EXPECT_EQ(at(4 + i, 14), 0xFF000000u) << i;
    }

    // The snapshot of the block, drawn elsewhere unscaled, shows the same pixels.
    VLUnitSprite* copy = dynamic_cast<VLUnitSprite*>(MakeUnit(spriteClass, "copy"));
    const s32 rect[4] = {4, 6, 12, 14};
    ASSERT_EQ(copy->TakeSnapshot(rect, nullptr), 0);
    const s32 position[2] = {40, 30};
    copy->SetPosition(position);
    const std::vector<u32> again = Frame({copy});
    EXPECT_EQ(Mismatches(again, 40, 30, 8, 8, 0,
                         [&](int x, int y) { return scaled[std::size_t(6 + y) * kSize + 4 + x]; }),
              0);
}

// Saving a sprite shown from an image file writes the image's pixels, and the
// sprite shows them still, whether it lies on the screen or beyond it.
TEST_F(SpriteGLTest, SaveWritesTheFramesPixelsAndLeavesThemShown)
{
    const TestImage pattern = PatternImage(8, 6, true);
    const struct {
        const char* name;
        int depth;
        s32 x;
    } cases[] = {{"on24", 24, 4}, {"on32", 32, 20}, {"off24", 24, 500}, {"off32", 32, -500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VLUnitSprite* sprite = Sprite(c.name, pattern, c.depth, c.x, 4);
        const std::string out = dir.File(std::string(c.name) + "-saved.tga");
        ASSERT_EQ(sprite->SaveImage(vlos::ToEnginePath(out)), 0);
        const std::string bytes = dir.Read(std::string(c.name) + "-saved.tga");
        ASSERT_EQ(bytes.size(), 18u + 8 * 6 * 3);
        const std::vector<u32> colours = SavedColours(bytes);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(colours[std::size_t(y) * 8 + x], pattern.At(x, y) & 0xFFFFFF);
        EXPECT_EQ(sprite->GetDimension()[0], 8);
        EXPECT_EQ(sprite->GetDimension()[1], 6);
        const s32 shownAt[2] = {4, 40};
        sprite->SetPosition(shownAt);
        const std::vector<u32> frame = Frame({sprite});
        // Over black: 24-bit pixels as they are, 32-bit ones weighted by their alpha.
        EXPECT_EQ(Mismatches(frame, 4, 40, 8, 6, 2,
                             [&](int x, int y) {
                                 const u32 p = pattern.At(x, y);
                                 const u32 alpha = c.depth == 24 ? 0xFFu : p >> 24;
                                 return Modulate(p, alpha * 0x010101u);
                             }),
                  0);
        sprite->SetEnabled(false);
    }
}

TEST_F(SpriteGLTest, PixelShaderTakesItsConstantsFromTheInfoFile)
{
    dir.Write("tint.vlps", "//!vlshader 1 ps\n"
                           "void vl_main()\n"
                           "{\n"
                           "    vec4 t = texture(vl_S0, vl_T0.xy);\n"
                           "    vl_OutColor = vec4(t.rgb * C(3).rgb, 1.0);\n"
                           "}\n");
    dir.Write("tint.vlps.info", "Tint, 3, 0.5, 1, 0.25, 1\n");
    VLUnitSprite* shaded = Sprite("shaded", Filled(8, 8, 0xFFFFFFFFu), 24, 4, 4);
    Set(shaded, "PixelShader@Velmora pixel shader files|*.vlps", Engine("tint.vlps"));
    ASSERT_NE(shaded->PixelShader(), nullptr);
    VLUnitSprite* plain = Sprite("plain", Filled(8, 8, 0xFFFFFFFFu), 24, 20, 4);
    const std::vector<u32> frame = Frame({shaded, plain});
    EXPECT_EQ(Mismatches(frame, 4, 4, 8, 8, 1, [](int, int) { return 0xFF80FF40u; }), 0);
    EXPECT_EQ(Mismatches(frame, 20, 4, 8, 8, 0, [](int, int) { return 0xFFFFFFFFu; }), 0);
}

} // namespace
