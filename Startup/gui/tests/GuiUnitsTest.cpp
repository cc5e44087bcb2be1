// The bitmap font, text and button units on the recording device: glyph
// tables from the page's alpha, what reaches the device when a text is
// drawn, AutoDimension and alignment, and the button's frames and events.
#include <climits>
#include <cstring>
#include <lua.hpp>
#include "GuiFixture.h"
#include "gui/VLGUIButton.h"
#include "gui/VLGUIText.h"
#include "scene/VLSceneManager.h"
#include "vlx/IVLInput.h"

namespace {

using namespace vlxtest;
using vlx::s32;
using vlx::u32;
using vlx::VLGUIFont;
using vlx::VLGUIText;

// Cells of 16 pixels: 'A' shows columns 3-9, 'B' columns 0-15, 'i' column 7 only.
TestImage StandardPage()
{
    return FontPage(16, {{'A', 3, 9, 2, 12}, {'B', 0, 15, 0, 15}, {'i', 7, 7, 4, 12}});
}

// A point or size for the 2D setters; valid until the next call.
const s32* At(s32 x, s32 y)
{
    static s32 xy[2];
    xy[0] = x;
    xy[1] = y;
    return xy;
}

using GuiFontTest = GuiFixture;

TEST_F(GuiFontTest, GlyphTablesComeFromTheCellsAlpha)
{
    VLGUIFont* font = MakeFont(StandardPage());
    ASSERT_EQ(font->PageCount(), 1u);
    const vlx::VLGUIGlyph& a = font->Glyph(0, 'A');
    EXPECT_EQ(a.left, 3);
    EXPECT_EQ(a.right, 9);
    EXPECT_EQ(a.advance, 7);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(a.bottom, 15);
    EXPECT_EQ(font->Glyph(0, 'B').advance, 16);
    EXPECT_EQ(font->Glyph(0, 'i').left, 7);
    EXPECT_EQ(font->Glyph(0, 'i').advance, 1);
    // An empty cell: left at the cell width, right one before, no advance.
    EXPECT_EQ(font->Glyph(0, ' ').left, 16);
    EXPECT_EQ(font->Glyph(0, ' ').right, 15);
    EXPECT_EQ(font->Glyph(0, ' ').advance, 0);
    int cell[2] = {0, 0};
    EXPECT_EQ(font->GetPageCellSize(0, cell), 0);
    EXPECT_EQ(cell[0], 16);
    EXPECT_EQ(cell[1], 16);
    EXPECT_EQ(font->GetPageCellSize(1, cell), 1);
    EXPECT_EQ(font->GetPageCellSize(-1, cell), 1);
    // The space has no width of its own, but still advances by the spacing.
    vlx::VLGUITextSettings s;
    s.charSpacing = 2;
    int box[4];
    ASSERT_EQ(font->GetTextExtent("A A", s, box), 0);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[2], 7 + 2 + 2 + 7);
    EXPECT_EQ(box[3], 16);
    EXPECT_EQ(font->GetLineCount("A\\nA\nA", s), 3);
    // A page beyond the frames: two frames answer for 0 and 1 but not 2.
    const std::string second = WriteImage("second.tga", StandardPage());
    const std::string both = *font->GetImages() + "|" + second;
    font->SetImages(&both);
    EXPECT_EQ(font->PageCount(), 2u);
    EXPECT_EQ(font->GetPageCellSize(1, cell), 0);
    EXPECT_EQ(font->GetPageCellSize(2, cell), 1);
}

// A page whose width is no multiple of 16 has cells of the integer part of a
// sixteenth: its rows are still read along the image's own row length.
TEST_F(GuiFontTest, APageWiderThanItsSixteenCellsIsScannedAlongItsOwnRows)
{
    const TestImage cells = FontPage(16, {{'A', 3, 9, 2, 12}, {'O', 14, 15, 0, 15}});
    const int width = cells.width + 8;
    TestImage page{width, cells.height, std::vector<u32>(std::size_t(width) * cells.height, 0x00FFFFFFu)};
    for (int y = 0; y < cells.height; ++y)
        for (int x = 0; x < cells.width; ++x) page.pixels[std::size_t(y) * width + x] = cells.At(x, y);
    VLGUIFont* font = MakeFont(page);
    int cell[2] = {0, 0};
    ASSERT_EQ(font->GetPageCellSize(0, cell), 0);
    ASSERT_EQ(cell[0], 16);
    EXPECT_EQ(font->Glyph(0, 'A').left, 3);
    EXPECT_EQ(font->Glyph(0, 'A').right, 9);
    // 'O' sits in the last column of cells.
    EXPECT_EQ(font->Glyph(0, 'O').left, 14);
    EXPECT_EQ(font->Glyph(0, 'O').advance, 2);
}

