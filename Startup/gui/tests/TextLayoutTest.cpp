// The text layout against a font of fixed cells whose glyph boxes the tests
// choose: line breaks and escapes, alignment, word wrap, clipping, the
// bounding box and the rounding of pixel positions.
#include <gtest/gtest.h>
#include <climits>
#include <map>
#include <string>
#include "gui/VLGUI.h"

namespace {

using vlx::s32;
using vlx::VLGUIGlyph;
using vlx::VLGUITextLayout;
using vlx::VLGUITextSettings;

// Cells of 8 x 10; every printable glyph spans columns 1 to 6 (advance 6),
// the space is an empty cell (advance 0) unless a test gives it a box.
class FakeFont : public vlx::VLGUITextProvider {
public:
    std::string text;
    int cell[2] = {8, 10};
    std::map<char, VLGUIGlyph> boxes;

    int GetLength() override { return static_cast<int>(text.size()); }
    vlx::u32 GetChar(int index) override { return static_cast<unsigned char>(text[std::size_t(index)]); }
    void GetCellSize(int* size) override
    {
        size[0] = cell[0];
        size[1] = cell[1];
    }
    void GetGlyph(int, int index, VLGUIGlyph* out) override
    {
        const char c = text[std::size_t(index)];
        const auto found = boxes.find(c);
        if (found != boxes.end())
            *out = found->second;
        else if (c == ' ')
            *out = VLGUIGlyph{cell[0], cell[0] - 1, 0, 0, cell[1]};
        else
            *out = VLGUIGlyph{1, 6, 6, 0, cell[1] - 1};
    }
};

class TextLayoutTest : public ::testing::Test {
protected:
    // Lays the text out at the origin; the layout's result.
    int Lay(const std::string& text, const VLGUITextSettings& settings, int x = 0, int y = 0)
    {
        font.text = text;
        const int origin[2] = {x, y};
        return gui.LayoutText(origin, settings, font, out);
    }
    std::vector<int> Xs() const
    {
        std::vector<int> xs;
        for (const vlx::VLPoint2D& p : out.destinations) xs.push_back(p.x);
        return xs;
    }
    std::vector<int> Ys() const
    {
        std::vector<int> ys;
        for (const vlx::VLPoint2D& p : out.destinations) ys.push_back(p.y);
        return ys;
    }

