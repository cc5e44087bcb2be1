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
#include <dlfcn.h>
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
#include "HeapCount.h"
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
using Clock = std::chrono::steady_clock;

struct SDL_Window;

namespace {
double g_presentSeconds = 0.0;
}

// The device presents through the window system's swap; timing it here splits
// the render pass into its drawing and its present without touching the device.
extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
    using SwapFn = void (*)(SDL_Window*);
    static SwapFn real = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    const auto start = Clock::now();
    if (real) real(window);
    g_presentSeconds += std::chrono::duration<double>(Clock::now() - start).count();
}

namespace {

constexpr int kMeshes = 500;
constexpr int kColumns = 25;
constexpr int kWarmUpFrames = 30;
constexpr int kFrames = 300;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values) sum += v;
    return values.empty() ? 0.0 : sum / double(values.size());
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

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
    fs::create_directories(dir / "modules");
    for (const char* module : {"VLD3D.so", "VL3D.so"}) fs::create_symlink(bin / "modules" / module, dir / "modules" / module);
    fs::create_directory_symlink(bin / "shaders", dir / "shaders");
    std::ofstream(dir / "config.ini") << "[STARTUP]\nAPPLICATION_NAME=Mesh scene bench\nVLX=absent.vlx\nFPS_CAP=0\n\n"
                                         "[VIEWPORT]\nSHOWFPS=0\nCHECK_DXT=0\nFullscreen=0\nScreenWidth=800\n"
                                         "ScreenHeight=600\nVSync=0\n\n[General]\nLogOnDisk=0\nNeedSoundDevice=0\n";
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
    const fs::path dir = fs::temp_directory_path() / ("velmora-mesh-bench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    WriteFolder(dir, bin);
    fs::current_path(dir);
    const auto fail = [&](const char* message) {
        std::fprintf(stderr, "mesh_scene_bench: %s\n", message);
        vlx::ShutdownApplication();
        fs::current_path(bin);
        fs::remove_all(dir);
        return 1;
    };
    vlx::InitApplication();
    vlx::VLCore* core = vlx::VLCore::Instance();
    if (!core) return fail("the host did not start (is another copy running?)");
    core->SetActivation(1);
    if (!CreateScene(dir)) return fail("could not create the scene (is the 3D module built?)");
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
        const auto start = Clock::now();
        vlos::OsMessage message;
        while (vlos::PeekMessage(&message)) {
            vlos::TranslateMessage(message);
            vlos::DispatchMessage(message);
        }
        const unsigned long long beforeUpdate = g_mainAllocations;
        const auto updateStart = Clock::now();
        core->Update(&keepRunning);
        const double update = Seconds(updateStart);
        const unsigned long long beforeRender = g_mainAllocations;
        g_presentSeconds = 0.0;
        const auto renderStart = Clock::now();
        sortEnd.at = renderStart;
        core->Render();
        const double render = Seconds(renderStart);
        const double sort = std::chrono::duration<double>(sortEnd.at - renderStart).count();
        updateAllocations += beforeRender - beforeUpdate;
        renderAllocations += g_mainAllocations - beforeRender;
        const auto finishStart = Clock::now();
        glFinish();
        const double finish = Seconds(finishStart);
        if (!timed) continue;
        figures.frame.push_back(Seconds(start));
        figures.update.push_back(update);
        figures.sort.push_back(sort);
        figures.draw.push_back(render - sort - g_presentSeconds);
        figures.present.push_back(g_presentSeconds);
        figures.finish.push_back(finish);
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
    vlx::ShutdownApplication();
    fs::current_path(bin);
    fs::remove_all(dir);
    return 0;
}

fs::path ProgramFolder()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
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
