// Sprite frames: loading the image list, failures raising "OnError", the
// frame index and the unit's size, the script methods, and what reaches the
// device when a sprite is drawn.
#include <climits>
#include <cstdio>
#include <fstream>
#include "Units2DFixture.h"

namespace {

using namespace vlxtest;
using vlx::s32;
using vlx::u32;
using vlx::VLUnitSprite;

class SpriteFramesTest : public Units2DFixture {
protected:
    // Renders the unit's Dimension as "WxH", so a size check reads as one string.
    std::string Size(VLUnitSprite* sprite)
    {
        return std::to_string(sprite->GetDimension()[0]) + "x" + std::to_string(sprite->GetDimension()[1]);
    }
};

TEST_F(SpriteFramesTest, MissingImageIsSkippedWithOnError)
{
    const std::string a = WriteImage("a.tga", Filled(6, 4, 0xFF00FF00u));
    VLUnitSprite* sprite = MakeSprite("S");
    scripts.states.insert(sprite);
    // The attribute name carries its file filter after the "@". The missing b.tga is skipped; only
    // a.tga loads, and its 6 x 4 becomes the unit's size.
    Set(sprite, "Image@Image file|*.TGA;*.BMP;*.JPG;*.JPEG;*.PNG", a + "|" + Engine("b.tga"));
    EXPECT_EQ(sprite->GetFrameCount(), 1u);
    EXPECT_EQ(Size(sprite), "6x4");
    // The skipped file raises "OnError" once, on the sprite that tried to load it.
    EXPECT_EQ(scripts.Of("OnError"), (std::vector<std::string>{"S"}));
    // No PNG reader: such an image fails as any unreadable one does.
    dir.Write("c.png", "\x89PNG\r\n\x1a\n");
    scripts.calls.clear();
    const std::string both = Engine("c.png") + "|" + a;
    sprite->SetImages(&both);
    // The unreadable c.png is dropped and a.tga still loads as the only frame.
    EXPECT_EQ(sprite->GetFrameCount(), 1u);
    // The failing PNG raises exactly one error.
    EXPECT_EQ(scripts.Of("OnError").size(), 1u);
}

TEST_F(SpriteFramesTest, ShortImageTextsAndInactiveUnitsLoadNothing)
{
    const std::string a = WriteImage("a.tga", Filled(6, 4, 0xFF00FF00u));
    VLUnitSprite* sprite = MakeSprite();
    const std::string shortText = "ab";
    // A two-character image text loads no frames at all.
    sprite->SetImages(&shortText);
    EXPECT_FALSE(sprite->HasFrames());
    sprite->SetEnabled(false);
    sprite->SetImages(&a);
    // A disabled sprite keeps the image text but loads nothing.
    EXPECT_FALSE(sprite->HasFrames());
    // Activation loads the frames, deactivation releases them.
    sprite->SetEnabled(true);
    EXPECT_TRUE(sprite->HasFrames());
    sprite->SetEnabled(false);
    EXPECT_FALSE(sprite->HasFrames());
    // Deactivation releases every texture the sprite created, leaving none live on the device.
    EXPECT_EQ(device.liveTextures, 0);
}

TEST_F(SpriteFramesTest, FrameIndexIsClampedAndSetsTheSize)
{
    const std::string list = WriteImage("a.tga", Filled(2, 3, 0xFFFFFFFFu)) + "|" +
                             WriteImage("b.tga", Filled(4, 5, 0xFFFFFFFFu)) + "|" +
                             WriteImage("c.tga", Filled(6, 7, 0xFFFFFFFFu));
    VLUnitSprite* sprite = MakeSprite();
    sprite->SetImages(&list);
    ASSERT_EQ(sprite->GetFrameCount(), 3u);
    // After loading, the size comes from the last image, c.tga at 6 x 7.
    EXPECT_EQ(Size(sprite), "6x7"); // the last image loaded
    const struct {
        u32 set, frame;
        const char* size;
    } cases[] = {{0, 0, "2x3"}, {1, 1, "4x5"}, {7, 2, "6x7"}, {0xFFFFFFFFu, 2, "6x7"}};
    for (const auto& c : cases) {
        Set(sprite, "Frame", std::to_string(c.set));
        EXPECT_EQ(sprite->GetFrame(), c.frame) << c.set;
        EXPECT_EQ(Size(sprite), c.size) << c.set;
    }
    // The frame is not saved: it is not in the unit's image either.
    EXPECT_FALSE(factory->GetClass(spriteClass)->attributes[Attr(sprite, "Frame")].saved);
}

TEST_F(SpriteFramesTest, ScriptMethodsSetAndGetTheFrame)
{
    const std::string list =
        WriteImage("a.tga", Filled(2, 2, 0xFFFFFFFFu)) + "|" + WriteImage("b.tga", Filled(3, 3, 0xFFFFFFFFu));
    VLUnitSprite* sprite = MakeSprite();
    sprite->SetImages(&list);
    lua_State* L = ScriptFor(sprite);
    EXPECT_EQ(Run(L, "u.SetFrame(0) f = u.GetFrame()"), "");
    lua_getglobal(L, "f");
    EXPECT_EQ(lua_tointeger(L, -1), 0);
    lua_pop(L, 1);
    EXPECT_EQ(Run(L, "u.SetFrame(1) f = u.GetFrame()"), "");
    lua_getglobal(L, "f");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);
    for (const char* code : {"u.SetFrame(2)", "u.SetFrame(-1)"}) {
        reports.clear();
        Run(L, code);
        // An index outside 0 and 1, either 2 or -1, is reported as out of range.
        EXPECT_TRUE(Reported("sprite frame index out of range")) << code;
        // The refused index leaves the frame at 1, the last one set.
        EXPECT_EQ(sprite->GetFrame(), 1u) << code;
    }
    // The method reads the one argument it takes: one past it is ignored,
    // and none reads as frame 0, without an error either way.
    const struct {
        const char* code;
        u32 frame;
    } counts[] = {{"u.SetFrame(0, 1)", 0}, {"u.SetFrame(1, 0, 'x')", 1}, {"u.SetFrame()", 0}};
    for (const auto& c : counts) {
        reports.clear();
        EXPECT_EQ(Run(L, c.code), "") << c.code;
        EXPECT_TRUE(reports.empty()) << c.code;
        EXPECT_EQ(sprite->GetFrame(), c.frame) << c.code;
    }
}

