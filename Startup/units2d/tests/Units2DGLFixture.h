#pragma once
// The 2D units drawn by the real graphic device on the offscreen OpenGL
// backend: one frame drawn from a list of units over black and read back
// from the back buffer, with helpers to compare blocks of it.
#include <memory>
#include <string>
#include <vector>
#include "resources/VLResources.h"
#include "scene/VLGraphic.h"
#include "tests/support/OffscreenGLDevice.h"
#include "tests/support/PixelCompare.h"
#include "tests/support/ShaderSourceHost.h"
#include "Units2DFixture.h"
#include "units2d/RegisterUnits2D.h"
#include "units2d/VLUnitSprite.h"

namespace vlxtest {

constexpr int kSize = 64;

// Four solid quadrants: red, green / blue, yellow. Their middles stay clear
// of the edges, where sampling may fall on either neighbour.
constexpr vlx::u32 kRed = 0xFFE01010u, kGreen = 0xFF10E010u, kBlue = 0xFF1010E0u, kYellow = 0xFFE0E010u;
inline TestImage Quadrants(int size)
{
    TestImage image{size, size, std::vector<vlx::u32>(std::size_t(size) * size)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.pixels[std::size_t(y) * size + x] =
                y < size / 2 ? (x < size / 2 ? kRed : kGreen) : (x < size / 2 ? kBlue : kYellow);
    return image;
}

class Units2DGLFixture : public UnitsFixture {
protected:
    void SetUp() override
    {
        // A test's own shaders are read from its folder before the standard set.
        if (!gl_.Open(&core, std::make_unique<ShaderSourceHost>(&core, dir.Path()), kSize, false))
            GTEST_SKIP() << gl_.WhyNot();
        core.Add(gl_.Module());
        core.Add(&resources);
        core.Add(&graphic);
        vlx::RegisterUnits2D();
        UnitsFixture::SetUp();
        core.Add(&serialize);
        resources.Init(0);
        resources.Init(1);
        resources.Init(2);
        for (int stage = 0; stage < 3; ++stage) graphic.Init(stage);
        spriteClass = ClassIndex("Sprite");
    }
    void TearDown() override
    {
        if (factory) UnitsFixture::TearDown();
        graphic.Release(3);
        gl_.Close();
    }

    vlx::VLUnitSprite* Sprite(const std::string& name, const TestImage& image, int depth, vlx::s32 x, vlx::s32 y)
    {
        vlx::VLUnit* unit = MakeUnit(spriteClass, name);
        vlx::VLUnitSprite* sprite = dynamic_cast<vlx::VLUnitSprite*>(unit);
        TgaOptions options;
        options.depth = depth;
        options.topDown = true;
        dir.Write(name + ".tga", MakeTga(image, options));
        const std::string path = Engine(name + ".tga");
        sprite->SetImages(&path);
        const vlx::s32 position[2] = {x, y};
        sprite->SetPosition(position);
        return sprite;
    }
    // One frame with the sprites drawn in order over black; the back buffer read back.
    std::vector<vlx::u32> Frame(const std::vector<vlx::VLUnit*>& units)
    {
        vlx::VLD3D* device = gl_.Device();
        EXPECT_EQ(device->BeginScene(0), 0);
        device->Clear();
        for (vlx::VLUnit* unit : units) unit->Draw();
        device->EndScene();
        return gl_.Capture();
    }
    static vlx::u32 Modulate(vlx::u32 texel, vlx::u32 colour)
    {
        vlx::u32 out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= (((texel >> shift) & 0xFF) * ((colour >> shift) & 0xFF) + 127) / 255 << shift;
        return out;
    }
    // The 24-bit colour of each pixel of a TGA file as a sprite saves it (top row first).
    static std::vector<vlx::u32> SavedColours(const std::string& bytes)
    {
        std::vector<vlx::u32> colours;
        for (std::size_t at = 18; at + 3 <= bytes.size(); at += 3)
            colours.push_back(vlx::u32(vlx::u8(bytes[at])) | vlx::u32(vlx::u8(bytes[at + 1])) << 8 |
                              vlx::u32(vlx::u8(bytes[at + 2])) << 16);
        return colours;
    }
    // Counts the pixels of the block at (x, y) that differ from the expectation by more than the tolerance.
    template <class F>
    static int Mismatches(const std::vector<vlx::u32>& frame, int x0, int y0, int w, int h, int tolerance, F expected)
    {
        return PixelCompare::Mismatches(frame, kSize, x0, y0, w, h, tolerance, expected);
    }

    OffscreenGLDevice gl_;
    vlx::VLResources resources;
    vlx::VLGraphic graphic;
    int spriteClass = -1;
};

} // namespace vlxtest