    vlx::VLGUI gui;
    FakeFont font;
    VLGUITextLayout out;
};

// The caption lays its text out with the settings as made.
TEST_F(TextLayoutTest, DefaultSettingsAreThePlainTextOnes)
{
    const VLGUITextSettings s;
    EXPECT_EQ(s.colour, 0xFFFFFFFFu);
    EXPECT_EQ(s.page, 0);
    EXPECT_EQ(s.scaleX, 1.0f);
    EXPECT_EQ(s.scaleY, 1.0f);
    EXPECT_EQ(s.charSpacing + s.lineSpacing + s.alignment + s.maxWidth + s.maxHeight, 0);
    EXPECT_EQ(s.clip[0] | s.clip[1] | s.clip[2] | s.clip[3], 0);
    EXPECT_EQ(s.fixedWidth + s.wordWrap, 0);
    EXPECT_EQ(s.cellGrid, 1);
    EXPECT_EQ(s.pixelShader, nullptr);
}

struct BreakCase {
    const char* text;
    float scale;
    int lines;
    std::vector<int> xs;
    std::vector<int> ys;
    std::vector<int> indices;
};

TEST_F(TextLayoutTest, LineBreaksTabsAndEscapes)
{
    const BreakCase cases[] = {
        // Escaped and plain line feeds: the second line starts at x 0, one line height down.
        {"a\\nb", 1.0f, 2, {0, 0}, {0, 10}, {0, 3}},
        {"a\nb", 1.0f, 2, {0, 0}, {0, 10}, {0, 2}},
        {"a\\nb", 2.0f, 2, {0, 0}, {0, 20}, {0, 3}},
        // A tab, escaped or not, moves the pen by four cells.
        {"a\\tb", 1.0f, 1, {0, 6 + 32}, {0, 0}, {0, 3}},
        {"a\tb", 2.0f, 1, {0, 12 + 64}, {0, 0}, {0, 2}},
        // A doubled backslash prints one; a final one is dropped; other escapes print the letter.
        {"\\\\", 1.0f, 1, {0}, {0}, {1}},
        {"ab\\", 1.0f, 1, {0, 6}, {0, 0}, {0, 1}},
        {"\\q", 1.0f, 1, {0}, {0}, {1}},
        // A carriage return is ignored; the space moves by its advance plus the spacing.
        {"a\rb c", 1.0f, 1, {0, 6, 12}, {0, 0, 0}, {0, 2, 4}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.text);
        VLGUITextSettings s;
        s.scaleX = s.scaleY = c.scale;
        ASSERT_EQ(Lay(c.text, s), 0);
        EXPECT_EQ(out.lineCount, c.lines);
        EXPECT_EQ(Xs(), c.xs);
        EXPECT_EQ(Ys(), c.ys);
        EXPECT_EQ(out.indices, c.indices);
    }
}

TEST_F(TextLayoutTest, CellGridPicksTheCharactersCell)
{
    VLGUITextSettings s;
    ASSERT_EQ(Lay("A", s), 0);
    // 'A' is 65: row 4, column 1 of the page.
    ASSERT_EQ(out.sources.size(), 1u);
    EXPECT_EQ(out.sources[0].left, 8 + 1);
    EXPECT_EQ(out.sources[0].right, 8 + 7);
    EXPECT_EQ(out.sources[0].top, 40);
    EXPECT_EQ(out.sources[0].bottom, 50);
    // Without the grid the box is the glyph's own and the position takes its corner.
    font.boxes['A'] = VLGUIGlyph{2, 5, 7, 3, 8};
    s.cellGrid = 0;
    ASSERT_EQ(Lay("xA", s, 100, 200), 0);
    EXPECT_EQ(out.destinations[1].x, 100 + 6 + 2);
    EXPECT_EQ(out.destinations[1].y, 200 + 3);
    EXPECT_EQ(out.sources[1].left, 2);
    EXPECT_EQ(out.sources[1].right, 6);
    EXPECT_EQ(out.sources[1].top, 3);
    EXPECT_EQ(out.sources[1].bottom, 9);
}

struct AlignCase {
    int alignment;
    int maxWidth;
    const char* text;
    std::vector<int> xs;
};

TEST_F(TextLayoutTest, Alignment)
{
    font.cell[0] = 100;
    font.boxes['W'] = VLGUIGlyph{0, 99, 100, 0, 9};
    font.boxes['a'] = VLGUIGlyph{0, 7, 8, 0, 9};
    font.boxes['b'] = VLGUIGlyph{0, 7, 8, 0, 9};
    font.boxes[' '] = VLGUIGlyph{0, -1, 4, 0, 9};
    const AlignCase cases[] = {
        {0, 301, "W", {0}},
        // 301 / 2 - 100 / 2 = 150 - 50.
        {1, 301, "W", {100}},
        {2, 301, "W", {201}},
        // Justified: the gap of the first line takes the spare 40 - 20; the
        // last line and a line of one word stay as they are.
        {3, 40, "a b\na b", {0, 32, 0, 12}},
        {3, 40, "ab\na b", {0, 8, 0, 12}},
        // Two gaps share the spare width: 40 - 32 = 8 gives 4 and 4.
        {3, 40, "a b a\na", {0, 16, 32, 0}},
        // An alignment beyond the known ones is left.
        {7, 301, "W", {0}},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.alignment) + " " + c.text);
        VLGUITextSettings s;
        s.cellGrid = 0;
        s.alignment = c.alignment;
        s.maxWidth = c.maxWidth;
        ASSERT_EQ(Lay(c.text, s), 0);
        EXPECT_EQ(Xs(), c.xs);
    }
}