TEST_F(SpriteFramesTest, DrawingSendsTheFrameWithColourPassesAndPlacement)
{
    // The first frame is 24-bit with no alpha channel, the second keeps its 0x80 alpha.
    const std::string list = WriteImage("opaque.tga", Filled(8, 4, 0xFF102030u), 24) + "|" +
                             WriteImage("alpha.tga", Filled(8, 4, 0x80102030u));
    VLUnitSprite* sprite = MakeSprite();
    sprite->SetImages(&list);
    const s32 position[2] = {10, 20};
    sprite->SetPosition(position);
    Set(sprite, "Color", "80ff0000");
    Set(sprite, "Rotation", "90");
    // Each pass becomes one device draw: the first is checked for a depth test and alpha reference
    // 7, the second for a depth write, depth 0.25 and reference 9.
    const vlx::VLSpriteDrawPass passes[2] = {{0.5f, 1, 0, 7}, {0.25f, 0, 1, 9}};
    sprite->SetDrawPasses(passes, 2);
    const float scale2D[2] = {2.0f, 3.0f};
    graphic.SetScale2D(scale2D);
    const struct {
        u32 frame;
        bool noAlpha;
        vlx::u8 textureAlpha;
    } cases[] = {{0, false, 0}, {1, false, 1}, {1, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        sprite->SetFrame(c.frame);
        sprite->SetNoAlpha(c.noAlpha);
        device.calls.clear();
        device.draws.clear();
        sprite->Draw();
        ASSERT_EQ(device.draws.size(), 2u);
        const vlx::VLDraw2DParams& first = device.draws[0];
        // The unit colour "80ff0000" reaches every pass unchanged.
        EXPECT_EQ(first.colour, 0x80FF0000u);
        EXPECT_EQ(first.textureAlpha, c.textureAlpha);
        ASSERT_EQ(first.destinations.size(), 1u);
        // The position goes through the 2D scale: 10 x 2 = 20 across, and below 20 x 3 = 60.
        EXPECT_EQ(first.destinations[0].x, 20); // through the 2D scale
        EXPECT_EQ(first.destinations[0].y, 60);
        EXPECT_FLOAT_EQ(first.scale[0], 2.0f);
        // The 90 degree rotation arrives in radians, pi / 2.
        EXPECT_FLOAT_EQ(first.angle, 1.5707964f);
        // A sprite with no window sends no source rectangle.
        EXPECT_TRUE(first.sources.empty());
        EXPECT_EQ(first.depthTest, 1);
        EXPECT_EQ(first.alphaRef, 7u);
        EXPECT_EQ(device.draws[1].depthWrite, 1);
        EXPECT_FLOAT_EQ(device.draws[1].depth, 0.25f);
        EXPECT_EQ(device.draws[1].alphaRef, 9u);
        EXPECT_EQ(device.draws[1].colour, 0x80FF0000u);
    }
}

TEST_F(SpriteFramesTest, WindowsClipTheSourceAndUnitsOffScreenAreCulled)
{
    // The 100 x 50 image decides where a sprite leaves the screen.
    const std::string image = WriteImage("a.tga", Filled(100, 50, 0xFFFFFFFFu));
    VLUnitSprite* sprite = MakeSprite();
    sprite->SetImages(&image);
    const struct {
        s32 position[2];
        float scale;
        s32 window[4];
        int draws;
        const char* destination;
        const char* source;
    } cases[] = {
        {{10, 10}, 1.0f, {0, 0, 0, 0}, 1, "10,10", ""},
        {{800, 10}, 1.0f, {0, 0, 0, 0}, 0, "", ""},
        {{-100, 10}, 1.0f, {0, 0, 0, 0}, 0, "", ""},
        {{-99, -49}, 1.0f, {0, 0, 0, 0}, 1, "-99,-49", ""},
        {{10, 10}, 1.0f, {30, 20, 60, 40}, 1, "30,20", "20,10,50,30"},
        {{10, 10}, 2.0f, {30, 20, 60, 40}, 1, "30,20", "10,5,25,15"},
        {{10, 10}, 1.0f, {500, 500, 600, 600}, 0, "", ""},
        {{10, 10}, 0.0f, {30, 20, 60, 40}, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position[0] << "," << c.position[1] << " x" << c.scale);
        sprite->SetPosition(c.position);
        const float scale[2] = {c.scale, c.scale};
        sprite->SetScale(scale);
        sprite->SetWindow(c.window);
        device.draws.clear();
        sprite->Draw();
        ASSERT_EQ(int(device.draws.size()), c.draws);
        // Culled cases have no draw to check.
        if (!c.draws) continue;
        const vlx::VLDraw2DParams& d = device.draws[0];
        EXPECT_EQ(std::to_string(d.destinations[0].x) + "," + std::to_string(d.destinations[0].y), c.destination);
        std::string source;
        if (!d.sources.empty())
            source = std::to_string(d.sources[0].left) + "," + std::to_string(d.sources[0].top) + "," +
                     std::to_string(d.sources[0].right) + "," + std::to_string(d.sources[0].bottom);
        EXPECT_EQ(source, c.source);
    }
}

TEST_F(SpriteFramesTest, SaveWritesTheShownImageAsTga)
{
    const TestImage picture = PatternImage(5, 3, true);
    VLUnitSprite* sprite = MakeSprite();
    const std::string path = WriteImage("p.tga", picture);
    sprite->SetImages(&path);
    lua_State* L = ScriptFor(sprite);
    EXPECT_EQ(Run(L, "u.Save([[" + vlos::ToEnginePath(dir.File("out.tga")) + "]])"), "");
    const std::string bytes = dir.Read("out.tga");
    // An 18-byte header and three bytes for each of the 5 x 3 pixels, with no alpha channel.
    ASSERT_EQ(bytes.size(), 18u + 5 * 3 * 3);
    // Image type 2 in the TGA header is uncompressed true colour.
    EXPECT_EQ(bytes[2], 2);
    // Width and height sit at header offsets 12 and 14 as little-endian 16-bit values.
    EXPECT_EQ(Le16(5) + Le16(3), bytes.substr(12, 4));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Rows are read top to bottom at 18 + (y * 5 + x) * 3.
            const std::size_t at = 18 + (std::size_t(y) * 5 + x) * 3;
            const u32 pixel = picture.At(x, y);
            // Each pixel is stored blue, green, red, so the first byte is the colour's low byte.
            EXPECT_EQ(u32(vlx::u8(bytes[at])) | u32(vlx::u8(bytes[at + 1])) << 8 | u32(vlx::u8(bytes[at + 2])) << 16,
                      pixel & 0xFFFFFF)
                << x << "," << y;
        }
    // Wrong argument count or type: the call fails and writes nothing.
    reports.clear();
    Run(L, "u.Save()");
    // None or two path arguments are refused as the wrong count, and a table as a bad first
    // argument.
    EXPECT_TRUE(Reported("Invalid number of arguments"));
    reports.clear();
    Run(L, "u.Save('a.tga', 'b.tga')");
    EXPECT_TRUE(Reported("Invalid number of arguments"));
    reports.clear();
    Run(L, "u.Save({})");
    EXPECT_TRUE(Reported("Bad or missing argument (Arg #1)"));
}

