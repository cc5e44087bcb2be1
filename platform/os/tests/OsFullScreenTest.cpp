// A project's picture on an X display, full screen or windowed, read back
// from the screen: the 800x600 scene fills the window corner to corner. With
// a window manager SDL makes the window full screen; without one it cannot,
// and the window covers the display in place.
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include "support/ImageFixtures.h"
#include "support/StartupOnXvfb.h"
#include "support/TempDir.h"

namespace {

struct Corner {
    const char* name;
    int x, y; // the sprite's position in the 800x600 scene
    std::uint32_t rgb;
};

constexpr int kSprite = 64;
const Corner kCorners[] = {{"top left", 0, 0, 0xE02020},
                           {"top right", 800 - kSprite, 0, 0x20E020},
                           {"bottom left", 0, 600 - kSprite, 0x2020E0},
                           {"bottom right", 800 - kSprite, 600 - kSprite, 0xE0E020}};

std::string SpriteUnit(int index, const Corner& corner)
{
    std::ostringstream unit;
    unit << "    <U" << index << " cl=\"5\">\n"
         << "        <Name v=\"Corner" << index << "\" />\n"
         << "        <Enabled v0=\"1\" />\n"
         << "        <Script v=\"\" />\n"
         << "        <Position v0=\"" << corner.x << "\" v1=\"" << corner.y << "\" />\n"
         << "        <Image v=\"images\\corner" << index << ".tga\" />\n"
         << "    </U" << index << ">\n";
    return unit.str();
}

// A camera and one sprite in each corner of the scene.
std::string CornersProject()
{
    std::string units;
    for (int i = 0; i < 4; ++i) units += SpriteUnit(i + 1, kCorners[i]);
    return R"(<XVLXHeader ID="004B4D004C460046" Version="65543" />
<Properties Version="65537" Number="0">
</Properties>
<Modules Version="65536" NbModules="0">
</Modules>
<Units Version="131075" NbUnits="5" NbClasses="6">
    <Classes>
        <C0 Name="Unit" UID="003D29C14B38FBC8" NbAttrs="3" Script="" ShareLua="0" Parent="-1">
            <Attr>
                <Name UID="00200979E573C234" />
                <Enabled UID="00183357A5F94083" />
                <Script UID="00062A2EB2239439" />
            </Attr>
        </C0>
        <C1 Name="Unit3D" UID="001BFA31A4A1E5E8" NbAttrs="0" Script="" ShareLua="0" Parent="0">
        </C1>
        <C2 Name="Camera" UID="00316AFAD437A05C" NbAttrs="1" Script="" ShareLua="0" Parent="1">
            <Attr>
                <Active UID="003E899A5587FA00" />
            </Attr>
        </C2>
        <C3 Name="Unit2D" UID="00379C696A716AA0" NbAttrs="1" Script="" ShareLua="0" Parent="0">
            <Attr>
                <Position UID="001299DD27CDA4E8" />
            </Attr>
        </C3>
        <C4 Name="Display2D" UID="005BC7C54FB51660" NbAttrs="0" Script="" ShareLua="0" Parent="3">
        </C4>
        <C5 Name="Sprite" UID="006B2C9FC97EF464" NbAttrs="1" Script="" ShareLua="0" Parent="4">
            <Attr>
                <Image UID="0054C4A85C996A20" />
            </Attr>
        </C5>
    </Classes>
    <U0 cl="2">
        <Name v="Eye" />
        <Enabled v0="1" />
        <Script v="" />
        <Active v0="1" />
    </U0>
)" + units + "</Units>\n";
}

vlxtest::TestImage Solid(std::uint32_t rgb)
{
    return vlxtest::TestImage{kSprite, kSprite, std::vector<vlx::u32>(kSprite * kSprite, 0xFF000000u | rgb)};
}

// The pixels a few steps in from each corner of the window, by corner.
std::string CornerColours(const vlxtest::ScreenImage& image)
{
    std::ostringstream seen;
    seen << std::hex;
    for (const Corner& corner : kCorners) {
        const int x = corner.x == 0 ? 4 : image.width - 5;
        const int y = corner.y == 0 ? 4 : image.height - 5;
        seen << corner.name << " " << image.At(x, y) << "; ";
    }
    return seen.str();
}

bool CornersLand(const vlxtest::ScreenImage& image)
{
    if (image.width < kSprite || image.height < kSprite) return false;
    for (const Corner& corner : kCorners) {
        const int x = corner.x == 0 ? 4 : image.width - 5;
        const int y = corner.y == 0 ? 4 : image.height - 5;
        if (!vlxtest::StartupOnXvfb::SameColour(image.At(x, y), corner.rgb, 24)) return false;
    }
    return true;
}

