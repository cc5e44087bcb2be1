// Scripts written to break the engine: forged engine objects, endless
// re-entry from events, and loops that never end while the program quits.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <chrono>
#include <string>
#include <thread>
#include "UnitScriptFixture.h"
#include "core/StartupBusyWatch.h"
#include "core/VLQuitRequest.h"
#include "platform/os/OsTermination.h"
#include "scripting/VLLuaQuitHook.h"

namespace {

using vlxtest::UnitScriptFixture;

class HostileScriptTest : public UnitScriptFixture {
protected:
    void TearDown() override
    {
        vlx::VLQuitRequest::Clear();
        vlx::VLQuitRequest::SetClosePoll(nullptr);
        UnitScriptFixture::TearDown();
    }

    bool Reported(const std::string& text) const
    {
        for (const std::string& report : s_reports)
            if (report.find(text) != std::string::npos) return true;
        return false;
    }
};

// An enumeration cursor's metatable put on userdata that holds no engine
// object: neither the library nor the collector may take it for one.
TEST_F(HostileScriptTest, ForgedEngineObjectsAreNotTakenForReal)
{
    MakeUnit("Hero");
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('VLUnitFactory'); VLLua.LoadLibrary('debug'); VLLua.LoadLibrary('io')\n"
                     "first, cursor = VLUnitFactory.GetFirstUnit()\n"
                     "meta = getmetatable(cursor)"),
              "");
    struct Case {
        const char* name;
        const char* code;
    } cases[] = {
        {"empty userdata", "forged = newproxy(false); debug.setmetatable(forged, meta)"},
        {"file handle", "forged = io.stdout; debug.setmetatable(forged, meta)"},
        {"own metatable", "forged = newproxy(true); getmetatable(forged).__gc = meta.__gc"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(L, c.code), "") << c.name;
        EXPECT_EQ(Eval(L, "VLUnitFactory.GetNextUnit(forged).IsNull()"), "true") << c.name;
        EXPECT_EQ(Run(L, "meta.__gc(forged); forged = nil; collectgarbage('collect')"), "") << c.name;
    }
    // The real cursor still walks, and its object goes with its userdata.
    EXPECT_EQ(Eval(L, "first.IsNull()"), "false");
    EXPECT_EQ(Run(L, "meta.__gc(cursor)"), "");
    EXPECT_EQ(Eval(L, "VLUnitFactory.GetNextUnit(cursor).IsNull()"), "true");
    EXPECT_EQ(Run(L, "cursor = nil; collectgarbage('collect')"), "");
}

// Each unit has its own state, so Lua's own limit never sees this chain of
// events: the binding refuses calls nested beyond its limit.
TEST_F(HostileScriptTest, EventsThatMakeScriptedUnitsWithoutEndStopAtTheNestingLimit)
{
    WriteFile("spawn.lua", "VLLua.LoadLibrary('VLUnitFactory')\n"
                           "function OnInit() local u = VLUnitFactory.CreateUnit('Unit'); u.Script = 'spawn.lua' end\n");
    const int before = factory->Units().Count();
    vlx::VLUnit* first = MakeUnit("First");
    Set(first, "Script", "spawn.lua");
    EXPECT_TRUE(Reported("nested too deeply"));
    const int made = factory->Units().Count() - before;
    EXPECT_GT(made, 50);
    EXPECT_LE(made, 2 + vlx::VLLua::kMaxScriptNesting);
    EXPECT_EQ(lua->GetCallDepth(), 0);

    // Ordinary nesting, a call to another unit from an event, still works.
    vlx::VLUnit* target = MakeUnit("Target", "function Add(a, b) return a + b end");
    ASSERT_NE(target, nullptr);
    vlx::VLUnit* caller = MakeUnit("Caller", "VLLua.LoadLibrary('VLUnitFactory')\n"
                                             "function OnUpdate() sum = VLUnitFactory.GetUnit('Target').Add(2, 3) end");
    caller->Update(0.1f);
    EXPECT_EQ(Eval(caller->ScriptState(), "sum"), "5");
}

