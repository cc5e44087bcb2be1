/*
 * Brings the movie module up through DllCreateModule on a core that holds the 2D fixture's
 * services plus fakes for the processor count, the sound manager and pack lookup. It runs Init
 * stages 0 to 3, then points the module's singleton at a manual clock, so each test decides how
 * far time moves. Helpers write small movies, make units of the "Bink" class and drive one engine
 * frame: advance the clock, PreUpdate, wait while decoding goes on, then PostUpdate. Shown reads
 * which solid-colour frame the texture holds.
 */
#pragma once
// The movie module made through its exports beside the host's 2D classes (a
// real unit factory with "Embeddable", the graphic manager over a recording
// device, the host's threads and locks), pacing its movies on a manual clock.
// Movies are written by our movie writer at test time.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include "MovieWriter.h"
#include "VLBink.h"
#include "VLBinkInterface.h"
#include "core/VLThreadFactory.h"
#include "platform/media/MediaManualClock.h"
#include "tests/support/RecordingProperties.h"
#include "units2d/tests/Units2DFixture.h"
#include "platform/audio/AudioOutput.h"
#include "vlx/IVLCPU.h"
#include "vlx/IVLDSound.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/IVLPakFile.h"
#include "vlx/IVLSoundManager.h"
#include "vlx/VLCPUInfo.h"
#include "vlx/VLModuleCreateInfo.h"