// A page that fails raises the font's "OnError", which may close the font
// or size its cells far past its pages: the tables are built for neither a
// closed font nor the empty rest of huge cells, and a cell is empty beyond
// the image.
TEST_F(GuiFontTest, AFontsOnErrorMayCloseItOrSizeItsCellsPastItsPages)
{
    RunScriptsInLua();
    const std::string page = WriteImage("page.tga", StandardPage());
    const std::string images = "u.Image = [[" + page + "|" + Engine("missing.tga") + "]]";

    VLGUIFont* closing = MakeScripted<VLGUIFont>(fontClass, "Closing", "function OnError() VLUnitFactory.CloseUnit(self) end\n");
    ASSERT_NE(closing, nullptr);
    const int index = closing->GetIndex();
    ASSERT_EQ(Run(ScriptFor(closing), images), "");
    EXPECT_EQ(factory->GetUnitObject(index), nullptr);

    VLGUIFont* huge = MakeScripted<VLGUIFont>(
        fontClass, "Huge", "function OnError() self.Dimension_Width = 2e9 self.Dimension_Height = 2e9 end\n");
    ASSERT_NE(huge, nullptr);
    ASSERT_EQ(Run(ScriptFor(huge), images), "");
    ASSERT_EQ(huge->PageCount(), 1u);
    int cell[2] = {0, 0};
    ASSERT_EQ(huge->GetPageCellSize(0, cell), 0);
    ASSERT_EQ(cell[0], 125000000);
    // The whole page lies in the first cell: its glyph spans from 'A' (column
    // 16 + 3) to 'i' (column 9 x 16 + 7); every other cell is empty.
    EXPECT_EQ(huge->Glyph(0, 0).left, 19);
    EXPECT_EQ(huge->Glyph(0, 0).right, 151);
    EXPECT_EQ(huge->Glyph(0, 'A').left, 125000000);
    EXPECT_EQ(huge->Glyph(0, 'A').advance, 0);
}

// The way to give the space a width: two nearly transparent pixels in its
// cell (row 2, column 0), in the first column and the last one it should take.
TEST_F(GuiFontTest, FaintPixelsGiveTheSpaceAWidth)
{
    TestImage page = StandardPage();
    for (int x : {0, 5}) page.pixels[std::size_t(2 * 16 + 8) * page.width + x] = 0x01000000u;
    VLGUIFont* font = MakeFont(page);
    EXPECT_EQ(font->Glyph(0, ' ').advance, 6);
    vlx::VLGUITextSettings s;
    s.charSpacing = 2;
    int box[4];
    ASSERT_EQ(font->GetTextExtent("A A", s, box), 0);
    EXPECT_EQ(box[2], 7 + 2 + 6 + 2 + 7);
}

// A page is read in either row order a TGA stores, run-length coded or not:
// every cell gives the glyph it gives in the page stored top row first.
TEST_F(GuiFontTest, PagesStoredBottomRowFirstGiveTheSameGlyphs)
{
    const VLGUIFont* upright = MakeFont(StandardPage(), "upright");
    ASSERT_EQ(upright->PageCount(), 1u);
    ASSERT_EQ(upright->Glyph(0, 'A').left, 3);
    for (bool runLength : {false, true}) {
        const std::string name = runLength ? "bottom-up-rle" : "bottom-up";
        SCOPED_TRACE(name);
        TgaOptions bottomUp;
        bottomUp.depth = 32;
        bottomUp.runLength = runLength;
        dir.Write(name + ".tga", MakeTga(StandardPage(), bottomUp));
        VLGUIFont* font = Make<VLGUIFont>(fontClass, name);
        const std::string path = Engine(name + ".tga");
        font->SetImages(&path);
        ASSERT_EQ(font->PageCount(), 1u);
        for (int c = 0; c < 256; ++c) {
            EXPECT_EQ(font->Glyph(0, static_cast<vlx::u8>(c)).left, upright->Glyph(0, static_cast<vlx::u8>(c)).left) << c;
            EXPECT_EQ(font->Glyph(0, static_cast<vlx::u8>(c)).right, upright->Glyph(0, static_cast<vlx::u8>(c)).right) << c;
        }
    }
}