TEST_F(TextLayoutTest, WordWrap)
{
    font.boxes[' '] = VLGUIGlyph{0, -1, 4, 0, 9};
    VLGUITextSettings s;
    s.wordWrap = 1;
    s.maxWidth = 20;
    // The first word overflows on its own line (and is clipped at 20); the next goes below.
    ASSERT_EQ(Lay("abcdefg hi", s), 0);
    EXPECT_EQ(out.lineCount, 2);
    EXPECT_EQ(Xs(), (std::vector<int>{0, 6, 12, 18, 0, 6}));
    EXPECT_EQ(Ys(), (std::vector<int>{0, 0, 0, 0, 10, 10}));
    EXPECT_EQ(out.sources[3].right - out.sources[3].left, 2);
    // Words that fit stay together: 6 + 4 + 6 = 16.
    ASSERT_EQ(Lay("a b c", s), 0);
    EXPECT_EQ(out.lineCount, 2);
    EXPECT_EQ(Ys(), (std::vector<int>{0, 0, 10}));
    // Only the character just after a space or tab may wrap: after a space
    // and a carriage return the word stays on the line (16 + 36 > 20), cut at 20.
    ASSERT_EQ(Lay("ab \rababab", s), 0);
    EXPECT_EQ(out.lineCount, 1);
    EXPECT_EQ(Xs(), (std::vector<int>{0, 6, 16}));
    EXPECT_EQ(Ys(), (std::vector<int>{0, 0, 0}));
    // With no width but a height, every word after a space starts a line.
    s.maxWidth = 0;
    s.maxHeight = 1000;
    ASSERT_EQ(Lay("ab cd ef", s), 0);
    EXPECT_EQ(out.lineCount, 3);
    EXPECT_EQ(Xs(), (std::vector<int>{0, 6, 0, 6, 0, 6}));
    // A carriage return after a space is measured as an empty word: it breaks
    // the line there, and the line feed after it breaks again.
    ASSERT_EQ(Lay("ab \r\ncd", s), 0);
    EXPECT_EQ(out.lineCount, 3);
    EXPECT_EQ(Ys(), (std::vector<int>{0, 0, 20, 20}));
    // Without wrapping nothing breaks.
    s.wordWrap = 0;
    ASSERT_EQ(Lay("ab cd ef", s), 0);
    EXPECT_EQ(out.lineCount, 1);
}

TEST_F(TextLayoutTest, ClippingCutsGlyphsButNotTheBox)
{
    VLGUITextSettings s;
    s.clip[0] = 10;
    s.clip[1] = 20;
    s.clip[2] = 14;
    s.clip[3] = 100;
    ASSERT_EQ(Lay("ab", s, 10, 20), 0);
    // 'a' (6 wide) shows its left 4 columns; 'b' lies wholly outside.
    ASSERT_EQ(out.destinations.size(), 1u);
    EXPECT_EQ(out.sources[0].right - out.sources[0].left, 4);
    EXPECT_EQ(out.box[0], 10);
    EXPECT_EQ(out.box[2], 10 + 12);
    EXPECT_EQ(out.box[3], 20 + 10);
    // A glyph crossing the left edge moves to the edge and loses the cut divided by the scale.
    s.clip[0] = 13;
    s.clip[2] = 100;
    s.scaleX = s.scaleY = 2.0f;
    ASSERT_EQ(Lay("a", s, 10, 20), 0);
    ASSERT_EQ(out.destinations.size(), 1u);
    EXPECT_EQ(out.destinations[0].x, 13);
    // 'a' starts at column 9 of its cell row; 3 / 2 = 1.5 rounds to 2.
    EXPECT_EQ(out.sources[0].left, 9 + 2);
    // Top and bottom edges too.
    s = VLGUITextSettings();
    s.clip[0] = 0;
    s.clip[1] = 5;
    s.clip[2] = 100;
    s.clip[3] = 12;
    ASSERT_EQ(Lay("a\nb", s), 0);
    ASSERT_EQ(out.destinations.size(), 2u);
    EXPECT_EQ(out.destinations[0].y, 5);
    EXPECT_EQ(out.sources[0].bottom - out.sources[0].top, 5);
    EXPECT_EQ(out.destinations[1].y, 10);
    EXPECT_EQ(out.sources[1].bottom - out.sources[1].top, 2);
}

TEST_F(TextLayoutTest, EmptyResultsAndFailures)
{
    VLGUITextSettings s;
    // Spaces only: no glyph, one line, the empty box.
    ASSERT_EQ(Lay("   ", s), 0);
    EXPECT_TRUE(out.destinations.empty());
    EXPECT_EQ(out.lineCount, 1);
    EXPECT_EQ(out.box[0], 10000000);
    EXPECT_EQ(out.box[1], 10000000);
    EXPECT_EQ(out.box[2], -10000000);
    EXPECT_EQ(out.box[3], -10000000);
    // A scale of 0 fails and an empty text succeeds, both leaving the result as it was.
    ASSERT_EQ(Lay("ab", s), 0);
    s.scaleY = 0;
    EXPECT_EQ(Lay("ab", s), 1);
    EXPECT_EQ(out.destinations.size(), 2u);
    s.scaleY = 1;
    EXPECT_EQ(Lay("", s), 0);
    EXPECT_EQ(out.destinations.size(), 2u);
    // A clip region emptied by the maximum size shows nothing.
    s.clip[0] = s.clip[1] = 50;
    s.clip[2] = s.clip[3] = 60;
    s.maxWidth = s.maxHeight = 5;
    EXPECT_EQ(Lay("ab", s), 0);
    EXPECT_TRUE(out.destinations.empty());
}