// Declared here so the fixture calls the module's exports directly. TearDown pairs DllCloseModule
// with the create in SetUp.
extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace binktest {

using vlxtools::MovieWriter;

// The processor count can be set; tests choose 1 or 2 to expect unthreaded or threaded decoding.
class FakeCpu : public vlx::IVLCPU {
public:
    vlx::u32 processors = 2;
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        // Answers only its own interface. Any other id clears out and returns 2, and the other
        // fakes do the same.
        if (vlx::AnswerInterface<vlx::IVLCPU>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int GetCPUInfo(vlx::VLCPUInfo* out) override
    {
        *out = vlx::VLCPUInfo{processors, true, true, true};
        return 0;
    }
};

class FakeSoundManager : public vlx::IVLSoundManager {
public:
    float volume = 1.0f;
    // Listeners are kept so that a test can call OnGlobalVolumeChanged on each one after it
    // changes volume, because this fake never calls them itself.
    std::vector<vlx::IVLSoundManagerListener*> listeners;
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLSoundManager>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int AddListener(vlx::IVLSoundManagerListener* l) override
    {
        listeners.push_back(l);
        return 0;
    }
    int RemoveListener(vlx::IVLSoundManagerListener* l) override
    {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
        return 0;
    }
    float GetGlobalVolume() override { return volume; }
};

// A mounted pack as the movie module sees it: one entry in a file of ours.
class FakePacks : public vlx::IVLPakFile {
public:
    std::string path;         // the entry's engine path
    vlx::VLPakEntryInfo info; // where it lies
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLPakFile>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    bool Exists(const std::string& p) override { return p == path; }
    int GetEntryOffset(const std::string& p, vlx::u32* out) override
    {
        *out = p == path ? info.offset : 0xFFFFFFFFu;
        return p == path ? 0 : 4;
    }
    int GetPackPath(const std::string& p, std::string* out) override
    {
        if (p != path) return 4;
        *out = info.packPath;
        return 0;
    }
    int SetScrambleKey(const char*) override { return 0; }
    int Mount(const std::string&) override { return 0; }
    // Always returns status 4.
    int Unmount(int) override { return 4; }
    int GetEntryInfo(const std::string& p, vlx::VLPakEntryInfo* out) override
    {
        if (p != path) return 4;
        *out = info;
        return 0;
    }
};

class BinkFixture : public vlxtest::Units2DFixture {
protected:
    static constexpr vlx::u64 kFrameUid = 0x00127C5D33E1A561ull;

    void SetUp() override
    {
        Units2DFixture::SetUp();
        // Every service is on the core before the module is created and Init runs.
        core.Add(factory);
        core.Add(&threads);
        core.Add(&cpu);
        core.Add(&sound);
        core.Add(&packs);
        core.Add(&properties);
        const vlx::VLModuleCreateInfo info{&core, nullptr};
        module = DllCreateModule(&info);
        ASSERT_NE(module, nullptr);
        // Stages 0 to 3 run in order, and each must return 0, or SetUp stops.
        for (int stage = 0; stage <= 3; ++stage) ASSERT_EQ(module->Init(stage), 0);
        // Instance() is used only once the module exists. Every movie opened later in the test is
        // paced by clock.
        vlx::VLBinkInterface::Instance()->SetClock(&clock);
        binkClass = ClassIndex("Bink");
        ASSERT_GE(binkClass, 0);
    }
    void TearDown() override
    {
        // The 2D units are torn down first, and then the module is closed.
        Units2DFixture::TearDown();
        DllCloseModule();
    }

    // A solid-colour movie, lossless: frame k is MovieWriter::SolidColour(k).
    std::string WriteMovie(const std::string& name, int frames = 6, int fps = 10)
    {
        MovieWriter::Spec spec;
        spec.frames = frames;
        spec.framesPerSecond = fps;
        spec.width = 16;
        spec.height = 8;
        // An empty error means the writer succeeded. The engine path is returned either way.
        const std::string error = MovieWriter::Write(spec, dir.File(name));
        EXPECT_EQ(error, "");
        return Engine(name);
    }
    vlx::VLUnitSprite* MakeBink(const std::string& path, const std::string& unitName = "B",
                                const std::string& loop = "true")
    {
        vlx::VLUnitSprite* unit = Make<vlx::VLUnitSprite>(binkClass, unitName);
        if (!unit) return nullptr;
        // Loop is set before File, so the movie opens with its loop setting already in place.
        Set(unit, "Loop", loop);
        Set(unit, "File", path);
        return unit;
    }
    static vlx::VLBink* Of(vlx::VLUnitSprite* unit) { return dynamic_cast<vlx::VLBink*>(unit->GetExternal()); }
    // The frame the texture shows, by its colour; -1 when none.
    static int Shown(vlx::VLUnitSprite* unit, int frames = 6)
    {
        // When no recording texture is behind the unit's external texture, Shown returns -1.
        vlxtest::RecordingTexture* texture = vlxtest::RecordingGraphicDevice::Of(unit->ExternalTexture());
        if (!texture) return -1;
        for (int k = 0; k < frames; ++k)
            if ((texture->Pixel(3, 2) & 0xFFFFFF) == (MovieWriter::SolidColour(k) & 0xFFFFFF)) return k;
        return -1;
    }
    // One frame of the engine: the clock moves on, then the update passes.
    void Frame(vlx::VLUnitSprite* unit, std::int64_t microseconds = 100000)
    {
        // The default of 100000 microseconds is one picture of a 10 fps movie. Passing 0 runs an
        // update without moving time.
        clock.Advance(microseconds);
        vlx::VLBink* bink = Of(unit);
        bink->PreUpdate();
        while (bink->IsDecoding()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        bink->PostUpdate(0.1f);
    }
    // The class's own "Frame" (the sprite's, of the same name, comes first by name).
    int FrameAttribute(vlx::VLUnitSprite* unit) { return factory->FindAttributeByUid(unit->GetClassIndex(), kFrameUid); }
    std::string FrameCounter(vlx::VLUnitSprite* unit)
    {
        std::string text;
        factory->GetAttributeText(unit->GetIndex(), FrameAttribute(unit), 0, &text);
        return text;
    }
    void SetFrameCounter(vlx::VLUnitSprite* unit, const std::string& text)
    {
        // Writes element 0 from text, passing false as the last argument.
        factory->SetAttributeFromText(unit->GetIndex(), FrameAttribute(unit), 0, text, false);
    }
    std::vector<std::string> Events(const std::string& event) const { return scripts.Of(event); }

    vlx::VLThreadFactory threads;
    FakeCpu cpu;
    FakeSoundManager sound;
    FakePacks packs;
    vlxtest::RecordingProperties properties;
    vlmedia::MediaManualClock clock;
    vlx::IVLModuleExt* module = nullptr;
    int binkClass = -1;
};

} // namespace binktest
