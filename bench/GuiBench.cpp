// Lays out and draws 1,000 bitmap-font texts of 40 characters every frame
// against a device that accepts the draws and does nothing: the figures are
// the layout's and the font's own work. Prints the mean frame time and the
// allocations of a steady-state frame, counted through the engine allocator
// that every allocation of the process goes through.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "core/VLAllocatorSetup.h"
#include "files/VLFile.h"
#include "files/VLSerialize.h"
#include "gui/RegisterGuiUnits.h"
#include "gui/VLGUI.h"
#include "gui/VLGUIFont.h"
#include "gui/VLGUIText.h"
#include "platform/os/OsPath.h"
#include "resources/VLImageUtils.h"
#include "resources/VLResources.h"
#include "scene/VLGraphic.h"
#include "support/FakeCore.h"
#include "support/ImageFixtures.h"
#include "support/RecordingGraphicDevice.h"
#include "support/RecordingLog.h"
#include "support/TempDir.h"
#include "units/VLUnitFactory.h"
#include "units2d/RegisterUnits2D.h"

using Clock = std::chrono::steady_clock;
using namespace vlx;

namespace {

constexpr int kTexts = 1000;
constexpr int kLength = 40;
// Warm-up frames run before the count and the clock start, so costs that only the first draws have
// stay out of the steady-state figures.
constexpr int kWarmUpFrames = 10;
constexpr int kFrames = 100;

// Counts calls, not bytes: each alloc and each realloc adds one, and frees add nothing.
std::size_t g_allocations = 0;

void* CountingAlloc(std::size_t size)
{
    ++g_allocations;
    return std::malloc(size);
}

void* CountingRealloc(void* p, std::size_t size)
{
    ++g_allocations;
    return std::realloc(p, size);
}

// Frees go straight to std::free and are not counted.
const VLAllocator kCounting = {&CountingAlloc, &std::free, &CountingRealloc};

// Takes the draws and keeps nothing.
class NullDevice : public vlxtest::RecordingGraphicDevice {
public:
    int SetTexture(int, IVLResourceTexture*) override { return 0; }
    // Each destination of a 2D draw counts as one quad; the printed glyphs per frame are this
    // total over the timed frames.
    int Draw2D(const VLDraw2DParams* params) override
    {
        quads += params->destinations.size();
        return 0;
    }
    // Zeroed just before the timed frames, so warm-up draws are not in it.
    std::size_t quads = 0;
};

// Makes a unit of the given class and marks it active, as if under an active parent.
VLUnit* Active(VLUnitFactory& factory, int classIndex)
{
    VLUnit* unit = nullptr;
    factory.CreateUnitOfClass(classIndex, &unit, 0, 0, 0);
    unit->SetParentActive(true);
    unit->UpdateActive();
    return unit;
}

} // namespace

int main()
{
    // Installed before any engine object exists, and the block below scopes them all, so their
    // allocations and frees go through the counting allocator until it is removed.
    InstallAllocator(&kCounting);
    {
        vlxtest::TempDir dir;
        // A page of 16-pixel cells whose every printable character is a 9-column block.
        vlxtest::TestImage page{256, 256, std::vector<u32>(256 * 256, 0x00FFFFFFu)};
        // Character c sits in row c / 16 and column c % 16 of 16-pixel cells, and rows 2 to 13,
        // columns 3 to 11 of its cell are set: for 'A' (65) the block starts at y 66, x 19.
        for (int c = 33; c < 127; ++c)
            for (int y = 2; y < 14; ++y)
                for (int x = 3; x < 12; ++x) page.pixels[std::size_t((c / 16) * 16 + y) * 256 + (c % 16) * 16 + x] = 0xFFFFFFFFu;
        vlxtest::TgaOptions options;
        options.depth = 32;
        options.topDown = true;
        dir.Write("font.tga", vlxtest::MakeTga(page, options));

        vlxtest::FakeCore core;
        VLFile disk;
        vlxtest::RecordingLog log;
        VLSerialize serialize;
        NullDevice device;
        VLImageUtils imageUtils;
        VLResources resources;
        VLGraphic graphic;
        VLGUI gui;
        for (IVLUnknown* provider : std::initializer_list<IVLUnknown*>{&disk, &log, &device, &imageUtils, &resources,
                                                                       &graphic, &gui, &serialize})
            core.Add(provider);
        disk.Init(0);
        serialize.Init(0);
        serialize.Init(1);
        RegisterUnits2D();
        RegisterGuiUnits();
        VLUnitFactory* factory = new VLUnitFactory();
        factory->Init(0);
        factory->Init(2);
        for (int stage = 0; stage < 3; ++stage) {
            resources.Init(stage);
            graphic.Init(stage);
        }
        gui.Init(0);
        gui.Init(2);

        VLGUIFont* font = dynamic_cast<VLGUIFont*>(Active(*factory, factory->FindClassByName("GUIFont")));
        const std::string path = vlos::ToEnginePath(dir.File("font.tga"));
        font->SetImages(&path);
        std::vector<VLGUIText*> texts;
        const int textClass = factory->FindClassByName("GUIText");
        // The Font attribute takes the font unit's index as text.
        const std::string fontIndex = std::to_string(font->GetIndex());
        const std::string fontName = "Font", textName = "Text";
        for (int i = 0; i < kTexts; ++i) {
            VLGUIText* text = dynamic_cast<VLGUIText*>(Active(*factory, textClass));
            text->SetAttributeByName(&fontName, fontIndex.c_str());
            std::string line;
            // Letters step through the alphabet from an offset of i: text 0 reads ABCDEFG IJKLMNO
            // and so on, and text 1 starts BCDEFGH.
            for (int k = 0; k < kLength; ++k) line += static_cast<char>(k % 8 == 7 ? ' ' : 'A' + (i + k) % 26);
            text->SetAttributeByName(&textName, line.c_str());
            // Ten texts per row, 80 pixels apart, with rows 6 pixels apart: text 999 lands at x
            // 720, y 594.
            const s32 position[2] = {(i % 10) * 80, (i / 10) * 6};
            text->SetPosition(position);
            texts.push_back(text);
        }

        for (int frame = 0; frame < kWarmUpFrames; ++frame)
            for (VLGUIText* text : texts) text->Draw();
        // The difference from this snapshot is divided by kFrames, so 2,000 allocations over the
        // timed frames print as 20.0.
        const std::size_t before = g_allocations;
        device.quads = 0;
        const Clock::time_point start = Clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
            for (VLGUIText* text : texts) text->Draw();
        // Milliseconds per frame are seconds times 1e3 over kFrames: 0.5 s gives 5 ms.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%d GUIText units of %d characters laid out and drawn: %8.3f ms/frame  %7.1f allocations/frame"
                    "  %zu glyphs/frame\n",
                    kTexts, kLength, seconds * 1e3 / kFrames, double(g_allocations - before) / kFrames,
                    device.quads / kFrames);

        // Units go first, through the factory, then the modules in the reverse of their Init
        // order, all before the allocator is removed.
        factory->Release(3);
        delete factory;
        gui.Release(3);
        graphic.Release(3);
        resources.Release(3);
    }
    InstallAllocator(nullptr);
    return 0;
}
