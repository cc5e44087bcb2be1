#include <gtest/gtest.h>
#include <lua.hpp>
#include <string>
#include <vector>
#include "LuaFixture.h"

namespace {

using vlxtest::LuaFixture;

class CallTest : public LuaFixture {};

TEST_F(CallTest, CallerValuesBelowTheArgumentsSurviveTheCall)
{
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "function add(a, b) return a + b, 'two' end function bad(a) error('no ' .. a) end"), "");
    lua_pushstring(L, "mine");
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
    vlx::ScriptCall call(L, nullptr, "add", false);
    call.argumentCount = 2;
    int results = -1;
    call.resultCount = &results;
    EXPECT_EQ(lua->CallUnitFunction(&call), 0);
    ASSERT_EQ(results, 2);
    ASSERT_EQ(lua_gettop(L), 5);
    EXPECT_STREQ(lua_tostring(L, 1), "mine");
    EXPECT_EQ(lua_tonumber(L, 4), 5);
    lua_settop(L, 1);

    lua_pushstring(L, "x");
    vlx::ScriptCall failing(L, nullptr, "bad", false);
    failing.argumentCount = 1;
    EXPECT_EQ(lua->CallUnitFunction(&failing), 0xE0001);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "mine");
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find("test.lua:1: no x"), std::string::npos);

    vlx::ScriptCall missing(L, nullptr, "nothing", false);
    EXPECT_EQ(lua->CallUnitFunction(&missing), 4);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua->GetCallDepth(), 0);
    EXPECT_TRUE(lua->GetActiveCalls().empty());
    EXPECT_EQ(lua->GetCurrentUnit()->classIndex, -1);
}

int g_closeDuringCall = 0;
int g_finalized = 0;

// A global of L whose finalizer counts in g_finalized.
void SetCountedGlobal(lua_State* L)
{
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State*) {
        ++g_finalized;
        return 0;
    });
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "counted");
}

// Both kinds of state: one of its own, and a script thread of the shared
// state, whose globals go with the shared state's next collection.
TEST_F(CallTest, AStateClosedDuringACallClosesAtTheNextOutermostCall)
{
    lua_State* L = NewScript();
    for (const bool thread : {false, true}) {
        SCOPED_TRACE(thread ? "script thread" : "state of its own");
        lua_State* victim = thread ? lua->NewScriptState() : lua->NewState();
        SetCountedGlobal(victim);
        g_finalized = 0;
        lua_pushlightuserdata(L, victim);
        lua_pushcclosure(
            L,
            [](lua_State* S) {
                vlx::VLLua::Instance()->CloseState(static_cast<lua_State*>(lua_touserdata(S, lua_upvalueindex(1))));
                g_closeDuringCall = vlx::VLLua::Instance()->GetCallDepth();
                return 0;
            },
            1);
        lua_setglobal(L, "closeIt");
        vlx::ScriptCall call(L, nullptr, "closeIt", false);
        EXPECT_EQ(lua->CallUnitFunction(&call), 0);
        EXPECT_EQ(g_closeDuringCall, 1);
        ASSERT_EQ(Run(L, "collectgarbage() collectgarbage()"), "");
        EXPECT_EQ(g_finalized, 0);
        // Still open: ASan would report the use below if it had been closed.
        lua_pushnil(victim);
        lua_pop(victim, 1);
        ASSERT_EQ(Run(L, "function noop() end"), "");
        vlx::ScriptCall next(L, nullptr, "noop", false);
        EXPECT_EQ(lua->CallUnitFunction(&next), 0);
        ASSERT_EQ(Run(L, "collectgarbage() collectgarbage()"), "");
        EXPECT_EQ(g_finalized, 1);
        // Closed once: the call after finds nothing left to close.
        EXPECT_EQ(lua->CallUnitFunction(&next), 0);
        EXPECT_EQ(g_finalized, 1);
    }
}

std::vector<std::string> g_snapshots;

// The active calls as "name name ...", outermost first; a call on another
// state than the caller's is marked with a star.
int SnapshotCalls(lua_State* S)
{
    vlx::VLLua* lua = vlx::VLLua::Instance();
    std::string text;
    for (const vlx::VLLua::ActiveScriptCall& call : lua->GetActiveCalls())
        text += std::string(call.functionName) + (call.state == S ? "" : "*") + " ";
    g_snapshots.push_back(text + "| " + std::to_string(lua->GetCurrentUnit()->classIndex));
    return 0;
}

// Calls the global function named by its argument through the binding.
int CallThrough(lua_State* S)
{
    const std::string name = lua_tostring(S, 1);
    vlx::ScriptCall call(S, nullptr, name.c_str(), false);
    call.classIndex = static_cast<int>(name.size());
    return vlx::VLLua::Instance()->CallUnitFunction(&call) == 0 ? 0 : luaL_error(S, "call failed");
}

