/*
 * Tests the script debugger through host hooks that record what it reports. Notify logs each
 * (source, line) notification. Pump runs at each pause: it logs the paused line, keeps the
 * innermost frame and the crash report from the first pause, runs g_whilePaused, then hands the
 * debugger the next run mode from g_nextModes. HookedDebugger clears all of this and installs both
 * hooks, and each fixture calls it in SetUp before any script runs. Debugger lines are Lua's minus
 * one. The tests cover breakpoints, stepping, step over across errors, tail calls and coroutines,
 * states and units closed mid-step, and formatting variables as text.
 */
#include <gtest/gtest.h>
#include <functional>
#include <lua.hpp>
#include <string>
#include <vector>
#include "LuaFixture.h"
#include "UnitScriptFixture.h"
#include "core/StartupApplication.h"
#include "scripting/ScriptDebugger.h"

namespace {

using vlx::ScriptDebugger;
using vlxtest::LuaFixture;

// What the host hooks saw: notifications, and at each pump the paused line,
// the innermost frame's variables and the crash report.
std::vector<std::pair<std::string, int>> g_notified;
// One entry per pause, in order, as GetPausedLine gave it.
std::vector<int> g_pausedLines;
// Filled only at the first pause of a run, so later pauses don't overwrite what a test checks.
std::vector<vlx::ScriptWatch> g_frame;
std::string g_report;
// Modes consumed from the front, one per pause. When empty, Pump resumes with RUN.
std::vector<int> g_nextModes;
// Run by the pump at each pause, before the mode changes.
std::function<void()> g_whilePaused;

void Notify(const char* source, int line) { g_notified.emplace_back(source, line); }

void Pump()
{
    ScriptDebugger* debugger = ScriptDebugger::Instance();
    g_pausedLines.push_back(debugger->GetPausedLine());
    if (g_pausedLines.size() == 1) {
        debugger->GetFrame(0, &g_frame);
        // Zero-filled buffer of the report's capacity, so data() reads as a terminated string
        // however much the callback writes.
        std::vector<char> buffer(vlx::kCrashReportCapacity, '\0');
        vlx::CrashReportCallback(buffer.data());
        g_report = buffer.data();
    }
    if (g_whilePaused) g_whilePaused();
    // Popping from the front lets a test script a whole sequence, for example {STEP, STEP, RUN}
    // gives three pauses and then a free run.
    const int mode = g_nextModes.empty() ? ScriptDebugger::RUN : g_nextModes.front();
    if (!g_nextModes.empty()) g_nextModes.erase(g_nextModes.begin());
    // While paused every valid mode is accepted and returns 0. RunModesChangeOnlyFromPaused shows
    // 1 when not paused.
    EXPECT_EQ(debugger->SetRunMode(mode), 0);
}

// The debugger with the hooks above, and nothing yet seen.
ScriptDebugger* HookedDebugger()
{
    g_notified.clear();
    g_pausedLines.clear();
    g_frame.clear();
    g_report.clear();
    g_nextModes.clear();
    // Cleared so a callback from an earlier test cannot run at this test's pauses.
    g_whilePaused = nullptr;
    ScriptDebugger* debugger = ScriptDebugger::Instance();
    if (debugger) {
        debugger->SetNotifyHook(Notify);
        debugger->SetPumpHook(Pump);
    }
    return debugger;
}

class DebuggerTest : public LuaFixture {
protected:
    // Base setup runs before the debugger is fetched, and the test stops here if no debugger
    // instance exists.
    void SetUp() override
    {
        LuaFixture::SetUp();
        debugger = HookedDebugger();
        ASSERT_NE(debugger, nullptr);
    }

    // Runs the script, then calls its function `run` as the binding calls events.
    int CallScript(lua_State* L, const std::string& script)
    {
        EXPECT_EQ(Run(L, script), "");
        // No unit and not protected, mirroring how events are called; the script's `run` gets no
        // arguments.
        vlx::ScriptCall call(L, nullptr, "run", false);
        return lua->CallUnitFunction(&call);
    }

    // Defines `run` from the script below and calls it as the binding calls events.
    int CallRun(lua_State* L)
    {
        const std::string script = "function run(a)\n"     // 1
                                   "  local x = a + 1\n"    // 2
                                   "  local flag, none = true, nil\n" // 3
                                   "  local y = helper(x)\n" // 4
                                   "  return y\n"           // 5
                                   "end\n"                  // 6
                                   "function helper(v)\n"   // 7
                                   "  local w = v * 2\n"    // 8
                                   "  return w\n"           // 9
                                   "end\n";
        EXPECT_EQ(Run(L, script), "");
        // The argument 4 is pushed before the call object is made, and argumentCount 1 tells the
        // call to take it as `a`.
        lua_pushnumber(L, 4);
        vlx::ScriptCall call(L, nullptr, "run", false);
        call.argumentCount = 1;
        return lua->CallUnitFunction(&call);
    }

