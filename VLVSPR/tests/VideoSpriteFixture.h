#pragma once
// The video-sprite module made through its exports beside the host's 2D
// classes (a real unit factory with "Embeddable", the graphic manager over a
// recording device): "VideoSprite" units play files our writer makes.
#include <string>
#include "VLVSPR.h"
#include "VsprWriter.h"
#include "units2d/tests/Units2DFixture.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/VLModuleCreateInfo.h"

extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace vsprtest {

// Colour of palette index i in the files below: every index tells itself apart.
inline vlx::u32 PaletteColour(int i) { return 0xFF000000u | vlx::u32(i) << 16 | vlx::u32(255 - i) << 8 | 0x11; }

// Index of pixel x of frame k: differs from frame to frame and along the row.
inline vlx::u8 FrameIndex(int k, int x) { return static_cast<vlx::u8>(k * 37 + x * 5); }

// w x h frames, `count` of them, at fps, a key frame every `interval`.
inline vlxtools::VsprWriter Movie(int count, vlx::u32 fps, vlx::u32 interval, vlx::u32 w = 4, vlx::u32 h = 2)
{
    vlxtools::VsprWriter writer;
    writer.framesPerSecond = fps;
    writer.keyInterval = interval;
    writer.width = w;
    writer.height = h;
    writer.xOffset = 12;
    writer.yOffset = -7;
    for (int i = 0; i < 256; ++i) writer.palette[i] = PaletteColour(i);
    for (int k = 0; k < count; ++k) {
        std::vector<vlx::u8> frame(std::size_t(w) * h);
        for (std::size_t p = 0; p < frame.size(); ++p) frame[p] = FrameIndex(k, int(p % w));
        writer.frames.push_back(frame);
    }
    return writer;
}

class VideoSpriteFixture : public vlxtest::Units2DFixture {
protected:
    void SetUp() override
    {
        Units2DFixture::SetUp();
        core.Add(factory);
        const vlx::VLModuleCreateInfo info{&core, nullptr};
        module = DllCreateModule(&info);
        ASSERT_NE(module, nullptr);
        for (int stage = 0; stage <= 3; ++stage) ASSERT_EQ(module->Init(stage), 0);
        videoSpriteClass = ClassIndex("VideoSprite");
        ASSERT_GE(videoSpriteClass, 0);
    }
    void TearDown() override
    {
        Units2DFixture::TearDown();
        DllCloseModule();
    }

    // An active "VideoSprite" unit with a script state, playing the file written under `name`.
    vlx::VLUnitSprite* MakeVideoSprite(const std::string& name, const vlxtools::VsprWriter& writer,
                                       const std::string& unitName = "V")
    {
        dir.Write(name, writer.BuildString());
        return MakeVideoSpriteOf(Engine(name), unitName);
    }
    vlx::VLUnitSprite* MakeVideoSpriteOf(const std::string& path, const std::string& unitName = "V")
    {
        vlx::VLUnitSprite* unit = Make<vlx::VLUnitSprite>(videoSpriteClass, unitName);
        if (unit) Set(unit, "File", path);
        return unit;
    }
    static vlx::VLVSPR* Of(vlx::VLUnitSprite* unit) { return dynamic_cast<vlx::VLVSPR*>(unit->GetExternal()); }
    static vlxtest::RecordingTexture* Texture(vlx::VLUnitSprite* unit)
    {
        return vlxtest::RecordingGraphicDevice::Of(unit->ExternalTexture());
    }
    // Which frame the texture shows, -1 when none of the file's frames.
    static int Shown(vlx::VLUnitSprite* unit, int count, int w = 4, int h = 2)
    {
        vlxtest::RecordingTexture* texture = Texture(unit);
        if (!texture) return -1;
        for (int k = 0; k < count; ++k) {
            bool same = true;
            for (int y = 0; y < h && same; ++y)
                for (int x = 0; x < w && same; ++x) same = texture->Pixel(x, y) == PaletteColour(FrameIndex(k, x));
            if (same) return k;
        }
        return -1;
    }
    std::vector<std::string> Events(const std::string& event) const { return scripts.Of(event); }

    vlx::IVLModuleExt* module = nullptr;
    int videoSpriteClass = -1;
};

} // namespace vsprtest