// Textures are shared by path: a sprite saves the image another unit loaded
// first, keeping none of its pixels.
TEST_F(SpriteFramesTest, SaveWritesAnImageAnotherUnitHolds)
{
    const TestImage picture = PatternImage(4, 2, true);
    const std::string path = WriteImage("shared.tga", picture);
    VLUnitSprite* first = MakeSprite("A");
    first->SetImages(&path);
    VLUnitSprite* second = MakeSprite("B");
    second->SetImages(&path);
    const std::string out = vlos::ToEnginePath(dir.File("shared-out.tga"));
    EXPECT_EQ(Run(ScriptFor(second), "u.Save([[" + out + "]])"), "");
    EXPECT_TRUE(reports.empty());
    const std::string bytes = dir.Read("shared-out.tga");
    ASSERT_EQ(bytes.size(), 18u + 4 * 2 * 3);
    // Offset 18 + 3 * 5 is pixel 5, i.e. (1,1) in a 4-wide image; its first byte is blue, the low
    // byte of the colour.
    EXPECT_EQ(vlx::u8(bytes[18 + 3 * 5]), vlx::u8(picture.At(1, 1)));
    // Both sprites hold the same texture object for the path.
    EXPECT_EQ(first->FrameTexture(0), second->FrameTexture(0));
}