struct ModeCase {
    const char* name;
    const char* viewport; // the [VIEWPORT] lines of config.ini
    bool fullScreen;
};

void PrintTo(const ModeCase& mode, std::ostream* out)
{
    *out << mode.name;
}

using vlxtest::Desktop;

} // namespace

namespace vlxtest {

void PrintTo(Desktop desktop, std::ostream* out)
{
    *out << (desktop == Desktop::WindowManager ? "under a window manager" : "bare X");
}

} // namespace vlxtest

namespace {

class OsFullScreenTest : public testing::TestWithParam<std::tuple<ModeCase, Desktop>> {
protected:
    void SetUp() override
    {
        if (!vlxtest::StartupOnXvfb::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
        if (UnderWindowManager() && !vlxtest::StartupOnXvfb::WindowManagerInstalled())
            GTEST_SKIP() << "openbox is not installed";
        x_ = std::make_unique<vlxtest::StartupOnXvfb>(std::get<1>(GetParam()));
        ASSERT_TRUE(x_->ServerRuns()) << "Xvfb or its window manager did not start";
        dir_.Write("config.ini", std::string("[STARTUP]\nVLX=main.xvlx\nFPS_CAP=30\n[VIEWPORT]\n") +
                                     Mode().viewport + "\n[General]\nLogOnDisk=1\n");
        dir_.Write("main.xvlx", CornersProject());
        for (int i = 0; i < 4; ++i)
            dir_.Write("images/corner" + std::to_string(i + 1) + ".tga",
                       vlxtest::MakeTga(Solid(kCorners[i].rgb), vlxtest::TgaOptions()));
        vlxtest::StartupOnXvfb::LinkBuiltEngine(dir_.Path(), VELMORA_BIN_DIR);
    }

    const ModeCase& Mode() const { return std::get<0>(GetParam()); }
    bool UnderWindowManager() const { return std::get<1>(GetParam()) == Desktop::WindowManager; }
    std::string Output() const { return dir_.Read("log.txt") + dir_.Read("stderr.txt"); }

    vlxtest::TempDir dir_;
    std::unique_ptr<vlxtest::StartupOnXvfb> x_;
};

// The Xvfb screen is 1024x768 and lists no 800x600 mode. Only where no
// window manager can make the window full screen is the cover said.
TEST_P(OsFullScreenTest, TheSceneFillsTheWindowCornerToCorner)
{
    ASSERT_TRUE(x_->Start(dir_.Path(), VELMORA_BIN_DIR));
    vlxtest::ScreenArea window;
    vlxtest::ScreenImage image;
    const bool landed = x_->WaitUntil([&] {
        if (!x_->FindWindow(&window)) return false;
        image = x_->Grab(window);
        return CornersLand(image);
    });
    EXPECT_TRUE(landed) << "window " << window.width << "x" << window.height << " at (" << window.x << ","
                        << window.y << "); " << CornerColours(image) << "\n"
                        << Output();
    if (Mode().fullScreen) {
        EXPECT_EQ(window.x, 0);
        EXPECT_EQ(window.y, 0);
        EXPECT_EQ(window.width, 1024);
        EXPECT_EQ(window.height, 768);
    } else {
        EXPECT_EQ(window.width, 800);
        EXPECT_EQ(window.height, 600);
    }
    EXPECT_EQ(x_->Close(), 0) << Output();
    const std::string errors = dir_.Read("stderr.txt");
    const size_t said = errors.find("covers the display");
    EXPECT_EQ(said != std::string::npos, Mode().fullScreen && !UnderWindowManager()) << errors;
    if (said != std::string::npos) {
        EXPECT_EQ(errors.find("covers the display", said + 1), std::string::npos) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OsFullScreenTest,
    testing::Combine(testing::Values(ModeCase{"DefaultFullScreen", "ScreenWidth=800\nScreenHeight=600", true},
                                     ModeCase{"FullScreen", "Fullscreen=1\nScreenWidth=800\nScreenHeight=600", true},
                                     ModeCase{"Windowed", "Fullscreen=0\nScreenWidth=800\nScreenHeight=600", false}),
                     testing::Values(Desktop::Bare, Desktop::WindowManager)),
    [](const testing::TestParamInfo<std::tuple<ModeCase, Desktop>>& info) {
        const bool managed = std::get<1>(info.param) == Desktop::WindowManager;
        return std::string(std::get<0>(info.param).name) + (managed ? "UnderAWindowManager" : "");
    });

} // namespace