    // The expected notifications compare equal to this lowercased path, so the debugger reports
    // sources in lower case.
    std::string Source() const
    {
        std::string source = EngineDir() + "test.lua";
        for (char& c : source) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return source;
    }

    ScriptDebugger* debugger = nullptr;
};

TEST_F(DebuggerTest, BreakpointPausesBeforeTheLineAndReportsFrames)
{
    core_->SetEditorMode(true);
    debugger->AddBreakpoint(Source(), 3); // Lua's line 4
    lua_State* L = NewScript();
    EXPECT_EQ(CallRun(L), 0);
    // A pause notifies its line and then a second notification with line -1 follows.
    EXPECT_EQ(g_notified, (std::vector<std::pair<std::string, int>>{{Source(), 3}, {Source(), -1}}));
    EXPECT_EQ(g_pausedLines, std::vector<int>{3});
    // Four locals are in scope at the pause: a, x, flag and none, with y not yet assigned.
    ASSERT_EQ(g_frame.size(), 4u);
    EXPECT_EQ(g_frame[0].name, "a");
    EXPECT_EQ(g_frame[0].value, "4");
    EXPECT_EQ(g_frame[0].type, "number");
    EXPECT_EQ(g_frame[1].name, "x");
    // A boolean shows as "1", and the nil `none` shows as unknown.
    EXPECT_EQ(g_frame[2].value, "1");
    EXPECT_EQ(g_frame[2].type, "boolean");
    EXPECT_EQ(g_frame[3].value, "variable none is unknown");
    // The crash report uses Lua's line numbers, 4 here against the debugger's 3.
    EXPECT_NE(g_report.find("Lua callstack:\n  test.lua:4\n    a : 4\n    x : 5\n    flag : 1\n"), std::string::npos)
        << g_report;
    EXPECT_EQ(debugger->GetRunMode(), ScriptDebugger::RUN);
}

TEST_F(DebuggerTest, StepStopsInsideCallsAndStepOverDoesNot)
{
    core_->SetEditorMode(true);
    debugger->AddBreakpoint(Source(), 3);
    g_nextModes = {ScriptDebugger::STEP, ScriptDebugger::STEP, ScriptDebugger::RUN};
    lua_State* L = NewScript();
    EXPECT_EQ(CallRun(L), 0);
    EXPECT_EQ(g_pausedLines, (std::vector<int>{3, 7, 8}));

    g_pausedLines.clear();
    g_nextModes = {ScriptDebugger::STEP_OVER, ScriptDebugger::RUN};
    EXPECT_EQ(CallRun(L), 0);
    EXPECT_EQ(g_pausedLines, (std::vector<int>{3, 4}));
}

// A step over stops at the next line of its own frame or of a caller, however
// the lines between leave their frames: an error caught on the way, a tail
// call, a coroutine that yields or is resumed.
TEST_F(DebuggerTest, StepOverStopsAtTheNextLineOfItsFrameOrACaller)
{
    const int over = ScriptDebugger::STEP_OVER;
    // A coroutine that yields once and is resumed again to its end.
    const char* const kResumedTwice = "function gen()\n"                         // 0
                                      "  local a = 1\n"                          // 1
                                      "  coroutine.yield(a)\n"                   // 2
                                      "  return a\n"                             // 3
                                      "end\n"                                    // 4
                                      "function run()\n"                         // 5
                                      "  local co = coroutine.create(gen)\n"     // 6
                                      "  local ok, v = coroutine.resume(co)\n"   // 7
                                      "  local after = v\n"                      // 8
                                      "  coroutine.resume(co)\n"                 // 9
                                      "  return after\n"                         // 10
                                      "end\n";
    // Each case has a script, a breakpoint line, the modes Pump hands out, and the lines expected
    // to pause.
    const struct {
        const char* name;
        const char* script;
        int breakpoint;
        std::vector<int> modes;
        std::vector<int> paused;
    } cases[] = {
        {"a caught error",
         "function run()\n"                          // 0
         "  local ok = pcall(error, 'x')\n"          // 1
         "  ok = pcall(function() local t; return t.x end)\n" // 2
         "  local y = 1\n"                           // 3
         "  return y\n"                              // 4
         "end\n",
         1, {over, over, over}, {1, 2, 3, 4}},
        {"a tail call below",
         "function run()\n"            // 0
         "  local r = middle()\n"      // 1
         "  return r\n"                // 2
         "end\n"                       // 3
         "function middle()\n"         // 4
         "  return inner(1)\n"         // 5
         "end\n"                       // 6
         "function inner(v)\n"         // 7
         "  local w = v + 1\n"         // 8
         "  return w\n"                // 9
         "end\n",
         1, {over}, {1, 2}},
        {"a tail call from the stepped line",
         "function run()\n"            // 0
         "  local r = middle()\n"      // 1
         "  return r\n"                // 2
         "end\n"                       // 3
         "function middle()\n"         // 4
         "  return inner(1)\n"         // 5
         "end\n"                       // 6
         "function inner(v)\n"         // 7
         "  local w = v + 1\n"         // 8
         "  return w\n"                // 9
         "end\n",
         5, {over}, {5, 2}},
        {"a coroutine resumed",
         kResumedTwice,
         7, {over, over, over}, {7, 8, 9, 10}},
        {"a coroutine that yields",
         kResumedTwice,
         2, {over, over, over}, {2, 8, 9, 10}},
        {"a coroutine that fails",
         "function gen()\n"                           // 0
         "  error('stop')\n"                          // 1
         "end\n"                                      // 2
         "function run()\n"                           // 3
         "  local ok = coroutine.resume(coroutine.create(gen))\n" // 4
         "  return ok\n"                              // 5
         "end\n",
         1, {over}, {1, 5}},
    };
    // Editor mode is on for every case, as the debugger only hooks in editor mode (see
    // NoHookOutsideEditorModeAndNoPauseWithoutAPump).
    core_->SetEditorMode(true);
    for (const auto& c : cases) {
        // Clears the previous case's breakpoint so only this case's line pauses.
        debugger->ClearBreakpoints();
        debugger->AddBreakpoint(Source(), c.breakpoint);
        g_pausedLines.clear();
        g_nextModes = c.modes;
        // A new state for each case, so globals from earlier scripts don't carry over.
        EXPECT_EQ(CallScript(NewScript(), c.script), 0) << c.name;
        EXPECT_EQ(g_pausedLines, c.paused) << c.name;
        // Each case ends with the queue used up, so the debugger must be back in RUN.
        EXPECT_EQ(debugger->GetRunMode(), ScriptDebugger::RUN) << c.name;
    }
}

// The stepped coroutine can be collected, or the stepped state closed, before
// the next line runs. The debugger holds the coroutine until the step ends.
TEST_F(DebuggerTest, AStepOverOutlivesTheStateItStartedIn)
{
    core_->SetEditorMode(true);
    debugger->AddBreakpoint(Source(), 3);
    g_nextModes = {ScriptDebugger::STEP_OVER, ScriptDebugger::RUN};
    lua_State* L = NewScript();
    EXPECT_EQ(CallScript(L, "function run()\n"                                         // 0
                            "  weak = setmetatable({}, {__mode = 'v'})\n"              // 1
                            "  local co = coroutine.wrap(function()\n"                 // 2
                            "    weak[1] = coroutine.running() coroutine.yield(1)\n"   // 3
                            "  end)\n"                                                 // 4
                            "  co(); co = nil; collectgarbage(); held = weak[1] ~= nil\n" // 5
                            "end\n"),                                                  // 6
              0);
    EXPECT_EQ(g_pausedLines, (std::vector<int>{3, 6}));
    EXPECT_EQ(Eval(L, "held"), "true");
    // Once the step has ended, a new collection clears the entry.
    EXPECT_EQ(Eval(L, "(function() collectgarbage() return weak[1] == nil end)()"), "true");

    // A state of its own, hooked as the binding hooks script states, stepped
    // out of its main chunk and closed.
    g_pausedLines.clear();
    g_nextModes = {ScriptDebugger::STEP_OVER};
    debugger->ClearBreakpoints();
    debugger->AddBreakpoint(Source(), 2);
    lua_State* own = luaL_newstate();
    // Hooked with call, return and line events, as a script state is.
    lua_sethook(own, ScriptDebugger::LuaHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);
    EXPECT_EQ(Run(own, "local a = 1\n"
                       "local b = 2\n"
                       "local c = 3\n"),
              "");
    // The only queued mode is STEP_OVER, so the step is still open when the main chunk ends.
    EXPECT_EQ(g_pausedLines, std::vector<int>{2});
    EXPECT_EQ(debugger->GetRunMode(), ScriptDebugger::STEP_OVER);
    // Closing the state while the step is still open must leave the debugger usable.
    lua->CloseState(own);
    debugger->ClearBreakpoints();
    // The next line is the first of the next script's main chunk.
    EXPECT_EQ(CallScript(NewScript(), "function run()\n"
                                      "  local z = 1\n"
                                      "  return z\n"
                                      "end\n"),
              0);
    // With breakpoints cleared, the only second pause comes from the step still open from the
    // closed state.
    EXPECT_EQ(g_pausedLines, (std::vector<int>{2, 0}));
}

// Paused in a coroutine, the innermost frame is the coroutine's, though no
// script call lists its state; then come the frames of the call.
TEST_F(DebuggerTest, FramesOfACoroutinePausedInComeFirst)
{
    core_->SetEditorMode(true);
    debugger->AddBreakpoint(Source(), 4);
    EXPECT_EQ(CallScript(NewScript(), "function run()\n"                              // 0
                                      "  local outer = 1\n"                           // 1
                                      "  local co = coroutine.create(function()\n"    // 2
                                      "    local inner = 2\n"                         // 3
                                      "    coroutine.yield()\n"                       // 4
                                      "  end)\n"                                      // 5
                                      "  coroutine.resume(co)\n"                      // 6
                                      "end\n"),
              0);
    EXPECT_EQ(g_pausedLines, std::vector<int>{4});
    // Only `inner` is listed, since frame 0 is the coroutine's function and not run.
    ASSERT_EQ(g_frame.size(), 1u);
    EXPECT_EQ(g_frame[0].name, "inner");
    EXPECT_EQ(g_frame[0].value, "2");
    EXPECT_NE(g_report.find("test.lua:5\n    inner : 2\n  test.lua:7\n    outer : 1\n"), std::string::npos)
        << g_report;
}

// What an editor's user does with breakpoints: lines past the end of the file
// or before its start never pause; breakpoints removed or added while paused
// take effect from the next line.
TEST_F(DebuggerTest, BreakpointsPastTheFileOrChangedWhilePaused)
{
    core_->SetEditorMode(true);
    for (int line : {-1, 10, 1000000, 2147483647}) debugger->AddBreakpoint(Source(), line);
    lua_State* L = NewScript();
    EXPECT_EQ(CallRun(L), 0);
    EXPECT_TRUE(g_pausedLines.empty());

    debugger->AddBreakpoint(Source(), 1);
    debugger->AddBreakpoint(Source(), 3);
    g_whilePaused = [this] {
        if (g_pausedLines.size() != 1) return;
        debugger->ClearBreakpoints();
        debugger->AddBreakpoint(Source(), 8);
    };
    EXPECT_EQ(CallRun(L), 0);
    EXPECT_EQ(g_pausedLines, (std::vector<int>{1, 8}));
}

class DebuggerUnitTest : public vlxtest::UnitScriptFixture {
protected:
    void SetUp() override
    {
        UnitScriptFixture::SetUp();
        debugger = HookedDebugger();
        ASSERT_NE(debugger, nullptr);
        core_->SetEditorMode(true);
    }

