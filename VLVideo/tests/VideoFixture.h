#pragma once
// The media-file video module made through its exports beside the host's 2D
// classes (a real unit factory with "Embeddable", the graphic manager over a
// recording device); its graphs run on a manual clock, on movies our writer
// makes at test time.
#include <chrono>
#include <string>
#include <thread>
#include "MovieWriter.h"
#include "VLVideo.h"
#include "VLVideoInterface.h"
#include "platform/media/MediaManualClock.h"
#include "units2d/tests/Units2DFixture.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/VLModuleCreateInfo.h"

extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace videotest {

using vlxtools::MovieWriter;

// Pixel (x, y) of frame k: rows differ, so a picture upside down shows.
inline vlx::u32 Painted(int x, int y, int k)
{
    return 0xFF000000u | vlx::u32(x * 9) << 16 | vlx::u32(y * 29) << 8 | vlx::u32(k * 40);
}

class VideoFixture : public vlxtest::Units2DFixture {
protected:
    void SetUp() override
    {
        Units2DFixture::SetUp();
        core.Add(factory);
        const vlx::VLModuleCreateInfo info{&core, nullptr};
        module = DllCreateModule(&info);
        ASSERT_NE(module, nullptr);
        for (int stage = 0; stage <= 3; ++stage) ASSERT_EQ(module->Init(stage), 0);
        interface = vlx::VLVideoInterface::Instance();
        interface->SetClock(&clock);
        videoClass = ClassIndex("Video");
        ASSERT_GE(videoClass, 0);
    }
    void TearDown() override
    {
        Units2DFixture::TearDown();
        DllCloseModule();
    }

    std::string WriteMovie(const std::string& name, int frames = 4, int width = 16, int height = 8)
    {
        MovieWriter::Spec spec;
        spec.frames = frames;
        spec.width = width;
        spec.height = height;
        spec.pixel = Painted;
        EXPECT_EQ(MovieWriter::Write(spec, dir.File(name)), "");
        return Engine(name);
    }
    vlx::VLUnitSprite* MakeVideo(const std::string& path, const std::string& unitName = "M", bool loop = true)
    {
        vlx::VLUnitSprite* unit = Make<vlx::VLUnitSprite>(videoClass, unitName);
        if (!unit) return nullptr;
        Set(unit, "Loop", loop ? "true" : "false");
        Set(unit, "VideoFile", path); // the factory drops the space of "Video file"
        return unit;
    }
    static vlx::VLVideo* Of(vlx::VLUnitSprite* unit) { return dynamic_cast<vlx::VLVideo*>(unit->GetExternal()); }
    // Whether the texture holds frame k, painted top row first.
    static bool Shows(vlx::VLUnitSprite* unit, int k, int width = 16, int height = 8)
    {
        vlxtest::RecordingTexture* texture = vlxtest::RecordingGraphicDevice::Of(unit->ExternalTexture());
        if (!texture) return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (texture->Pixel(x, y) != Painted(x, y, k)) return false;
        return true;
    }
    // Draws the unit until its texture holds frame k (the streaming thread
    // hands frames over in its own time); false after two seconds.
    bool WaitFor(vlx::VLUnitSprite* unit, int k)
    {
        for (int i = 0; i < 2000; ++i) {
            Of(unit)->OnDraw();
            if (Shows(unit, k)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Polls the unit's events until the end of the stream has been handled.
    void PumpEvents(vlx::VLUnitSprite* unit)
    {
        for (int i = 0; i < 50; ++i) {
            Of(unit)->PostUpdate(0.1f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::vector<std::string> Events(const std::string& event) const { return scripts.Of(event); }

    vlmedia::MediaManualClock clock;
    vlx::IVLModuleExt* module = nullptr;
    vlx::VLVideoInterface* interface = nullptr;
    int videoClass = -1;
};

} // namespace videotest
