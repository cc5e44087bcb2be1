// Script events over unit counts: the "OnUpdate" event of N units, each with
// its own script, run by the unit factory's frame update, against the floor
// of N plain calls of the same function in one Lua state, and against plain
// calls of N copies of the script in one state. Also the heap taken per
// scripted unit (the unit, its script thread and its script) and the heap
// allocations per unit and frame, for a script that only counts and for one
// that reads and writes attributes of its unit through `self`.
//
// Without arguments it runs 100, 1,000 and 10,000 units, each in a child
// process of its own; `script_event_bench N` runs one count. Engine frames and
// floor frames are timed in turns; the figures are the medians of the turns.
#include <lua.hpp>
#include <malloc.h>
#include <sys/wait.h>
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
#include "core/VLCore.h"
#include "files/VLSerialize.h"
#include "platform/os/OsPath.h"
#include "scripting/VLLua.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/SAttributeInfos.h"

namespace fs = std::filesystem;
namespace {

constexpr int kTurns = 9;
constexpr int kEventsPerTurn = 200000;
const char kCountingScript[] = "local n = 0\nfunction OnUpdate(dt)\n  n = n + dt\nend\n";
const char kAttributeScript[] = "function OnUpdate(dt)\n"
                                "  self.Speed = self.Speed + dt\n  local enabled = self.Enabled\nend\n";

// Bytes in use, in the heap and in blocks mapped on their own.
std::size_t HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// N plain calls of the counting script's function in one state: one frame of the floor.
void PlainFrame(lua_State* L, int units)
{
    for (int i = 0; i < units; ++i) {
        lua_getglobal(L, "OnUpdate");
        lua_pushnumber(L, 0.016);
        lua_pcall(L, 1, 0, 0);
    }
}

// The same script loaded N times in one state, each in a thread with globals
// of its own, and one plain call of each: what N scripts cost Lua alone once
// they no longer fit in the cache.
std::vector<lua_State*> LoadThreads(lua_State* L, int units)
{
    std::vector<lua_State*> threads;
    for (int i = 0; i < units; ++i) {
        lua_State* thread = lua_newthread(L);
        luaL_ref(L, LUA_REGISTRYINDEX);
        lua_newtable(thread);
        lua_replace(thread, LUA_GLOBALSINDEX);
        luaL_loadstring(thread, kCountingScript);
        lua_pcall(thread, 0, 0, 0);
        threads.push_back(thread);
    }
    return threads;
}

void ThreadsFrame(const std::vector<lua_State*>& threads)
{
    for (lua_State* thread : threads) PlainFrame(thread, 1);
}

class Bench {
public:
    explicit Bench(const fs::path& dir)
        : dir_(dir)
    {
        core_ = vlx::CreateCore(false);
        core_->InitStage0();
        core_->InitStage1();
        vlx::VLLua::Instance()->Init(2);
        vlx::VLSerialize* serialize = vlx::VLSerialize::Instance();
        serialize->ResetFileList();
        serialize->GetVLXEntry(0)->directory = vlos::ToEnginePath(dir.string()) + "\\";
        factory_ = vlx::VLUnitFactory::Instance();
        factory_->Init(2);
        unitClass_ = factory_->FindClassByName("Unit");
        vlx::SAttributeInfos speed;
        speed.classIndex = unitClass_;
        speed.type = vlx::ATTRIBUTE_F32;
        speed.name = "Speed";
        speed.kind = vlx::ATTRIBUTE_DYNAMIC;
        speed.uid = 0x0000BE0C00000001ull;
        factory_->RegisterAttribute(&speed);
    }

    ~Bench()
    {
        factory_->Release(3);
        vlx::DestroyCore();
    }

    // Active units with the Update flag; with a script file name, scripted.
    bool MakeUnits(int count, const std::string& script)
    {
        const std::string scriptAttribute = "Script";
        for (int i = 0; i < count; ++i) {
            vlx::VLUnit* unit = nullptr;
            factory_->CreateUnitOfClass(unitClass_, &unit, 0, 0, 0);
            if (!unit) return false;
            unit->SetParentActive(true);
            unit->UpdateActive();
            if (!script.empty()) unit->SetAttributeByName(&scriptAttribute, script.c_str());
            unit->SetFlags(unit->GetFlags() | 0x20);
            units_.push_back(unit);
        }
        return true;
    }

    void CloseUnits()
    {
        for (vlx::VLUnit* unit : units_) unit->Release();
        units_.clear();
        factory_->Update(0.016f);
    }

    void Frame() { factory_->Update(0.016f); }

