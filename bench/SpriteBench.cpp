// The standard sprite workload, comparable with other engines: an 800x600
// window without vsync, N sprites of one 32x32 RGBA image moved by one class
// script shared by all of them (self = the unit) with a fixed step of 1/60 s,
// bouncing at the window's edges. 30 warm-up frames, then 300 timed frames,
// each ended by glFinish. One line per run: frame time median and p95, mean
// update, draw and present times, GL draw calls and heap allocations per frame.
//
// Without arguments it runs modes `one` and `two` for 10,000 and 1,000 units,
// each in a child process of its own; `sprite_bench one|two N` runs one case.
// The whole host starts as Startup does, from a temporary folder holding the
// config.ini, the device module and its shaders; the project named there does
// not exist, so the core falls back to an empty project.
#include <epoxy/gl.h>
#include <lua.hpp>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include "BenchTiming.h"
#include "DrawCallCount.h"
#include "HeapCount.h"
#include "HostBench.h"
#include "HostSession.h"
#include "PresentTime.h"
#include "core/StartupApplication.h"
#include "core/VLAllocatorSetup.h"
#include "core/VLCore.h"
#include "platform/os/OsMessage.h"
#include "platform/os/OsPath.h"
#include "tests/support/ImageFixtures.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLUnit.h"
#include "vlx/SUnitClassInfos.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- the workload

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSize = 32;
constexpr int kWarmUpFrames = 30;
constexpr int kFrames = 300;
constexpr vlx::u64 kClassUid = 0x0053A1B2C3D4E5F6ull;

// Each unit's position and speed live in the shared state, keyed by its name,
// so that a call reads one table.
const char kClassScript[] = R"(VLLua.LoadLibrary('math')
local floor = math.floor
local dt, right, bottom = 1 / 60, 800 - 32, 600 - 32
function OnUpdate()
    local u = Units[self.Name]
    local x, y = u[1] + u[3] * dt, u[2] + u[4] * dt
    if x < 0 then x, u[3] = -x, -u[3] elseif x > right then x, u[3] = 2 * right - x, -u[3] end
    if y < 0 then y, u[4] = -y, -u[4] elseif y > bottom then y, u[4] = 2 * bottom - y, -u[4] end
    u[1], u[2] = x, y
    self.Position_X = floor(x + 0.5)
    self.Position_Y = floor(y + 0.5)
end
)";

vlxtest::TestImage Square(vlx::u32 colour)
{
    vlxtest::TestImage image{kSize, kSize, std::vector<vlx::u32>(kSize * kSize, colour)};
    for (int i = 0; i < kSize; ++i) {
        image.pixels[std::size_t(i)] = 0xFF000000u;
        image.pixels[std::size_t(kSize - 1) * kSize + std::size_t(i)] = 0xFF000000u;
    }
    return image;
}

void WriteFolder(const fs::path& dir, const fs::path& bin)
{
    WriteHostFolder(dir, bin, "Sprite bench", {"VLD3D.so"});
    vlxtest::TgaOptions options;
    options.depth = 32;
    const std::string red = vlxtest::MakeTga(Square(0xC0FF4040u), options);
    const std::string blue = vlxtest::MakeTga(Square(0xC04060FFu), options);
    std::ofstream(dir / "red.tga", std::ios::binary).write(red.data(), std::streamsize(red.size()));
    std::ofstream(dir / "blue.tga", std::ios::binary).write(blue.data(), std::streamsize(blue.size()));
    std::ofstream(dir / "bench_sprite.lua") << kClassScript;
}

void SetText(vlx::VLUnitFactory* factory, vlx::VLUnit* unit, const char* attribute, int element,
             const std::string& text)
{
    factory->SetAttributeFromText(unit->GetIndex(), factory->FindAttribute(unit->GetClassIndex(), attribute), element,
                                  text, false);
}

std::string PositionText(vlx::VLUnit* unit)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    const int attribute = factory->FindAttribute(unit->GetClassIndex(), "Position~X~Y");
    std::string x, y;
    factory->GetAttributeText(unit->GetIndex(), attribute, 0, &x);
    factory->GetAttributeText(unit->GetIndex(), attribute, 1, &y);
    return x + "," + y;
}

