// The frame-rate caption: its text, and its drawing through a hidden font
// unit made from "StartupFont.bmp" in the current folder.
#include "GuiFixture.h"
#include "core/StartupCaption.h"
#include "scene/VLSceneManager.h"

namespace {

using namespace vlxtest;

TEST(CaptionTextTest, RateInTheDefaultStreamForm)
{
    const struct {
        float rate;
        const char* text;
    } cases[] = {{60.0f, "Fps:60"}, {59.9401f, "Fps:59.9401"}, {0.0f, "Fps:0"}, {1234.5678f, "Fps:1234.57"}};
    for (const auto& c : cases) EXPECT_EQ(vlx::StartupCaption::Text(c.rate), c.text);
}

class CaptionTest : public GuiFixture {
protected:
    void SetUp() override
    {
        // The file system takes the current folder as its start folder.
        cwd_ = std::make_unique<ScopedCurrentDirectory>(dir.Path());
        GuiFixture::SetUp();
        core.Add(factory);
        core.Add(&scene);
        vlx::StartupCaption::Create();
    }
    void TearDown() override
    {
        delete vlx::StartupCaption::Instance();
        cwd_.reset();
        GuiFixture::TearDown();
    }

    // A page with one glyph block for every character of the caption.
    void WriteFontFile()
    {
        std::vector<GlyphBlock> blocks;
        for (char c : std::string("Fps:0123456789.")) blocks.push_back({static_cast<unsigned char>(c), 1, 2, 2, 4});
        TestImage page{128, 128, std::vector<vlx::u32>(128 * 128, 0x00FFFFFFu)};
        for (const GlyphBlock& b : blocks)
            for (int y = b.top; y <= b.bottom; ++y)
                for (int x = b.left; x <= b.right; ++x) page.pixels[std::size_t((b.c / 16) * 8 + y) * 128 + (b.c % 16) * 8 + x] = 0xFFFFFFFFu;
        BmpOptions options;
        options.bits = 32;
        dir.Write("StartupFont.bmp", MakeBmp(page, options));
    }

    vlx::VLSceneManager scene;
    std::unique_ptr<ScopedCurrentDirectory> cwd_;
};

TEST_F(CaptionTest, DrawsTheRateAtFourFourWithTheFontFile)
{
    vlx::StartupCaption* caption = vlx::StartupCaption::Instance();
    ASSERT_NE(caption, nullptr);
    // Without the font file nothing is shown.
    EXPECT_EQ(caption->Show(true), 1);
    EXPECT_FALSE(caption->HasFont());

    // Cells of 8: every character of "Fps:0123456789." is a 2 x 3 block.
    WriteFontFile();
    ASSERT_EQ(caption->Show(true), 0);
    ASSERT_TRUE(caption->HasFont());
    caption->DrawRate(60.0f);
    ASSERT_EQ(device.draws.size(), 1u);
    const vlx::VLDraw2DParams& d = device.draws[0];
    ASSERT_EQ(d.destinations.size(), 6u);
    EXPECT_EQ(d.colour, 0xFFFFFFFFu);
    // Glyphs 2 wide with no spacing: 4, 6, 8, ...
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(d.destinations[i].x, int(4 + 2 * i));
        EXPECT_EQ(d.destinations[i].y, 4);
    }
    // Hidden, it draws nothing more.
    caption->Hide();
    caption->DrawRate(60.0f);
    EXPECT_EQ(device.draws.size(), 1u);
}

// A project unload closes the hidden font unit with every other unit: the
// caption forgets it, draws nothing and releases nothing more at shutdown.
// Shown again, it makes a new font.
TEST_F(CaptionTest, AProjectUnloadTakesTheFontAndShutdownReleasesNothingMore)
{
    vlx::StartupCaption* caption = vlx::StartupCaption::Instance();
    WriteFontFile();
    ASSERT_EQ(caption->Show(true), 0);
    ASSERT_TRUE(caption->HasFont());

    scene.Release(2);
    factory->Release(2);
    factory->Init(2);
    EXPECT_FALSE(caption->HasFont());
    caption->DrawRate(60.0f);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(caption->Hide(), 0);

    ASSERT_EQ(caption->Show(true), 0);
    ASSERT_TRUE(caption->HasFont());
    caption->DrawRate(60.0f);
    EXPECT_EQ(device.draws.size(), 1u);
}

} // namespace
