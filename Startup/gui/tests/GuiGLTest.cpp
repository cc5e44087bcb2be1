// Texts drawn by the real graphic device on the offscreen OpenGL backend and
// read back: a bitmap-font text whose every pixel is known from its page,
// and a TrueType text whose pixels are FreeType's coverage over black.
#include <fstream>
#include <iterator>
#include <memory>
#include "FreeTypeReference.h"
#include "GuiFixture.h"
#include "gui/VLGUIText.h"
#include "gui/VLGUIUnicodeText.h"
#include "tests/support/OffscreenGLDevice.h"
#include "tests/support/PixelCompare.h"
#include "tests/support/ShaderSourceHost.h"

namespace {

using namespace vlxtest;
using vlx::s32;
using vlx::u32;

constexpr int kSize = 64;

class GuiGLTest : public UnitsFixture {
protected:
    void SetUp() override
    {
        if (!gl_.Open(&core, std::make_unique<ShaderSourceHost>(&core), kSize, false)) GTEST_SKIP() << gl_.WhyNot();
        core.Add(gl_.Module());
        core.Add(&resources);
        core.Add(&graphic);
        core.Add(&gui);
        vlx::RegisterUnits2D();
        vlx::RegisterGuiUnits();
        UnitsFixture::SetUp();
        core.Add(&serialize);
        resources.Init(0);
        resources.Init(1);
        resources.Init(2);
        for (int stage = 0; stage < 3; ++stage) graphic.Init(stage);
        gui.Init(0);
        gui.Init(2);
    }
    void TearDown() override
    {
        if (factory) UnitsFixture::TearDown();
        gui.Release(3);
        graphic.Release(3);
        gl_.Close();
    }
    template <class T>
    T* Active(const char* className, const std::string& name)
    {
        vlx::VLUnit* unit = MakeUnit(ClassIndex(className), name);
        if (unit && !unit->IsActive()) {
            unit->SetParentActive(true);
            unit->UpdateActive();
        }
        return dynamic_cast<T*>(unit);
    }
    std::vector<u32> Frame(vlx::VLUnit* unit)
    {
        vlx::VLD3D* device = gl_.Device();
        EXPECT_EQ(device->BeginScene(0), 0);
        device->Clear();
        unit->Draw();
        device->EndScene();
        return gl_.Capture();
    }
    template <class F>
    static int Mismatches(const std::vector<u32>& frame, int tolerance, F expected)
    {
        return PixelCompare::Mismatches(frame, kSize, 0, 0, kSize, kSize, tolerance, expected);
    }

    OffscreenGLDevice gl_;
    vlx::VLResources resources;
    vlx::VLGraphic graphic;
    vlx::VLGUI gui;
};

TEST_F(GuiGLTest, BitmapFontTextShowsItsGlyphBlocks)
{
    // 'A' shows columns 3-9, rows 2-12 of its cell; 'B' its whole cell; 'R',
    // in the cell under 'B', its top row, which 'B' must not show.
    vlx::VLGUIFont* font = Active<vlx::VLGUIFont>("GUIFont", "F");
    TgaOptions options;
    options.depth = 32;
    options.topDown = true;
    const TestImage page = FontPage(16, {{'A', 3, 9, 2, 12}, {'B', 0, 15, 0, 15}, {'R', 0, 15, 0, 0}});
    dir.Write("font.tga", MakeTga(page, options));
    const std::string path = Engine("font.tga");
    font->SetImages(&path);
    vlx::VLGUIText* text = Active<vlx::VLGUIText>("GUIText", "T");
    Set(text, "Font", std::to_string(font->GetIndex()));
    Set(text, "Text", "AB");
    Set(text, "Color", "ff40c080");
    const s32 at[2] = {4, 4};
    text->SetPosition(at);

    const std::vector<u32> frame = Frame(text);
    // 'A' at x 4 (its 7 columns), 'B' after it and the spacing of 2.
    EXPECT_EQ(Mismatches(frame, 0,
                         [](int x, int y) {
                             const bool a = x >= 4 && x <= 10 && y >= 6 && y <= 16;
                             const bool b = x >= 13 && x <= 28 && y >= 4 && y <= 19;
                             return a || b ? 0xFF40C080u : 0xFF000000u;
                         }),
              0);
}

// Saving a font unit writes its page as loaded, and its texts still show.
TEST_F(GuiGLTest, SavingAFontWritesItsPage)
{
    vlx::VLGUIFont* font = Active<vlx::VLGUIFont>("GUIFont", "F");
    TgaOptions options;
    options.depth = 32;
    options.topDown = true;
    TestImage page = FontPage(16, {{'B', 0, 15, 0, 15}});
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            u32& p = page.pixels[std::size_t(y) * 256 + x];
            p = (p & 0xFF000000u) | u32(x) << 16 | u32(y) << 8 | u32(x ^ y);
        }
    dir.Write("font.tga", MakeTga(page, options));
    const std::string path = Engine("font.tga");
    font->SetImages(&path);
    ASSERT_EQ(font->SaveImage(Engine("saved.tga")), 0);
    const std::string bytes = dir.Read("saved.tga");
    ASSERT_EQ(bytes.size(), 18u + 256 * 256 * 3);
    int differing = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const std::size_t at = 18 + (std::size_t(y) * 256 + x) * 3;
            const u32 saved =
                u32(vlx::u8(bytes[at])) | u32(vlx::u8(bytes[at + 1])) << 8 | u32(vlx::u8(bytes[at + 2])) << 16;
            differing += saved != (page.At(x, y) & 0xFFFFFF);
        }
    EXPECT_EQ(differing, 0);
    vlx::VLGUIText* text = Active<vlx::VLGUIText>("GUIText", "T");
    Set(text, "Font", std::to_string(font->GetIndex()));
    Set(text, "Text", "B");
    const s32 at[2] = {4, 4};
    text->SetPosition(at);
    const std::vector<u32> frame = Frame(text);
    // 'B' is 66: column 2, row 4 of the page; (10, 10) on screen is (38, 70) in it.
    EXPECT_EQ(frame[std::size_t(10) * kSize + 10], 0xFF000000u | (page.At(38, 70) & 0xFFFFFF));
}