// The first sprite, whose position shows that the class script ran.
vlx::VLUnit* CreateSprites(const fs::path& dir, int count, bool twoImages)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    const int sprite = factory ? factory->FindClassByName("Sprite") : -1;
    if (sprite < 0) return nullptr;
    vlx::SUnitClassInfos infos;
    infos.name = "BenchSprite";
    infos.uid = kClassUid;
    infos.parentIndex = sprite;
    infos.script = vlos::ToEnginePath((dir / "bench_sprite.lua").string());
    infos.shareLua = 1;
    int benchClass = -1;
    if (factory->RegisterClass(&infos, &benchClass) != 0) return nullptr;
    factory->CreateAllClassSharedStates();
    lua_State* L = nullptr;
    if (factory->GetClassData(benchClass, &L) != 0 || !L) return nullptr;

    const std::string images[2] = {vlos::ToEnginePath((dir / "red.tga").string()),
                                   vlos::ToEnginePath((dir / "blue.tga").string())};
    std::mt19937 random(20261214u);
    std::uniform_real_distribution<double> x(0.0, kWidth - kSize), y(0.0, kHeight - kSize), speed(-200.0, 200.0);
    const std::string name = "Name";
    vlx::VLUnit* first = nullptr;
    lua_newtable(L);
    for (int i = 0; i < count; ++i) {
        vlx::VLUnit* unit = nullptr;
        if (factory->CreateUnitOfClass(benchClass, &unit, 0, 0, 0) != 0 || !unit) return nullptr;
        if (!first) first = unit;
        const std::string unitName = "S" + std::to_string(i);
        unit->SetAttributeByName(&name, unitName.c_str());
        const double position[4] = {x(random), y(random), speed(random), speed(random)};
        SetText(factory, unit, "Image", 0, images[twoImages ? i % 2 : 0]);
        SetText(factory, unit, "Position~X~Y", 0, std::to_string(int(position[0] + 0.5)));
        SetText(factory, unit, "Position~X~Y", 1, std::to_string(int(position[1] + 0.5)));
        lua_createtable(L, 4, 0);
        for (int k = 0; k < 4; ++k) {
            lua_pushnumber(L, position[k]);
            lua_rawseti(L, -2, k + 1);
        }
        lua_setfield(L, -2, unitName.c_str());
        unit->SetFlags(unit->GetFlags() | vlx::UNIT_UPDATE);
        unit->SetParentActive(true);
        unit->UpdateActive();
    }
    lua_setglobal(L, "Units");
    return first;
}

struct FrameFigures {
    std::vector<double> frame, update, draw, present, finish;
};

int RunCase(const fs::path& bin, bool twoImages, int count)
{
    HostSession host("sprite_bench", bin, [&](const fs::path& dir) { WriteFolder(dir, bin); });
    const auto fail = [&](const char* message) { return host.Fail(message); };
    vlx::VLCore* core = host.Start();
    if (!core) return fail("the host did not start (is another copy running?)");
    vlx::VLUnit* first = CreateSprites(host.Dir(), count, twoImages);
    if (!first) return fail("could not create the sprites");
    const std::string startPosition = PositionText(first);

    FrameFigures figures;
    bool keepRunning = true;
    unsigned long long updateAllocations = 0, renderAllocations = 0;
    for (int frame = 0; frame < kWarmUpFrames + kFrames; ++frame) {
        const bool timed = frame >= kWarmUpFrames;
        if (frame == kWarmUpFrames) {
            HookDrawCalls();
            g_drawCalls = 0;
            g_allocations = 0;
            g_mainAllocations = 0;
            g_counting = true;
        }
        const HostFrame f = RunHostFrame(core, &keepRunning, [](Clock::time_point) {});
        updateAllocations += f.updateAllocations;
        renderAllocations += f.renderAllocations;
        if (!timed) continue;
        figures.frame.push_back(f.total);
        figures.update.push_back(f.update);
        figures.draw.push_back(f.render - f.present);
        figures.present.push_back(f.present);
        figures.finish.push_back(f.finish);
    }
    g_counting = false;
    const unsigned long long allocations = g_allocations, mainAllocations = g_mainAllocations;
    const unsigned long long drawCalls = g_drawCalls;
    if (PositionText(first) == startPosition) return fail("the sprites did not move");

    const double ms = 1000.0;
    std::printf("sprite_bench mode=%s N=%d: frame median %.3f ms, p95 %.3f ms; mean update %.3f ms, draw %.3f ms, "
                "present %.3f ms, glFinish %.3f ms; GL draw calls/frame %.1f; heap allocations/frame %.2f "
                "(main thread %.2f: update %.2f, draw+present %.2f)\n",
                twoImages ? "two" : "one", count, Percentile(figures.frame, 0.5) * ms,
                Percentile(figures.frame, 0.95) * ms, Mean(figures.update) * ms, Mean(figures.draw) * ms,
                Mean(figures.present) * ms, Mean(figures.finish) * ms, double(drawCalls) / kFrames,
                double(allocations) / kFrames, double(mainAllocations) / kFrames,
                double(updateAllocations) / kFrames, double(renderAllocations) / kFrames);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    g_mainThread = pthread_self();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("VELMORA_NO_DIALOGS", "1", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    const fs::path bin = ProgramFolder();
    if (argc == 3) {
        const std::string mode = argv[1];
        const int count = std::atoi(argv[2]);
        if ((mode != "one" && mode != "two") || count <= 0) {
            std::fprintf(stderr, "usage: sprite_bench [one|two N]\n");
            return 2;
        }
        return RunCase(bin, mode == "two", count);
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: sprite_bench [one|two N]\n");
        return 2;
    }
    int failures = 0;
    for (int count : {10000, 1000}) {
        for (bool twoImages : {false, true}) {
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) _exit(RunCase(bin, twoImages, count));
            int status = 0;
            if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