// A page that yields no glyph would draw nothing: it is named once in the
// log and on standard error, however often the font loads it again.
TEST_F(GuiFontTest, APageWithoutGlyphsIsReportedOncePerImage)
{
    const struct {
        const char* name;
        TestImage page;
        int reports;
    } cases[] = {
        {"blank.tga", FontPage(16, {}), 1},
        {"small.tga", Filled(8, 8, 0xFFFFFFFFu), 1}, // cells of 0 x 0 pixels
        {"standard.tga", StandardPage(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VLGUIFont* font = Make<VLGUIFont>(fontClass, "F");
        const std::string path = WriteImage(c.name, c.page);
        const std::string line = "No glyph found in font page 0 of F: ";
        testing::internal::CaptureStderr();
        font->SetImages(&path);
        font->SetImages(&path);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.Count(line + vlx::VLResources::ToLower(path)), c.reports);
        EXPECT_EQ(err, c.reports ? line + dir.File(c.name) + "\n" : "");
    }
}

TEST_F(GuiFontTest, AFontWithoutPagesMeasuresAndDrawsNothing)
{
    VLGUIFont* font = Make<VLGUIFont>(fontClass, "empty");
    vlx::VLGUITextSettings s;
    int box[4] = {0, 0, 0, 0};
    EXPECT_EQ(font->GetTextExtent("A", s, box), 1);
    EXPECT_EQ(font->GetLineCount("A\nA", s), 1);
    const int at[2] = {0, 0};
    font->DrawText("A", at, s);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(GuiFontTest, DrawTextSendsOneQuadPerGlyphThroughThe2DScale)
{
    VLGUIFont* font = MakeFont(StandardPage());
    vlx::VLGUITextSettings s;
    s.colour = 0x80FF0000u;
    s.charSpacing = 1;
    const int at[2] = {10, 20};
    font->DrawText("Ai B", at, s);
    ASSERT_EQ(device.draws.size(), 1u);
    const vlx::VLDraw2DParams& d = device.draws[0];
    EXPECT_EQ(d.colour, 0x80FF0000u);
    ASSERT_EQ(d.destinations.size(), 3u);
    EXPECT_EQ(d.destinations[0].x, 10);
    EXPECT_EQ(d.destinations[1].x, 10 + 8);
    EXPECT_EQ(d.destinations[2].x, 10 + 8 + 2 + 1);
    EXPECT_EQ(d.destinations[2].y, 20);
    // 'A' is 65: column 1, row 4 of the page.
    EXPECT_EQ(d.sources[0].left, 16 + 3);
    EXPECT_EQ(d.sources[0].right, 16 + 10);
    EXPECT_EQ(d.sources[0].top, 64);
    EXPECT_EQ(d.sources[0].bottom, 64 + 16);
    // The graphic manager's 2D scale reaches the device.
    const float half[2] = {2.0f, 0.5f};
    graphic.SetScale2D(half);
    device.draws.clear();
    font->DrawText("A", at, s);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].destinations[0].x, 20);
    EXPECT_EQ(device.draws[0].destinations[0].y, 10);
    // A page the font does not have draws nothing.
    device.draws.clear();
    s.page = 1;
    font->DrawText("A", at, s);
    EXPECT_TRUE(device.draws.empty());
}

