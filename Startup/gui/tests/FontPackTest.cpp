// A TrueType font inside a pack file, loaded by a real core through its file
// chain: the pack module in front of the disk.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fstream>
#include <iterator>
#include "GuiFixture.h"
#include "VLPak/tests/PakFixture.h"
#include "gui/VLGUI.h"
#include "gui/VLGUITtfFont.h"

namespace {

class FontPackTest : public vlxtest::PakFixture {};

TEST_F(FontPackTest, AFontInAPackLoadsLikeOneOnDisk)
{
    std::ifstream in(vlxtest::kDejaVuSans, std::ios::binary);
    vlxtools::PakWriter writer;
    writer.Add("fonts\\packed.ttf", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    WritePack("paks/fonts.vlk", writer);
    LoadProject();
    ASSERT_FALSE(std::ifstream(dir_.File("fonts/packed.ttf")).good());
    vlx::VLGUI* gui = vlx::VLGUI::Instance();
    ASSERT_NE(gui, nullptr);
    vlx::VLGUITtfFont* font = nullptr;
    ASSERT_EQ(gui->GetFont("fonts\\packed.ttf", &font), 0);
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->Face(), nullptr);
    EXPECT_GT(font->Face()->num_glyphs, 1000);
    font->Release();
}

} // namespace