// A Save that writes no file says why, as a script error at the call.
TEST_F(SpriteFramesTest, SaveThatWritesNothingSaysWhy)
{
    const std::string image = WriteImage("p.tga", Filled(2, 2, 0xFF00FF00u));
    VLUnitSprite* shown = MakeSprite("S");
    shown->SetImages(&image);
    VLUnitSprite* empty = MakeSprite("E");
    const std::string none = vlos::ToEnginePath(dir.File("none.tga"));
    const std::string unwritable = vlos::ToEnginePath(dir.File("no-folder/out.tga"));
    const struct {
        VLUnitSprite* sprite;
        std::string path;
        const char* why;
    } cases[] = {
        {empty, none, "the sprite shows no image"},
        {shown, unwritable, "the file cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        reports.clear();
        Run(ScriptFor(c.sprite), "u.Save([[" + c.path + "]])");
        // The report names the path and the reason after "Save wrote no file".
        EXPECT_TRUE(Reported("Save wrote no file " + c.path + ": " + c.why));
    }
    // The empty sprite left no file behind.
    EXPECT_FALSE(std::ifstream(dir.File("none.tga")).good());
}

// No image a sprite shows is larger than the device's largest texture, nor
// can a TGA file hold a side past 65535: a larger Dimension is refused before
// a buffer of its size is made.
TEST_F(SpriteFramesTest, SaveRefusesADimensionPastWhatItsImageCanBe)
{
    const std::string image = WriteImage("p.tga", Filled(2, 2, 0xFF00FF00u));
    VLUnitSprite* sprite = MakeSprite("S");
    sprite->SetImages(&image);
    const std::string out = vlos::ToEnginePath(dir.File("big.tga"));
    const struct {
        // With the device side unknown, the TGA limit of 65535 applies. A side of 100000 is still
        // capped at 65535, and 2048 permits 2048 but refuses 2049 in either dimension.
        int deviceSide; // 0: not known
        s32 width, height;
        bool written;
    } cases[] = {
        {2048, 2048, 1, true},          {2048, 2049, 1, false},   {2048, 1, 2049, false},
        {2048, 1000000, 1000000, false}, {2048, INT_MAX, 1, false}, {0, 65535, 1, true},
        {0, 65536, 1, false},           {100000, 1, 65536, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.deviceSide) + ": " + std::to_string(c.width) + " x " + std::to_string(c.height));
        device.maxTextureSide = c.deviceSide;
        // The file is removed first, so each case reads only what its own Save wrote.
        std::remove(dir.File("big.tga").c_str());
        reports.clear();
        const s32 size[2] = {c.width, c.height};
        sprite->SetDimension(size);
        Run(ScriptFor(sprite), "u.Save([[" + out + "]])");
        EXPECT_EQ(std::ifstream(dir.File("big.tga")).good(), c.written);
        // Every refused case reports the same reason, and every written one reports nothing.
        EXPECT_EQ(Reported("Save wrote no file " + out + ": the sprite is larger than its image can be"), !c.written);
    }
}