    // Lowercased like Source, to match the paths the debugger reports.
    std::string SourceOf(const std::string& name) const
    {
        std::string source = EngineDir() + name;
        for (char& c : source) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return source;
    }

    ScriptDebugger* debugger = nullptr;
};

// An editor closes the unit whose event is paused: the event runs to its end
// on the unit it holds, the unit closes after it, and a step over from its
// last line stops in the next script that runs, its state gone meanwhile.
TEST_F(DebuggerUnitTest, AUnitClosedWhilePausedInItsEvent)
{
    vlx::VLUnit* host = MakeUnit("Host", "function Poke()\n  local a = 1\n  return a\nend\n");
    vlx::VLUnit* other = MakeUnit("Other", "function Poke()\n  local z = 1\n  return z\nend\n");
    ASSERT_TRUE(host && other);
    const int hostIndex = host->GetIndex();
    debugger->AddBreakpoint(SourceOf("host.lua"), 1);
    // Releases the unit from inside its paused event. The checks below show the event still
    // finishes.
    g_whilePaused = [host] {
        if (g_pausedLines.size() == 1) host->Release();
    };
    g_nextModes = {ScriptDebugger::STEP_OVER, ScriptDebugger::STEP_OVER};
    host->CallScript("Poke", 0, nullptr, nullptr);
    // Once the event has returned, the factory no longer knows the released unit.
    EXPECT_EQ(factory->GetUnitObject(hostIndex), nullptr);
    lua->ClosePendingStates();
    // A fresh state gets a full collection and is closed before the next script runs.
    lua_State* probe = lua->NewScriptState();
    lua_gc(probe, LUA_GCCOLLECT, 0);
    lua->CloseState(probe);
    debugger->ClearBreakpoints();
    other->CallScript("Poke", 0, nullptr, nullptr);
    EXPECT_EQ(g_pausedLines, (std::vector<int>{1, 2, 1}));
    ASSERT_EQ(g_notified.size(), 6u);
    // Entry 4 is the third pause's line notification, given two notifications per pause as the
    // first test shows.
    EXPECT_EQ(g_notified[4].first, SourceOf("other.lua"));
}

// The same while the unit's script is read: the unit is held until its main
// chunk ends, and closes then.
TEST_F(DebuggerUnitTest, AUnitClosedWhilePausedInItsMainChunk)
{
    vlx::VLUnit* host = MakeUnit("Host");
    ASSERT_NE(host, nullptr);
    const int hostIndex = host->GetIndex();
    WriteFile("host.lua", "local a = 1\nlocal b = 2\nfunction Poke() return a end\n");
    debugger->AddBreakpoint(SourceOf("host.lua"), 0);
    g_whilePaused = [host] {
        if (g_pausedLines.size() == 1) host->Release();
    };
    g_nextModes = {ScriptDebugger::STEP_OVER, ScriptDebugger::STEP};
    Set(host, "Script", "host.lua");
    EXPECT_EQ(factory->GetUnitObject(hostIndex), nullptr);
    lua->ClosePendingStates();
    // STEP_OVER goes from 0 to 1, STEP from 1 to 2, then the empty queue resumes with RUN.
    EXPECT_EQ(g_pausedLines, (std::vector<int>{0, 1, 2}));
}

TEST_F(DebuggerTest, NoHookOutsideEditorModeAndNoPauseWithoutAPump)
{
    // Editor mode is still off in this test, so the breakpoint must not notify.
    debugger->AddBreakpoint(Source(), 3);
    EXPECT_EQ(CallRun(NewScript()), 0);
    EXPECT_TRUE(g_notified.empty());

    core_->SetEditorMode(true);
    // Without a pump nothing could resume a pause, and nothing is notified either.
    debugger->SetPumpHook(nullptr);
    EXPECT_EQ(CallRun(NewScript()), 0);
    EXPECT_TRUE(g_notified.empty());
}

TEST_F(DebuggerTest, RunModesChangeOnlyFromPaused)
{
    // Not paused, RUN returns 0 while STEP and the invalid mode 7 both return 1, and the mode
    // stays RUN.
    EXPECT_EQ(debugger->SetRunMode(ScriptDebugger::RUN), 0);
    EXPECT_EQ(debugger->SetRunMode(ScriptDebugger::STEP), 1);
    EXPECT_EQ(debugger->SetRunMode(7), 1);
    EXPECT_EQ(debugger->GetRunMode(), ScriptDebugger::RUN);
    // GetFrame also returns 1 when not paused and leaves the vector empty.
    EXPECT_EQ(debugger->GetFrame(0, &g_frame), 1);
    EXPECT_TRUE(g_frame.empty());
}

TEST_F(DebuggerTest, VariablesAsText)
{
    lua_State* L = NewScript();
    const struct {
        const char* code;
        const char* value;
        const char* type;
    } cases[] = {
        {"return nil", "variable v is unknown", ""}, {"return false", "0", "boolean"},
        {"return 1/3", "0.333333", "number"},        {"return 1e6", "1e+06", "number"},
        {"return 'text'", "text", "string"},          {"return {}", "", ""},
    };
    for (const auto& c : cases) {
        // FormatVariable reads the value on top of the stack, and settop below clears it before
        // the next case.
        ASSERT_EQ(Run(L, c.code), "");
        vlx::ScriptWatch watch;
        debugger->FormatVariable(L, "v", &watch);
        lua_settop(L, 0);
        EXPECT_EQ(watch.name, "v");
        EXPECT_EQ(watch.value, c.value) << c.code;
        EXPECT_EQ(watch.type, c.type) << c.code;
    }
    int anything = 0;
    // Light userdata shows as fixed text, not an address.
    lua_pushlightuserdata(L, &anything);
    vlx::ScriptWatch watch;
    debugger->FormatVariable(L, "p", &watch);
    EXPECT_EQ(watch.value, "LightUserData");
}

} // namespace