// A device whose video memory holds far fewer glyphs than a huge text has.
class GuiGLSmallMemoryTest : public GuiGLTest {
protected:
    void SetUp() override
    {
        setenv("VL_VIDEO_MEMORY_MB", "16", 1);
        GuiGLTest::SetUp();
    }
    void TearDown() override
    {
        GuiGLTest::TearDown();
        unsetenv("VL_VIDEO_MEMORY_MB");
    }
};

// A text of more glyphs than the video memory could stage in one go is drawn
// as any other, and the text drawn before it in the same frame still shows.
TEST_F(GuiGLSmallMemoryTest, AHugeTextLeavesTheRestOfTheFrameDrawn)
{
    vlx::VLGUIFont* font = Active<vlx::VLGUIFont>("GUIFont", "F");
    TgaOptions options;
    options.depth = 32;
    options.topDown = true;
    dir.Write("font.tga", MakeTga(FontPage(16, {{'A', 0, 7, 0, 7}, {'B', 0, 15, 0, 15}}), options));
    const std::string path = Engine("font.tga");
    font->SetImages(&path);
    vlx::VLGUIText* small = Active<vlx::VLGUIText>("GUIText", "Small");
    Set(small, "Font", std::to_string(font->GetIndex()));
    Set(small, "Text", "B");
    const s32 smallAt[2] = {40, 40};
    small->SetPosition(smallAt);
    vlx::VLGUIText* huge = Active<vlx::VLGUIText>("GUIText", "Huge");
    Set(huge, "Font", std::to_string(font->GetIndex()));
    Set(huge, "CharSpacing", "0");
    // 100,000 glyphs, four lines of them on the screen.
    std::string text;
    for (int line = 0; line < 25000; ++line) text += "AAAA\n";
    Set(huge, "Text", text);
    const s32 hugeAt[2] = {0, 0};
    huge->SetPosition(hugeAt);

    vlx::VLD3D* device = gl_.Device();
    ASSERT_EQ(device->BeginScene(0), 0);
    device->Clear();
    small->Draw();
    huge->Draw();
    device->EndScene();
    const std::vector<u32> frame = gl_.Capture();
    // The small text's block, and the huge text's glyphs on the screen: four
    // 8 x 8 blocks side by side at the top of each 16-pixel line.
    EXPECT_EQ(Mismatches(frame, 0,
                         [](int x, int y) {
                             const bool b = x >= 40 && x < 56 && y >= 40 && y < 56;
                             const bool a = x < 32 && y % 16 < 8;
                             return b || a ? 0xFFFFFFFFu : 0xFF000000u;
                         }),
              0);
}

TEST_F(GuiGLTest, TrueTypeTextShowsFreeTypesCoverage)
{
    std::ifstream in(kDejaVuSans, std::ios::binary);
    dir.Write("DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    const std::u16string text = u"Hj\u00E9\u03A9";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    dir.Write("text.txt", bytes);
    vlx::VLGUIUnicodeText* unit = Active<vlx::VLGUIUnicodeText>("GUIUnicodeText", "U");
    Set(unit, "Font@True type font files|*.ttf", Engine("DejaVuSans.ttf"));
    Set(unit, "TextFile@Text files|*.txt", Engine("text.txt"));
    const s32 at[2] = {6, 20};
    unit->SetPosition(at);
    ASSERT_NE(unit->ExternalTexture(), nullptr);

    FreeTypeReference reference;
    const TextRaster r = reference.Render(text, 16);
    const int x0 = 6 + unit->TextOrigin()[0], y0 = 20 + unit->TextOrigin()[1];
    ASSERT_LE(x0 + r.width, kSize);
    ASSERT_LE(y0 + r.height, kSize);
    const std::vector<u32> frame = Frame(unit);
    // White at the coverage's opacity over black: every channel is the coverage.
    EXPECT_EQ(Mismatches(frame, 1,
                         [&](int x, int y) {
                             const bool inside = x >= x0 && y >= y0 && x < x0 + r.width && y < y0 + r.height;
                             const u32 a = inside ? r.At(x - x0, y - y0) : 0;
                             return 0xFF000000u | a << 16 | a << 8 | a;
                         }),
              0);
}

} // namespace