// A script asking for more than the machine has gets Lua's memory error, and
// the block it had stays whole; shrinking never fails, as Lua counts on.
TEST(ScriptMemory, BlocksPastTheBoundAreRefusedAndShrinkingNeverIs)
{
    const size_t past = vlx::VLLua::kMaxScriptBlock + 1;
    EXPECT_EQ(vlx::VLLua::LuaAlloc(nullptr, nullptr, 0, past), nullptr);
    auto* block = static_cast<char*>(vlx::VLLua::LuaAlloc(nullptr, nullptr, 0, 64));
    ASSERT_NE(block, nullptr);
    block[63] = 'z';
    EXPECT_EQ(vlx::VLLua::LuaAlloc(nullptr, block, 64, past), nullptr);
    EXPECT_EQ(block[63], 'z');
    vlx::VLQuitRequest::Raise();
    block = static_cast<char*>(vlx::VLLua::LuaAlloc(nullptr, block, 64, 16));
    vlx::VLQuitRequest::Clear();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(vlx::VLLua::LuaAlloc(nullptr, block, 16, 0), nullptr);
}

// string.rep builds its text inside one instruction, where the quit hook
// cannot reach: once the program is asked to quit its growth is refused.
TEST_F(HostileScriptTest, AQuitRequestRefusesLargeBlocksToAScriptMidInstruction)
{
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('string')"), "");
    const std::string build = "select(2, pcall(string.rep, 'ab', 2^20)):len()";
    EXPECT_EQ(Eval(L, build), std::to_string(2 << 20));
    vlx::VLQuitRequest::Raise();
    EXPECT_EQ(Eval(L, "select(2, pcall(string.rep, 'ab', 2^20))"), "not enough memory");
    EXPECT_EQ(Eval(L, "('ab'):rep(100):len()"), "200");
    vlx::VLQuitRequest::Clear();
    EXPECT_EQ(Eval(L, build), std::to_string(2 << 20));
}

// The loop catches the stop with pcall and carries on: it meets the stop
// again at its next instruction, and once the call ends no hook is left.
const char* const kEndlessLoop = "VLLua.LoadLibrary('base')\n"
                                 "function OnUpdate() while true do pcall(function() while true do end end) end end\n";

TEST_F(HostileScriptTest, ATerminationSignalStopsAScriptThatNeverEnds)
{
    vlx::VLUnit* unit = MakeUnit("Looper", kEndlessLoop);
    ASSERT_NE(unit->ScriptState(), nullptr);
    EXPECT_EQ(lua_gethook(unit->ScriptState()), nullptr);
    vlos::SetTerminationHandler(vlx::VLQuitRequest::Raise);
    std::thread terminator([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(getpid(), SIGTERM);
    });
    testing::internal::CaptureStderr();
    unit->Update(0.1f);
    terminator.join();
    const std::string err = testing::internal::GetCapturedStderr();
    vlos::SetTerminationHandler(nullptr);
    EXPECT_TRUE(vlx::VLQuitRequest::IsPending());
    EXPECT_TRUE(Reported(vlx::VLLuaQuitHook::kMessage));
    // The log keeps the stop; standard error shows script errors only, and this is none.
    EXPECT_EQ(err.find("Script error"), std::string::npos) << err;
    EXPECT_EQ(lua_gethook(unit->ScriptState()), nullptr);
    EXPECT_EQ(lua->GetCallDepth(), 0);
}

// No frame ends while the script loops, so the message pump never runs: the
// watch on the frame loop has the script look for the close itself, which is
// left waiting for the pump.
TEST_F(HostileScriptTest, TheWindowsCloseStopsAScriptThatNeverEnds)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    vlx::VLQuitRequest::SetClosePoll(vlos::IsClosePending);
    vlx::VLUnit* unit = MakeUnit("Looper", kEndlessLoop);
    std::thread closer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        SDL_Event close = {};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&close);
    });
    {
        vlx::StartupBusyWatch watch;
        unit->Update(0.1f);
    }
    closer.join();
    EXPECT_TRUE(vlx::VLQuitRequest::IsPending());
    EXPECT_TRUE(Reported(vlx::VLLuaQuitHook::kMessage));
    EXPECT_TRUE(vlos::IsClosePending());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