// A text is drawn with the font unit's own record: its rotation and its first
// draw pass come along, wherever the font unit itself lies.
TEST_F(GuiFontTest, DrawTextStartsFromTheFontsOwnRecord)
{
    VLGUIFont* font = MakeFont(StandardPage());
    font->SetPosition(At(-5000, -5000));
    font->SetRotation(0.5f);
    vlx::VLSpriteDrawPass pass;
    pass.depth = 0.25f;
    pass.depthTest = 1;
    pass.depthWrite = 1;
    pass.alphaReference = 7;
    font->SetDrawPasses(&pass, 1);
    vlx::VLGUITextSettings s;
    const int at[2] = {10, 20};
    font->DrawText("A", at, s);
    ASSERT_EQ(device.draws.size(), 1u);
    const vlx::VLDraw2DParams& d = device.draws[0];
    EXPECT_FLOAT_EQ(d.angle, 0.5f);
    EXPECT_FLOAT_EQ(d.depth, 0.25f);
    EXPECT_EQ(d.depthTest, 1);
    EXPECT_EQ(d.depthWrite, 1);
    EXPECT_EQ(d.alphaRef, 7u);
    ASSERT_EQ(d.destinations.size(), 1u);
    EXPECT_EQ(d.destinations[0].x, 10);
    ASSERT_EQ(d.sources.size(), 1u);
    EXPECT_EQ(d.sources[0].left, 16 + 3);
}

// ---------------------------------------------------------------- GUIText

class GuiTextTest : public GuiFixture {
protected:
    void SetBoth(vlx::VLUnit* unit, const std::string& attribute, const std::string& text)
    {
        for (int element = 0; element < 2; ++element)
            factory->SetAttributeFromText(unit->GetIndex(), Attr(unit, attribute), element, text.c_str(), false);
    }
    VLGUIText* MakeText(VLGUIFont* font, const std::string& text, const std::string& name = "T")
    {
        VLGUIText* unit = Make<VLGUIText>(textClass, name);
        if (font) Set(unit, "Font", std::to_string(font->GetIndex()));
        Set(unit, "Text", text);
        return unit;
    }
};

TEST_F(GuiTextTest, AutoDimensionFollowsTheTextAndAlignmentKeepsItsEdge)
{
    VLGUIFont* font = MakeFont(StandardPage());
    VLGUIText* text = MakeText(font, "AA");
    // 7 + 2 + 7 wide, one cell high.
    EXPECT_EQ(text->GetDimension()[0], 16);
    EXPECT_EQ(text->GetDimension()[1], 16);
    Set(text, "Text", "AAA");
    EXPECT_EQ(text->GetDimension()[0], 25);

    // Right: the right edge stays at 100 + 16 whatever the text.
    VLGUIText* right = MakeText(font, "AA", "R");
    right->SetPosition(At(100, 0));
    Set(right, "Alignment~Left~Center~Right", "2");
    Set(right, "Text", "AAAA");
    EXPECT_EQ(right->GetPosition()[0] + right->GetDimension()[0], 100 + 16);
    Set(right, "Text", "A");
    EXPECT_EQ(right->GetPosition()[0] + right->GetDimension()[0], 100 + 16);
    // Centre: the middle stays (integer halves).
    VLGUIText* centre = MakeText(font, "AAA", "C");
    centre->SetPosition(At(100, 0));
    Set(centre, "Alignment~Left~Center~Right", "1");
    Set(centre, "Text", "A");
    EXPECT_EQ(centre->GetPosition()[0], 100 + (25 - 7) / 2);

    // Without AutoDimension the size stays.
    Set(text, "AutoDimension", "false");
    text->SetDimension(At(50, 40));
    Set(text, "Text", "A");
    EXPECT_EQ(text->GetDimension()[0], 50);
    EXPECT_EQ(text->GetDimension()[1], 40);
}