// The debugger and the error reports see the script calls under way, the
// outermost first, and no main chunk run for its owner among them; once a
// nested call returns, its caller's frame is the current one again.
TEST_F(CallTest, TheActiveCallsAreTheScriptCallsUnderWayOutermostFirst)
{
    dir_.Write("chunk.lua", "snapshot()\n");
    lua_State* L = NewScript();
    lua_register(L, "snapshot", SnapshotCalls);
    lua_register(L, "callThrough", CallThrough);
    lua_pushcfunction(L, [](lua_State* S) {
        vlx::VLLua::Instance()->ExecuteFileFor(S, "chunk.lua", -1, nullptr);
        return 0;
    });
    lua_setglobal(L, "runChunk");
    ASSERT_EQ(Run(L, "function inner() snapshot() runChunk() end\n"
                     "function outer() snapshot() callThrough('inner') snapshot() end\n"
                     "function single() snapshot() end\n"),
              "");
    g_snapshots.clear();
    for (const char* name : {"outer", "single", "outer"}) {
        vlx::ScriptCall call(L, nullptr, name, false);
        call.classIndex = 7;
        EXPECT_EQ(lua->CallUnitFunction(&call), 0) << name;
    }
    const std::vector<std::string> expected = {
        "outer | 7", "outer inner | 5", "outer inner | -1", "outer | 7", "single | 7",
        "outer | 7", "outer inner | 5", "outer inner | -1", "outer | 7",
    };
    EXPECT_EQ(g_snapshots, expected);
    EXPECT_TRUE(lua->GetActiveCalls().empty());
    EXPECT_EQ(lua->GetCurrentUnit()->classIndex, -1);
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
}

TEST_F(CallTest, LoadScriptRunsTheMainChunkAndRecordsTheState)
{
    dir_.Write("good.lua", "value = 3\r\n");
    dir_.Write("bad.lua", "value = \n");
    dir_.Write("fails.lua", "error('at start')\n");
    lua_State* L = nullptr;
    EXPECT_EQ(lua->LoadScript("good.lua", &L, nullptr, nullptr, false), 0);
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(Eval(L, "value"), "3");
    ASSERT_EQ(lua->GetLoadedScripts().size(), 1u);
    EXPECT_EQ(lua->GetLoadedScripts().begin()->second.path, EngineDir() + "good.lua");
    lua->CloseState(L);
    EXPECT_TRUE(lua->GetLoadedScripts().empty());

    lua_State* other = nullptr;
    EXPECT_EQ(lua->LoadScript("bad.lua", &other, nullptr, nullptr, false), 0xE0000);
    EXPECT_EQ(lua->LoadScript("fails.lua", &other, nullptr, nullptr, false), 0xE0000);
    EXPECT_EQ(other, nullptr);
    EXPECT_NE(lua->LoadScript("none.lua", &other, nullptr, nullptr, false), 0);
    EXPECT_TRUE(LogHas("Unable to open " + EngineDir() + "none.lua"));
    ASSERT_EQ(s_reports.size(), 2u);
    EXPECT_NE(s_reports[1].find("fails.lua:1: attempt to call global 'error'"), std::string::npos);
    EXPECT_TRUE(lua->GetLoadedScripts().empty());
}

// What the engine asks of a Lua stack never reaches below its bottom or past
// its room: a request it cannot honour does what the stack allows, or is refused.
TEST_F(CallTest, StackRequestsStayInsideTheStack)
{
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "function count(...) return select('#', ...) end"), "");
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    EXPECT_EQ(lua->Pop(L, 5), 0);
    EXPECT_EQ(lua_gettop(L), 0);

    EXPECT_EQ(lua->PushNils(L, 100000), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(lua->PushNils(L, 2), 0);
    EXPECT_EQ(lua_gettop(L), 2);

    // SetTable wants a table under its key and value.
    EXPECT_EQ(lua->SetTable(L), 3);
    lua_pushnumber(L, 3);
    EXPECT_EQ(lua->SetTable(L), 3);
    lua_settop(L, 0);

    vlx::ScriptCall nameless(L, nullptr, nullptr, false);
    EXPECT_EQ(lua->CallUnitFunction(nullptr), 4);
    EXPECT_EQ(lua->CallUnitFunction(&nameless), 4);
    vlx::ScriptCall stateless(nullptr, nullptr, "count", false);
    EXPECT_EQ(lua->CallUnitFunction(&stateless), 4);

    // More arguments announced than the stack holds: the values there are the arguments.
    lua_pushnumber(L, 7);
    lua_pushnumber(L, 8);
    vlx::ScriptCall over(L, nullptr, "count", false);
    over.argumentCount = 5;
    int results = 0;
    over.resultCount = &results;
    EXPECT_EQ(lua->CallUnitFunction(&over), 0);
    ASSERT_EQ(results, 1);
    EXPECT_EQ(lua_tonumber(L, -1), 2);
    lua_settop(L, 0);

    // A call that needs more room than a Lua stack has is refused, its arguments left.
    const int many = 5000;
    ASSERT_TRUE(lua_checkstack(L, many));
    for (int i = 0; i < many; ++i) lua_pushnumber(L, i);
    vlx::ScriptCall huge(L, nullptr, "count", false);
    huge.argumentCount = many;
    EXPECT_EQ(lua->CallUnitFunction(&huge), 4);
    EXPECT_EQ(lua_gettop(L), many);
    lua_settop(L, 0);
    EXPECT_EQ(lua->GetCallDepth(), 0);
}

} // namespace
