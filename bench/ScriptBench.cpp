// Cost of one "OnUpdate" event call per unit and frame, 10,000 units each with
// its own script state, against the same number of plain Lua calls of one
// function in one state (the floor).
#include <lua.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include "BenchTiming.h"
#include "core/VLCore.h"
#include "files/VLSerialize.h"
#include "platform/os/OsPath.h"
#include "scripting/VLLua.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"

namespace fs = std::filesystem;
namespace {

// The script keeps n as a local, so each state's OnUpdate changes only that state's counter.
const int kUnits = 10000;
const int kFrames = 50;
const char kScript[] = "local n = 0\nfunction OnUpdate(dt, t)\n  n = n + 1\nend\n";

// One state with one loaded chunk; OnUpdate is looked up as a global on each call, with the same
// dt and time arguments as the engine's update.
double PlainCalls()
{
    lua_State* L = luaL_newstate();
    luaL_loadstring(L, kScript);
    lua_pcall(L, 0, 0, 0);
    const auto start = Clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int i = 0; i < kUnits; ++i) {
            lua_getglobal(L, "OnUpdate");
            lua_pushnumber(L, 0.016);
            lua_pushnumber(L, frame * 0.016);
            lua_pcall(L, 2, 0, 0);
        }
    }
    const double seconds = Seconds(start);
    lua_close(L);
    // Seconds per call: e.g. 0.5 s over 50 × 10,000 = 500,000 calls gives 1 µs.
    return seconds / (double(kFrames) * kUnits);
}

} // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / "velmora-script-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    // The script is written into the directory that becomes file-list entry 0, so the attribute
    // value "bench.lua" resolves there.
    std::ofstream(dir / "bench.lua") << kScript;

    vlx::VLCore* core = vlx::CreateCore(false);
    core->InitStage0();
    core->InitStage1();
    vlx::VLLua::Instance()->Init(2);
    vlx::VLSerialize* serialize = vlx::VLSerialize::Instance();
    serialize->ResetFileList();
    // The directory is given in engine path form with a trailing backslash.
    serialize->GetVLXEntry(0)->directory = vlos::ToEnginePath(dir.string()) + "\\";
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    factory->Init(2);
    const int unitClass = factory->FindClassByName("Unit");

    const std::string scriptAttribute = "Script";
    for (int i = 0; i < kUnits; ++i) {
        vlx::VLUnit* unit = nullptr;
        factory->CreateUnitOfClass(unitClass, &unit, 0, 0, 0);
        if (!unit) return 1;
        unit->SetParentActive(true);
        unit->UpdateActive();
        unit->SetAttributeByName(&scriptAttribute, "bench.lua");
        unit->SetFlags(unit->GetFlags() | 0x20);
    }
    // One untimed update runs first, so work done on a unit's first update falls outside the
    // timing.
    factory->Update(0.016f);

    auto start = Clock::now();
    for (int frame = 0; frame < kFrames; ++frame) factory->Update(0.016f);
    // Seconds per event: the timed span divided by 50 frames × 10,000 units.
    const double perEvent = Seconds(start) / (double(kFrames) * kUnits);
    const double floor = PlainCalls();
    std::printf("OnUpdate event per unit and frame (10,000 units): %.3f us\n", perEvent * 1e6);
    std::printf("plain Lua call in one state (floor):            %.3f us\n", floor * 1e6);
    std::printf("ratio: %.1f\n", perEvent / floor);

    factory->Release(3);
    vlx::DestroyCore();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