// A CharSpacing or Scale a script sets at the ends of their range measures
// the text at most a whole int range wide; an aligned text at the end of the
// range stays there.
TEST_F(GuiTextTest, SpacingsAndScalesAtTheEndsMeasureAtMostTheIntRange)
{
    VLGUIFont* font = MakeFont(StandardPage());
    const struct {
        const char* attribute;
        const char* value;
    } rows[] = {
        {"CharSpacing", "2147483647"},
        {"CharSpacing", "-2147483648"},
        {"Scale~X~Y", "1e38"},
        {"Scale~X~Y", "1e9"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.attribute) + " " + row.value);
        VLGUIText* text = MakeText(font, "AA", row.value);
        Set(text, row.attribute, row.value);
        EXPECT_EQ(text->GetDimension()[0], INT_MAX);
        lua_State* L = ScriptFor(text);
        ASSERT_EQ(Run(L, "w = u.GetTextSize().width"), "");
        lua_getglobal(L, "w");
        EXPECT_EQ(lua_tointeger(L, -1), INT_MAX);
        lua_pop(L, 1);
    }
    VLGUIText* right = MakeText(font, "AA", "R");
    right->SetPosition(At(INT_MAX, 0));
    Set(right, "Alignment~Left~Center~Right", "2");
    Set(right, "Text", "A");
    EXPECT_EQ(right->GetPosition()[0], INT_MAX);
    right->SetPosition(At(INT_MIN, 0));
    Set(right, "Text", "AAAA");
    EXPECT_EQ(right->GetPosition()[0], INT_MIN);
}

// Textures are shared by path: a page a sprite loaded first, keeping no
// pixels, still gives the font its glyph widths, and the sprite keeps it.
TEST_F(GuiTextTest, AFontPageASpriteLoadedFirstStillGivesTheGlyphWidths)
{
    const std::string path = WriteImage("page.tga", StandardPage());
    vlx::VLUnitSprite* sprite = MakeSprite("first");
    sprite->SetImages(&path);
    VLGUIFont* font = Make<VLGUIFont>(fontClass, "F");
    font->SetImages(&path);
    VLGUIText* text = MakeText(font, "AB");
    EXPECT_EQ(text->GetDimension()[0], 7 + 2 + 16);
    EXPECT_EQ(text->GetDimension()[1], 16);
    EXPECT_EQ(font->FrameTexture(0), sprite->FrameTexture(0));
    // 'A' fills columns 3-9 and rows 2-12 of its cell; the sprite still picks by alpha.
    sprite->SetPosition(At(0, 0));
    const int cellA = 'A' % 16 * 16;
    EXPECT_TRUE(sprite->Pick(At(cellA + 5, 4 * 16 + 5), nullptr, nullptr));
    EXPECT_FALSE(sprite->Pick(At(cellA + 12, 4 * 16 + 5), nullptr, nullptr));
}

TEST_F(GuiTextTest, WithoutAFontTheUnitIsEmptyAndDrawsNothing)
{
    VLGUIText* text = MakeText(nullptr, "AA");
    EXPECT_EQ(text->GetDimension()[0], 0);
    EXPECT_EQ(text->GetDimension()[1], 0);
    EXPECT_EQ(text->Draw(), 1);
    EXPECT_TRUE(device.draws.empty());
    // A unit that is not a font counts as none.
    vlx::VLUnitSprite* sprite = MakeSprite("notafont");
    Set(text, "Font", std::to_string(sprite->GetIndex()));
    EXPECT_EQ(text->FontObject(), nullptr);
    EXPECT_EQ(text->Draw(), 1);
}

// A text that lays out no glyph has no box: it measures 0 x 0, and a
// right-aligned one keeps its right edge.
TEST_F(GuiTextTest, ATextWithoutGlyphsMeasuresNothing)
{
    VLGUIFont* font = MakeFont(StandardPage());
    for (const char* empty : {"", "\n", "  "}) {
        SCOPED_TRACE(empty);
        VLGUIText* text = MakeText(font, "AA", "T" + std::to_string(std::strlen(empty)));
        text->SetPosition(At(100, 0));
        Set(text, "Alignment~Left~Center~Right", "2");
        Set(text, "Text", empty);
        EXPECT_EQ(text->GetDimension()[0], 0);
        EXPECT_EQ(text->GetDimension()[1], 0);
        EXPECT_EQ(text->GetPosition()[0], 100 + 16);
    }
}

