#pragma once
// The GUI classes beside the 2D unit classes, with the GUI manager in the
// core, font pages drawn by the tests, and Debian's DejaVu fonts.
#include <string>
#include "gui/RegisterGuiUnits.h"
#include "gui/VLGUI.h"
#include "gui/VLGUIFont.h"
#include "units2d/tests/Units2DFixture.h"

namespace vlxtest {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A font page of 16 x 16 cells of cell x cell pixels, white, transparent
// except for a block in the cells of the given characters: columns
// [left, right] and rows [top, bottom] of the cell.
struct GlyphBlock {
    unsigned char c;
    int left, right, top, bottom;
};
inline TestImage FontPage(int cell, std::initializer_list<GlyphBlock> blocks)
{
    TestImage page{cell * 16, cell * 16, std::vector<vlx::u32>(std::size_t(cell) * 16 * cell * 16, 0x00FFFFFFu)};
    for (const GlyphBlock& b : blocks)
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                page.pixels[std::size_t((b.c / 16) * cell + y) * page.width + (b.c % 16) * cell + x] = 0xFFFFFFFFu;
    return page;
}

class GuiFixture : public Units2DFixture {
protected:
    void SetUp() override
    {
        vlx::RegisterGuiUnits();
        Units2DFixture::SetUp();
        core.Add(&gui);
        gui.Init(0);
        gui.Init(2);
        fontClass = ClassIndex("GUIFont");
        textClass = ClassIndex("GUIText");
        buttonClass = ClassIndex("GUIButton");
        unicodeClass = ClassIndex("GUIUnicodeText");
    }
    void TearDown() override
    {
        Units2DFixture::TearDown();
        gui.Release(3);
    }
    // A font unit showing the page.
    vlx::VLGUIFont* MakeFont(const TestImage& page, const std::string& name = "F")
    {
        vlx::VLGUIFont* font = Make<vlx::VLGUIFont>(fontClass, name);
        const std::string path = WriteImage(name + ".tga", page);
        font->SetImages(&path);
        return font;
    }

    vlx::VLGUI gui;
    int fontClass = -1;
    int textClass = -1;
    int buttonClass = -1;
    int unicodeClass = -1;
};

} // namespace vlxtest