TEST_F(TextLayoutTest, FixedWidthAndSpacing)
{
    VLGUITextSettings s;
    s.charSpacing = 3;
    s.lineSpacing = 4;
    ASSERT_EQ(Lay("ab\nc", s), 0);
    EXPECT_EQ(Xs(), (std::vector<int>{0, 9, 0}));
    EXPECT_EQ(Ys(), (std::vector<int>{0, 0, 14}));
    // Fixed width advances by the cell and ignores the spacing, spaces included.
    s.fixedWidth = 1;
    ASSERT_EQ(Lay("a b", s), 0);
    EXPECT_EQ(Xs(), (std::vector<int>{0, 16}));
}

// Pixel positions round to nearest with halves up, negatives included:
// a pen at -0.7 places its glyph at -1, not 0.
TEST_F(TextLayoutTest, NegativePenPositionsRoundDown)
{
    font.boxes['a'] = VLGUIGlyph{0, 0, 1, 0, 0};
    VLGUITextSettings s;
    s.cellGrid = 0;
    s.charSpacing = -2;
    s.scaleX = s.scaleY = 0.7f;
    ASSERT_EQ(Lay("aaa", s, 50, 0), 0);
    EXPECT_EQ(Xs(), (std::vector<int>{50, 49, 49 - 0}));
    // -1.4 rounds to -1.
    EXPECT_EQ(out.destinations[2].x, 50 - 1);
    // A negative bearing at the origin lies left of it.
    font.boxes['j'] = VLGUIGlyph{-3, 4, 6, 0, 9};
    s = VLGUITextSettings();
    s.cellGrid = 0;
    ASSERT_EQ(Lay("j", s, 0, 0), 0);
    EXPECT_EQ(out.destinations[0].x, -3);
    EXPECT_EQ(out.box[0], -3);
}

// Origins, spacings, clips and widths a script sets anywhere in the int range,
// and scales that push a pixel position past it: every position and box edge
// is held at the ends of the range.
TEST_F(TextLayoutTest, PositionsAtTheIntEndsAreHeldThere)
{
    const struct {
        const char* name;
        int x, y;
        s32 charSpacing;
        float scaleX;
        s32 maxWidth, alignment;
        s32 clip[4];
        std::vector<int> xs;
        s32 left, right; // of the box
    } rows[] = {
        {"spacing at the top", 0, 0, INT_MAX, 1.0f, 0, 0, {}, {0, INT_MAX}, 0, INT_MAX},
        {"spacing at the bottom", 0, 0, INT_MIN, 1.0f, 0, 0, {}, {0, INT_MIN}, INT_MIN, 6},
        {"scale 1e9", 0, 0, 0, 1e9f, 0, 0, {}, {0, INT_MAX}, 0, INT_MAX},
        {"scale 1e38", 0, 0, 0, 1e38f, 0, 0, {}, {0, INT_MAX}, 0, INT_MAX},
        // The box starts at 10000000 and -10000000: glyphs all past a start
        // leave that edge there.
        {"origin at the ends", INT_MAX, INT_MIN, 0, 1.0f, 0, 0, {}, {INT_MAX, INT_MAX}, 10000000, INT_MAX},
        {"right-aligned in a width at the bottom", 0, 0, 0, 1.0f, INT_MIN, 2, {}, {}, INT_MIN, -10000000},
        {"a clip of the whole range", 5, 5, 0, 1.0f, 0, 0, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {5, 11}, 5, 17},
        {"a glyph wider than the range cut by a clip", 0, 0, INT_MIN, 1e9f, 0, 0, {100, 0, 200, 10}, {100, 100},
         INT_MIN, INT_MAX},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        VLGUITextSettings s;
        s.charSpacing = row.charSpacing;
        s.scaleX = row.scaleX;
        s.maxWidth = row.maxWidth;
        s.alignment = row.alignment;
        std::copy(row.clip, row.clip + 4, s.clip);
        ASSERT_EQ(Lay("ab", s, row.x, row.y), 0);
        EXPECT_EQ(Xs(), row.xs);
        EXPECT_EQ(out.box[0], row.left);
        EXPECT_EQ(out.box[2], row.right);
        if (row.y == INT_MIN) {
            EXPECT_EQ(out.box[1], INT_MIN);
        }
    }
}

} // namespace