TEST_F(GuiTextTest, DrawsAtItsPositionAndColourChangesNeedNoLayout)
{
    VLGUIFont* font = MakeFont(StandardPage());
    VLGUIText* text = MakeText(font, "A");
    text->SetPosition(At(30, 40));
    ASSERT_EQ(text->Draw(), 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].destinations[0].x, 30);
    EXPECT_EQ(device.draws[0].destinations[0].y, 40);
    EXPECT_EQ(device.draws[0].colour, 0xFFFFFFFFu);
    text->SetColor(0xFF00FF00u);
    text->Draw();
    EXPECT_EQ(device.draws[1].colour, 0xFF00FF00u);
    // The scale enters the settings and the size.
    SetBoth(text, "Scale~X~Y", "2");
    EXPECT_EQ(text->GetDimension()[0], 14);
    text->Draw();
    EXPECT_EQ(device.draws[2].scale[0], 2.0f);
}

// The hooks lay a centred text out once each: a parent's new scale sizes it
// at the new scale about the same centre, and a window change, which leaves
// the size, leaves the position too.
TEST_F(GuiTextTest, ThePlacementHooksLayTheTextOutAgain)
{
    VLGUIFont* font = MakeFont(StandardPage());
    vlx::VLUnitSprite* parent = MakeSprite("P");
    VLGUIText* text = MakeText(font, "AAA");
    SetParent(text, parent);
    text->SetPosition(At(100, 0));
    Set(text, "Alignment~Left~Center~Right", "1");
    ASSERT_EQ(text->GetDimension()[0], 25);
    SetBoth(parent, "Scale~X~Y", "2");
    EXPECT_EQ(text->GetDimension()[0], 50);
    EXPECT_EQ(text->GetPosition()[0], 100 + (25 - 50) / 2);
    const s32 window[4] = {0, 0, 300, 300};
    parent->SetWindow(window);
    EXPECT_EQ(text->GetDimension()[0], 50);
    EXPECT_EQ(text->GetPosition()[0], 100 + (25 - 50) / 2);
}

// A font or text unit answers its own interface also while it closes (its
// OnClose event, the references to it), and what it is asked then is
// harmless: the font's pages are gone, the text's Font reference too.
TEST_F(GuiTextTest, ClosingUnitsStillAnswerTheirOwnInterface)
{
    VLGUIFont* font = MakeFont(StandardPage());
    VLGUIText* text = MakeText(font, "AB");
    const int fontIndex = font->GetIndex();
    text->Close();
    font->Close();
    vlx::IVLGUIFont* fontFace = vlx::QueryInterfaceT<vlx::IVLGUIFont>(static_cast<vlx::IVLUnit*>(font));
    ASSERT_EQ(fontFace, static_cast<vlx::IVLGUIFont*>(font));
    int cell[2] = {0, 0};
    EXPECT_EQ(fontFace->GetPageCellSize(0, cell), 1);
    const int at[2] = {0, 0};
    EXPECT_EQ(fontFace->DrawText("AB", at, text->MakeSettings()), 0);
    EXPECT_TRUE(device.draws.empty());
    vlx::IVLGUIText* textFace = vlx::QueryInterfaceT<vlx::IVLGUIText>(static_cast<vlx::IVLUnit*>(text));
    ASSERT_EQ(textFace, static_cast<vlx::IVLGUIText*>(text));
    EXPECT_EQ(textFace->GetText(), "AB");
    EXPECT_EQ(textFace->GetFont(), -1);
    EXPECT_EQ(textFace->SetFont(fontIndex), 1);
    EXPECT_EQ(text->Draw(), 1);
}

TEST_F(GuiTextTest, ScriptsMeasureTheirOwnTextOrTheUnits)
{
    VLGUIFont* font = MakeFont(StandardPage());
    VLGUIText* text = MakeText(font, "A");
    lua_State* L = ScriptFor(text);
    ASSERT_EQ(Run(L, "local s = u.GetTextSize('AAA') w, h = s.width, s.height\n"
                     "local t = u.GetTextSize() tw = t.width\n"
                     "n = u.GetTextNbLines('A\\nA') m = u.GetTextNbLines()"),
              "");
    lua_getglobal(L, "w");
    EXPECT_EQ(lua_tointeger(L, -1), 25);
    lua_getglobal(L, "h");
    EXPECT_EQ(lua_tointeger(L, -1), 16);
    lua_getglobal(L, "tw");
    EXPECT_EQ(lua_tointeger(L, -1), 7);
    lua_getglobal(L, "n");
    EXPECT_EQ(lua_tointeger(L, -1), 2);
    lua_getglobal(L, "m");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 5);
    // Without a font: a size of nothing, and no line count at all.
    VLGUIText* bare = MakeText(nullptr, "A", "bare");
    lua_State* B = ScriptFor(bare);
    ASSERT_EQ(Run(B, "local s = u.GetTextSize('AAA') w = s.width n = u.GetTextNbLines('A')"), "");
    lua_getglobal(B, "w");
    EXPECT_EQ(lua_tointeger(B, -1), 0);
    lua_getglobal(B, "n");
    EXPECT_TRUE(lua_isnil(B, -1));
    lua_pop(B, 2);
}

