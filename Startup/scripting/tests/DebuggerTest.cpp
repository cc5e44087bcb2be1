#include <gtest/gtest.h>
#include <lua.hpp>
#include <string>
#include <vector>
#include "LuaFixture.h"
#include "core/StartupApplication.h"
#include "scripting/ScriptDebugger.h"

namespace {

using vlx::ScriptDebugger;
using vlxtest::LuaFixture;

// What the host hooks saw: notifications, and at each pump the paused line,
// the innermost frame's variables and the crash report.
std::vector<std::pair<std::string, int>> g_notified;
std::vector<int> g_pausedLines;
std::vector<vlx::ScriptWatch> g_frame;
std::string g_report;
std::vector<int> g_nextModes;

void Notify(const char* source, int line) { g_notified.emplace_back(source, line); }

void Pump()
{
    ScriptDebugger* debugger = ScriptDebugger::Instance();
    g_pausedLines.push_back(debugger->GetPausedLine());
    if (g_pausedLines.size() == 1) {
        debugger->GetFrame(0, &g_frame);
        std::vector<char> buffer(vlx::kCrashReportCapacity, '\0');
        vlx::CrashReportCallback(buffer.data());
        g_report = buffer.data();
    }
    const int mode = g_nextModes.empty() ? ScriptDebugger::RUN : g_nextModes.front();
    if (!g_nextModes.empty()) g_nextModes.erase(g_nextModes.begin());
    EXPECT_EQ(debugger->SetRunMode(mode), 0);
}

class DebuggerTest : public LuaFixture {
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        g_notified.clear();
        g_pausedLines.clear();
        g_frame.clear();
        g_report.clear();
        g_nextModes.clear();
        debugger = ScriptDebugger::Instance();
        ASSERT_NE(debugger, nullptr);
        debugger->SetNotifyHook(Notify);
        debugger->SetPumpHook(Pump);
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
        lua_pushnumber(L, 4);
        vlx::ScriptCall call(L, nullptr, "run", false);
        call.argumentCount = 1;
        return lua->CallUnitFunction(&call);
    }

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
    EXPECT_EQ(g_notified, (std::vector<std::pair<std::string, int>>{{Source(), 3}, {Source(), -1}}));
    EXPECT_EQ(g_pausedLines, std::vector<int>{3});
    ASSERT_EQ(g_frame.size(), 4u);
    EXPECT_EQ(g_frame[0].name, "a");
    EXPECT_EQ(g_frame[0].value, "4");
    EXPECT_EQ(g_frame[0].type, "number");
    EXPECT_EQ(g_frame[1].name, "x");
    EXPECT_EQ(g_frame[2].value, "1");
    EXPECT_EQ(g_frame[2].type, "boolean");
    EXPECT_EQ(g_frame[3].value, "variable none is unknown");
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

TEST_F(DebuggerTest, NoHookOutsideEditorModeAndNoPauseWithoutAPump)
{
    debugger->AddBreakpoint(Source(), 3);
    EXPECT_EQ(CallRun(NewScript()), 0);
    EXPECT_TRUE(g_notified.empty());

    core_->SetEditorMode(true);
    debugger->SetPumpHook(nullptr);
    EXPECT_EQ(CallRun(NewScript()), 0);
    EXPECT_TRUE(g_notified.empty());
}

TEST_F(DebuggerTest, RunModesChangeOnlyFromPaused)
{
    EXPECT_EQ(debugger->SetRunMode(ScriptDebugger::RUN), 0);
    EXPECT_EQ(debugger->SetRunMode(ScriptDebugger::STEP), 1);
    EXPECT_EQ(debugger->SetRunMode(7), 1);
    EXPECT_EQ(debugger->GetRunMode(), ScriptDebugger::RUN);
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
        ASSERT_EQ(Run(L, c.code), "");
        vlx::ScriptWatch watch;
        debugger->FormatVariable(L, "v", &watch);
        lua_settop(L, 0);
        EXPECT_EQ(watch.name, "v");
        EXPECT_EQ(watch.value, c.value) << c.code;
        EXPECT_EQ(watch.type, c.type) << c.code;
    }
    int anything = 0;
    lua_pushlightuserdata(L, &anything);
    vlx::ScriptWatch watch;
    debugger->FormatVariable(L, "p", &watch);
    EXPECT_EQ(watch.value, "LightUserData");
}

} // namespace
