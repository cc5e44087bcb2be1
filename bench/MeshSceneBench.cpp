// The 3D-units workload: 500 mesh units of one generated 2,025-vertex skinned
// grid (45 x 45 vertices) in a 25 x 20 field, half of them playing the bend
// animation in a loop, seen by one camera and lit by two lights, in an
// 800x600 window without vsync. 30 warm-up frames, then 300 timed frames,
// each ended by glFinish. One line: frame time median and p95, mean update,
// collection and sorting, draw and present times, and heap allocations per
// steady-state frame (goal: none).
//
// The whole host starts as Startup does, from a temporary folder holding the
// config.ini, the device and 3D modules and the device's shaders; the project
// named there does not exist, so the core falls back to an empty project.
#include <epoxy/gl.h>
#include <pthread.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "BenchTiming.h"
#include "HeapCount.h"
#include "HostBench.h"
#include "HostSession.h"
#include "PresentTime.h"
#include "VLGenAnimation.h"
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"
#include "core/HostCore.h"
#include "core/StartupApplication.h"
#include "core/VLCore.h"
#include "platform/os/OsMessage.h"
#include "platform/os/OsPath.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnitSystemizer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMeshes = 500;
constexpr int kColumns = 25;
constexpr int kWarmUpFrames = 30;
constexpr int kFrames = 300;

// Appended after the 3D module's sorter, it marks the end of the sorting:
// collection and sorting together run from the start of the render pass to it.
class SortEnd : public vlx::IVLUnitSystemizer {
public:
    int Systemize(std::vector<vlx::u32>*) override
    {
        at = Clock::now();
        return 0;
    }
    Clock::time_point at;
};

void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteFolder(const fs::path& dir, const fs::path& bin)
{
    WriteHostFolder(dir, bin, "Mesh scene bench", {"VLD3D.so", "VL3D.so"});
    vlgen::VLGenMesh grid = vlgen::VLGenSamples::SkinnedGrid(45);
    // Its material names no texture: the bench measures units, not a missing file.
    grid.materials[0].textures.clear();
    Write(dir / "grid.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(grid));
    Write(dir / "bend.vlanim", vlgen::VLGenAnimationWriter::Write(vlgen::VLGenSamples::BendAnimation(), 0x20000));
}

vlx::VLUnit* MakeUnit(const char* className, const std::vector<std::pair<const char*, std::vector<std::string>>>& values)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    vlx::VLUnit* unit = nullptr;
    const int classIndex = factory->FindClassByName(className);
    if (classIndex < 0 || factory->CreateUnitOfClass(classIndex, &unit, 0, 0, 0) != 0 || !unit) return nullptr;
    for (const auto& v : values)
        for (std::size_t i = 0; i < v.second.size(); ++i)
            factory->SetAttributeFromText(unit->GetIndex(), factory->FindAttribute(classIndex, v.first), int(i),
                                          v.second[i], false);
    unit->SetParentActive(true);
    unit->UpdateActive();
    return unit;
}

bool CreateScene(const fs::path& dir)
{
    const std::string mesh = vlos::ToEnginePath((dir / "grid.vlmesh").string());
    const std::string bend = vlos::ToEnginePath((dir / "bend.vlanim").string());
    if (!MakeUnit("Camera", {{"Position~X~Y~Z", {"0", "14", "-20"}},
                             {"Target~X~Y~Z", {"0", "0", "6"}},
                             {"Active", {"true"}}}))
        return false;
    for (const char* x : {"-10", "10"})
        if (!MakeUnit("Light", {{"Position~X~Y~Z", {x, "10", "-5"}}, {"Range", {"200"}}})) return false;
    for (int i = 0; i < kMeshes; ++i) {
        const bool animated = i % 2 == 0;
        vlx::VLUnit* unit = MakeUnit("Mesh", {{"AutoAnimation", {animated ? "true" : "false"}},
                                              {"Mesh", {mesh}},
                                              {"Animations", {animated ? bend : std::string()}},
                                              {"Position~X~Y~Z",
                                               {std::to_string((i % kColumns - kColumns / 2) * 1.2), "0",
                                                std::to_string(i / kColumns * 1.2)}}});
        if (!unit) return false;
        unit->SetFlags(unit->GetFlags() | vlx::UNIT_UPDATE);
    }
    return true;
}

struct FrameFigures {
    std::vector<double> frame, update, sort, draw, present, finish;
};

int Run(const fs::path& bin)
{
    HostSession host("mesh_scene_bench", bin, [&](const fs::path& dir) { WriteFolder(dir, bin); });
    const auto fail = [&](const char* message) { return host.Fail(message); };
    vlx::VLCore* core = host.Start();
    if (!core) return fail("the host did not start (is another copy running?)");
    if (!CreateScene(host.Dir())) return fail("could not create the scene (is the 3D module built?)");
    SortEnd sortEnd;
    vlx::IVLSceneManager* scene = vlx::HostQuery<vlx::IVLSceneManager>();
    if (!scene) return fail("no scene manager");
    scene->AddUnitSystemizer(&sortEnd);

    FrameFigures figures;
    bool keepRunning = true;
    unsigned long long updateAllocations = 0, renderAllocations = 0;
    for (int frame = 0; frame < kWarmUpFrames + kFrames; ++frame) {
        const bool timed = frame >= kWarmUpFrames;
        if (frame == kWarmUpFrames) {
            g_allocations = 0;
            g_mainAllocations = 0;
            g_counting = true;
        }
        Clock::time_point renderStart;
        const HostFrame f = RunHostFrame(core, &keepRunning, [&](Clock::time_point at) {
            renderStart = at;
            sortEnd.at = at;
        });
        const double sort = std::chrono::duration<double>(sortEnd.at - renderStart).count();
        updateAllocations += f.updateAllocations;
        renderAllocations += f.renderAllocations;
        if (!timed) continue;
        figures.frame.push_back(f.total);
        figures.update.push_back(f.update);
        figures.sort.push_back(sort);
        figures.draw.push_back(f.render - sort - f.present);
        figures.present.push_back(f.present);
        figures.finish.push_back(f.finish);
    }
    g_counting = false;
    scene->RemoveUnitSystemizer(&sortEnd);
    const double ms = 1000.0;
    std::printf("mesh_scene_bench N=%d (half animated): frame median %.3f ms, p95 %.3f ms; mean update %.3f ms, "
                "collect+sort %.3f ms, draw %.3f ms, present %.3f ms, glFinish %.3f ms; heap allocations/frame %.2f "
                "(main thread %.2f: update %.2f, render %.2f)\n",
                kMeshes, Percentile(figures.frame, 0.5) * ms, Percentile(figures.frame, 0.95) * ms,
                Mean(figures.update) * ms, Mean(figures.sort) * ms, Mean(figures.draw) * ms,
                Mean(figures.present) * ms, Mean(figures.finish) * ms, double(g_allocations) / kFrames,
                double(g_mainAllocations) / kFrames, double(updateAllocations) / kFrames,
                double(renderAllocations) / kFrames);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char**)
{
    g_mainThread = pthread_self();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("VELMORA_NO_DIALOGS", "1", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (argc != 1) {
        std::fprintf(stderr, "usage: mesh_scene_bench\n");
        return 2;
    }
    return Run(ProgramFolder());
}