// Files up to 0x10004 stored the colour's transparency; the attributes read back by their ids.
TEST_F(GuiTextTest, SavedTextsReadBackAndOldFilesConvertTheColour)
{
    VLGUIFont* font = MakeFont(StandardPage());
    VLGUIText* text = MakeText(font, "AB A");
    Set(text, "Name", "Old");
    Set(text, "Color", "00ffffff");
    Set(text, "CharSpacing", "5");
    Set(text, "Alignment~Left~Center~Right", "2");
    factory->TakeUnitImage(text, true, nullptr);
    factory->TakeUnitImage(font, true, nullptr);
    ASSERT_EQ(serialize.BeginSave(Engine("p.vlx"), 0, true), 0);
    ASSERT_EQ(factory->SaveUnits(0), 0);
    ASSERT_EQ(serialize.Close(), 0);
    const std::string saved = dir.Read("p.vlx");
    const struct {
        u32 version;
        const char* colour;
    } cases[] = {{0x10004, "ffffffff"}, {0x10005, "00ffffff"}, {0x10007, "00ffffff"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        dir.Write("old.vlx", c.version < 0x10007 ? ShortHeader(c.version) + saved.substr(32) : saved);
        factory->Release(2);
        factory->Init(2);
        ASSERT_EQ(serialize.Open(Engine("old.vlx"), 0), 0);
        ASSERT_EQ(factory->LoadUnits(false, 0), 0);
        serialize.Close();
        vlx::IVLUnit* found = nullptr;
        factory->FindUnit("Old", nullptr, &found);
        VLGUIText* loaded = dynamic_cast<VLGUIText*>(found);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(Text(loaded, "Color"), c.colour);
        EXPECT_EQ(loaded->GetText(), "AB A");
        EXPECT_EQ(Text(loaded, "CharSpacing"), "5");
        EXPECT_EQ(Text(loaded, "Alignment~Left~Center~Right"), "2");
        EXPECT_NE(loaded->FontObject(), nullptr);
    }
}

// ---------------------------------------------------------------- GUIButton

// The input manager's face: the listeners it was given.
class ListeningInput : public vlx::IVLInput {
public:
    std::vector<std::pair<unsigned, vlx::IVLInputListener*>> added;
    std::vector<vlx::IVLInputListener*> removed;
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLInput>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int AddListener(unsigned mask, vlx::IVLInputListener* listener) override
    {
        added.emplace_back(mask, listener);
        return 0;
    }
    int RemoveListener(vlx::IVLInputListener* listener) override
    {
        removed.push_back(listener);
        return 0;
    }
};

class GuiButtonTest : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        core.Add(&input);
        core.Add(&scene);
    }
    // A button of three 20 x 10 frames at (100, 100), with a script state.
    vlx::VLGUIButton* MakeButton()
    {
        vlx::VLGUIButton* button = Make<vlx::VLGUIButton>(buttonClass, "B");
        std::string images;
        for (int i = 0; i < 3; ++i) {
            const std::string name = "frame" + std::to_string(i) + ".tga";
            images += (i ? "|" : "") + WriteImage(name, Filled(20, 10, 0xFF000000u | u32(i * 40)), 24);
        }
        button->SetImages(&images);
        button->SetPosition(At(100, 100));
        scripts.states.insert(button);
        return button;
    }

    ListeningInput input;
    vlx::VLSceneManager scene;
};

struct ButtonStep {
    unsigned bits;
    int x, y;
    u32 frame;
    unsigned left;            // the bits left for other listeners
    std::vector<std::string> calls; // script calls made by this step
};