    // Scripts share one Lua state: any unit's script state reaches it.
    lua_State* AnyScriptState() const { return units_.empty() ? nullptr : units_.front()->ScriptState(); }

private:
    fs::path dir_;
    vlx::VLCore* core_ = nullptr;
    vlx::VLUnitFactory* factory_ = nullptr;
    int unitClass_ = -1;
    std::vector<vlx::VLUnit*> units_;
};

// Heap allocations on the main thread per unit and frame, over a few frames.
double AllocationsPerUnitFrame(Bench* bench, int units)
{
    const int frames = 5;
    g_mainAllocations = 0;
    g_counting = true;
    for (int f = 0; f < frames; ++f) bench->Frame();
    g_counting = false;
    return double(g_mainAllocations.load()) / (double(frames) * units);
}

int RunCount(int units)
{
    const fs::path dir = fs::temp_directory_path() / ("velmora-script-event-bench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    std::ofstream(dir / "count.lua") << kCountingScript;
    std::ofstream(dir / "attributes.lua") << kAttributeScript;
    g_mainThread = pthread_self();
    {
        Bench bench(dir);
        // The heap a unit takes, without a script and with one.
        std::size_t before = HeapBytes();
        if (!bench.MakeUnits(units, "")) return 1;
        const double plainUnit = double(HeapBytes() - before) / units;
        bench.CloseUnits();
        before = HeapBytes();
        g_mainAllocations = 0;
        g_counting = true;
        if (!bench.MakeUnits(units, "count.lua")) return 1;
        g_counting = false;
        const double scriptedUnit = double(HeapBytes() - before) / units;
        const double scriptedBlocks = double(g_mainAllocations.load()) / units;
        // Loading leaves the main chunks behind as garbage until the collector runs.
        lua_gc(bench.AnyScriptState(), LUA_GCCOLLECT, 0);
        const double collectedUnit = double(HeapBytes() - before) / units;

        lua_State* L = luaL_newstate();
        luaL_loadstring(L, kCountingScript);
        lua_pcall(L, 0, 0, 0);
        const std::vector<lua_State*> threads = LoadThreads(L, units);
        const int frames = std::max(1, kEventsPerTurn / units);
        for (int f = 0; f < 3; ++f) {
            bench.Frame();
            PlainFrame(L, units);
            ThreadsFrame(threads);
        }
        std::vector<double> engine, floor, scripts;
        for (int turn = 0; turn < kTurns; ++turn) {
            auto start = Clock::now();
            for (int f = 0; f < frames; ++f) bench.Frame();
            engine.push_back(Seconds(start) / (double(frames) * units));
            start = Clock::now();
            for (int f = 0; f < frames; ++f) PlainFrame(L, units);
            floor.push_back(Seconds(start) / (double(frames) * units));
            start = Clock::now();
            for (int f = 0; f < frames; ++f) ThreadsFrame(threads);
            scripts.push_back(Seconds(start) / (double(frames) * units));
        }
        lua_close(L);
        const double countingAllocations = AllocationsPerUnitFrame(&bench, units);
        bench.CloseUnits();
        if (!bench.MakeUnits(units, "")) return 1;
        bench.Frame();
        const double updateAllocations = AllocationsPerUnitFrame(&bench, units);
        bench.CloseUnits();
        if (!bench.MakeUnits(units, "attributes.lua")) return 1;
        bench.Frame();
        const double attributeAllocations = AllocationsPerUnitFrame(&bench, units);
        bench.CloseUnits();

        const double perEvent = Median(engine), perCall = Median(floor), perScript = Median(scripts);
        std::printf("%6d units: OnUpdate %.3f us per unit and frame, plain call %.3f us (floor), ratio %.1f; "
                    "plain calls of %d scripts in one state %.3f us (ratio %.1f)\n",
                    units, perEvent * 1e6, perCall * 1e6, perEvent / perCall, units, perScript * 1e6,
                    perScript / perCall);
        std::printf("%6d units: heap per scripted unit %.1f KB as loaded, %.1f KB once Lua collected the loading's "
                    "garbage (%.1f KB without a script), %.0f allocations to make one\n",
                    units, scriptedUnit / 1024.0, collectedUnit / 1024.0, plainUnit / 1024.0, scriptedBlocks);
        std::printf("%6d units: heap allocations per unit and frame %.2f (counting script), %.2f (attribute "
                    "script), %.2f of them the frame update's own (units without a script)\n",
                    units, countingAllocations, attributeAllocations, updateAllocations);
        std::fflush(stdout);
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) return RunCount(std::atoi(argv[1]));
    int failures = 0;
    for (int units : {100, 1000, 10000}) {
        const pid_t pid = fork();
        if (pid == 0) std::exit(RunCount(units));
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