// An "OnError" that sets a fallback Image replaces the load that raised it:
// that load stops, and the sprite shows the fallback alone, at its size.
TEST_F(SpriteFramesTest, AnOnErrorThatSetsAFallbackImageEndsTheLoadItReplaced)
{
    RunScriptsInLua();
    const std::string a = WriteImage("a.tga", Filled(6, 4, 0xFF00FF00u));
    const std::string b = WriteImage("b.tga", Filled(5, 3, 0xFF0000FFu));
    const std::string fallback = WriteImage("fallback.tga", Filled(2, 2, 0xFFFF0000u));
    VLUnitSprite* sprite = MakeScripted<VLUnitSprite>(spriteClass, "S",
                                                      "errors = 0\n"
                                                      "function OnError() errors = errors + 1 self.Image = [[" +
                                                          fallback + "]] end\n");
    ASSERT_NE(sprite, nullptr);
    // a.tga loads, then missing.tga raises "OnError", whose handler sets the fallback. b.tga is
    // never loaded, leaving one 2 x 2 frame.
    ASSERT_EQ(Run(ScriptFor(sprite), "u.Image = [[" + a + "|" + Engine("missing.tga") + "|" + b + "]]"), "");
    ASSERT_EQ(sprite->GetFrameCount(), 1u);
    EXPECT_EQ(sprite->FrameTexture(0)->GetDesc()->width, 2);
    EXPECT_EQ(Size(sprite), "2x2");
    // The image text is the fallback alone, not the list that failed.
    EXPECT_EQ(*sprite->GetImages(), fallback);
}

// "Save" reads the frames again for their pixels; when that reload's
// "OnError" closes the sprite, the Save fails and nothing reads the sprite.
TEST_F(SpriteFramesTest, ASaveWhoseReloadClosesTheSpriteFails)
{
    RunScriptsInLua();
    const std::string a = WriteImage("a.tga", Filled(6, 4, 0xFF00FF00u));
    // The first error comes from the load below, so the handler closes the sprite only on the
    // second, raised by the reload in Save.
    VLUnitSprite* sprite = MakeScripted<VLUnitSprite>(spriteClass, "S",
                                                      "errors = 0\n"
                                                      "function OnError()\n"
                                                      "  errors = errors + 1\n"
                                                      "  if errors == 2 then VLUnitFactory.CloseUnit(self) end\n"
                                                      "end\n");
    ASSERT_NE(sprite, nullptr);
    const int index = sprite->GetIndex();
    lua_State* L = ScriptFor(sprite);
    ASSERT_EQ(Run(L, "u.Image = [[" + a + "|" + Engine("missing.tga") + "]]"), "");
    ASSERT_EQ(sprite->GetFrameCount(), 1u);
    const std::string out = Engine("out.tga");
    reports.clear();
    Run(L, "u.Save([[" + out + "]])");
    // The sprite is gone once Save returns.
    EXPECT_EQ(factory->GetUnitObject(index), nullptr);
    // Save reports that the sprite closed and writes no file.
    EXPECT_TRUE(Reported("Save wrote no file " + out + ": the sprite closed while its image was read again"));
    EXPECT_FALSE(std::ifstream(dir.File("out.tga")).good());
}

} // namespace