TEST_F(GuiButtonTest, FramesAndEventsFollowThePointer)
{
    vlx::VLGUIButton* button = MakeButton();
    ASSERT_EQ(input.added.size(), 1u);
    EXPECT_EQ(input.added[0].first, 521u);
    EXPECT_EQ(button->GetFrame(), 0u);
    const struct {
        const char* name;
        std::vector<ButtonStep> steps;
    } cases[] = {
        {"hover and leave", {{512, 105, 105, 2, 512, {}}, {512, 50, 50, 0, 512, {}}}},
        {"press and release over it",
         {{512, 105, 105, 2, 512, {}},
          {1, 105, 105, 1, 0, {"B:OnMouseLDown"}},
          {512, 106, 105, 1, 512, {}},
          {8, 106, 105, 2, 0, {"B:OnMouseLUp"}}}},
        {"press, move off, release",
         {{1, 105, 105, 1, 0, {"B:OnMouseLDown"}}, {512, 10, 10, 0, 512, {}}, {8, 10, 10, 0, 8, {}}}},
        {"a second press while pressed",
         {{1, 105, 105, 1, 0, {"B:OnMouseLDown"}}, {1, 105, 105, 1, 1, {}}, {8, 105, 105, 2, 0, {"B:OnMouseLUp"}}}},
        {"release without a press", {{8, 105, 105, 2, 8, {}}}},
        {"keys only", {{1024, 105, 105, 0, 1024, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pointing elsewhere returns the button to idle.
        unsigned away = 512;
        button->OnInput(&away, 0, 0);
        for (const ButtonStep& step : c.steps) {
            scripts.calls.clear();
            unsigned bits = step.bits;
            EXPECT_EQ(button->OnInput(&bits, step.x, step.y), 0);
            EXPECT_EQ(button->GetFrame(), step.frame);
            EXPECT_EQ(bits, step.left);
            EXPECT_EQ(scripts.calls, step.calls);
        }
    }
}

TEST_F(GuiButtonTest, WithoutAScriptOnlyTheFramesChange)
{
    vlx::VLGUIButton* button = MakeButton();
    scripts.states.erase(button);
    scripts.calls.clear();
    unsigned bits = 1;
    button->OnInput(&bits, 105, 105);
    EXPECT_EQ(button->GetFrame(), 1u);
    EXPECT_EQ(bits, 0u);
    EXPECT_TRUE(scripts.calls.empty());
    // Only an enabled button listens.
    EXPECT_TRUE(button->IsListening());
    button->SetEnabled(false);
    EXPECT_FALSE(button->IsListening());
}

// A button whose "OnMouseLDown" closes it handles nothing more of the event:
// a release in the same event is neither handled nor consumed.
TEST_F(GuiButtonTest, AButtonItsScriptClosesHandlesNothingMore)
{
    vlx::VLGUIButton* button = MakeButton();
    scripts.onCall = [this](vlx::VLUnit* unit, const std::string& name) {
        if (name != "OnMouseLDown") return;
        scripts.states.erase(unit);
        unit->Release();
    };
    scripts.calls.clear();
    unsigned bits = 1 | 8;
    EXPECT_EQ(button->OnInput(&bits, 105, 105), 0);
    scripts.onCall = nullptr;
    EXPECT_EQ(scripts.calls, std::vector<std::string>{"B:OnMouseLDown"});
    EXPECT_EQ(bits, 8u);
}

// A closed button leaves the input manager's listeners: the listener added at
// Init is the one removed, once, and no other.
TEST_F(GuiButtonTest, ClosingRemovesTheInputListener)
{
    vlx::VLGUIButton* kept = MakeButton();
    vlx::VLGUIButton* button = MakeButton();
    ASSERT_EQ(input.added.size(), 2u);
    vlx::IVLInputListener* listener = input.added[1].second;
    EXPECT_EQ(listener, static_cast<vlx::IVLInputListener*>(button));
    EXPECT_TRUE(input.removed.empty());
    scripts.states.erase(button);
    button->Release();
    EXPECT_EQ(input.removed, std::vector<vlx::IVLInputListener*>{listener});
    EXPECT_TRUE(kept->IsListening());
}

} // namespace
