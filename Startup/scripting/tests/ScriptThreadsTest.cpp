// Scripts share one Lua state; each must still see only its own globals,
// modules and string methods, as when each had a state of its own.
#include <gtest/gtest.h>
#include <lua.hpp>
#include "LuaFixture.h"

namespace {

using vlxtest::LuaFixture;

class ScriptThreadsTest : public LuaFixture {
protected:
    // The script of a file in the fixture's folder, loaded as a unit loads its
    // own; null when it does not load.
    lua_State* LoadFile(const char* name)
    {
        lua_State* L = nullptr;
        return lua->LoadScript(name, &L, nullptr, nullptr, false) == 0 ? L : nullptr;
    }
};

TEST_F(ScriptThreadsTest, GlobalsBelongToTheirScript)
{
    lua_State* a = NewScript();
    lua_State* b = NewScript();
    ASSERT_EQ(Run(a, "value = 1 function OnUpdate() return 'a' end"), "");
    EXPECT_EQ(Eval(b, "value"), "nil");
    EXPECT_EQ(Eval(b, "OnUpdate"), "nil");
    ASSERT_EQ(Run(b, "value = 2"), "");
    EXPECT_EQ(Eval(a, "value"), "1");
    EXPECT_EQ(Eval(a, "_G == _G and _G.value"), "1");
    EXPECT_EQ(Eval(b, "VLLua == VLLua and rawequal(_G, getfenv(1))"), "true");
}

TEST_F(ScriptThreadsTest, EachScriptLoadsItsOwnModules)
{
    // An old-style module: it sets a global of the script that requires it.
    dir_.Write("libraries/helper.lua", "loads = (loads or 0) + 1\nfunction Helper() return 'help' end\n");
    lua_State* a = NewScript();
    lua_State* b = NewScript();
    for (lua_State* L : {a, b}) {
        SCOPED_TRACE(L == a ? "first script" : "second script");
        ASSERT_EQ(Run(L, "require('helper') require('helper') require('VLLog') VLLua.LoadLibrary('table')"), "");
        EXPECT_EQ(Eval(L, "Helper()"), "help");
        EXPECT_EQ(Eval(L, "loads"), "1");
        EXPECT_EQ(Eval(L, "type(VLLog.Log)"), "function");
        EXPECT_EQ(Eval(L, "package.loaded.VLLog"), "true");
        EXPECT_EQ(Eval(L, "type(table.insert)"), "function");
    }
    EXPECT_EQ(Eval(a, "table ~= nil and package.loaded.table == table"), "true");
    ASSERT_EQ(Run(a, "package.path = 'elsewhere'"), "");
    EXPECT_NE(Eval(b, "package.path"), "elsewhere");
}

TEST_F(ScriptThreadsTest, ModulesReachTheirScriptFromCoroutinesAndFromModuleCalls)
{
    dir_.Write("libraries/helper.lua", "function Helper() return 'help' end\n");
    dir_.Write("script/named.lua", "module('named', package.seeall)\nfunction Name() return 'named' end\n");
    lua_State* a = NewScript();
    lua_State* b = NewScript();
    ASSERT_EQ(Eval(a, "type(coroutine.wrap)"), "function");
    EXPECT_EQ(Eval(a, "coroutine.wrap(function() require('helper') return Helper() end)()"), "help");
    // Arguments beyond what a C function may push without asking.
    EXPECT_EQ(Eval(a, "type(require('helper', unpack((function() local t = {} for i = 1, 300 do t[i] = i end "
                      "return t end)())))"),
              "boolean");
    for (lua_State* L : {a, b}) {
        EXPECT_EQ(lua->ExecuteFile(L, "script\\named.lua", -1), 0);
        EXPECT_EQ(Eval(L, "named.Name()"), "named");
    }
    EXPECT_EQ(Eval(b, "rawequal(named, package.loaded.named)"), "true");
    EXPECT_EQ(Eval(a, "rawequal(named, package.loaded.named)"), "true");
}

TEST_F(ScriptThreadsTest, ModuleCallsInMainChunksStayWithTheirScript)
{
    dir_.Write("a.lua", "module('named', package.seeall)\nfunction Name() return 'a' end\n");
    dir_.Write("b.lua", "module('named', package.seeall)\nfunction Name() return 'b' end\n");
    lua_State* a = LoadFile("a.lua");
    lua_State* b = LoadFile("b.lua");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Eval(a, "named.Name()"), "a");
    EXPECT_EQ(Eval(b, "named.Name()"), "b");
    lua->CloseState(a);
    lua->CloseState(b);
}

TEST_F(ScriptThreadsTest, LibraryAndSelfTablesAnswerGetmetatableWithThemselvesInEveryScript)
{
    lua_State* a = NewScript();
    lua_State* b = NewScript();
    lua->SetSelf(a, 1);
    lua->SetSelf(b, 2);
    for (lua_State* L : {a, b}) {
        EXPECT_EQ(Eval(L, "getmetatable(VLLua) == VLLua"), "true");
        EXPECT_EQ(Eval(L, "getmetatable(self) == self"), "true");
    }
    EXPECT_EQ(Eval(a, "self.uidx"), "1");
    EXPECT_EQ(Eval(b, "self.uidx"), "2");
    // Each unit has a self table of its own: one kept from another unit's
    // call still names that unit, and the unit's own comes back to it.
    ASSERT_EQ(Run(a, "first = self"), "");
    lua->SetSelf(a, 3);
    EXPECT_EQ(Eval(a, "tostring(rawequal(first, self)) .. first.uidx .. self.uidx"), "false13");
    lua->SetSelf(a, 1);
    EXPECT_EQ(Eval(a, "rawequal(first, self)"), "true");
    EXPECT_NE(Run(a, "setmetatable(self, {})"), "");
}

TEST_F(ScriptThreadsTest, StringMethodsComeFromTheCallersStringTable)
{
    lua_State* a = NewScript();
    lua_State* b = NewScript();
    lua_State* none = NewScript();
    ASSERT_EQ(Run(a, "VLLua.LoadLibrary('string') function string.shout(s) return s:upper() .. '!' end"), "");
    ASSERT_EQ(Run(b, "VLLua.LoadLibrary('string')"), "");
    EXPECT_EQ(Eval(a, "('hey'):shout()"), "HEY!");
    EXPECT_EQ(Eval(b, "('hey'):upper()"), "HEY");
    EXPECT_NE(Run(b, "return ('hey'):shout()").find("attempt to call method 'shout'"), std::string::npos);
    EXPECT_NE(Run(none, "return ('hey'):upper()"), "");
}

TEST_F(ScriptThreadsTest, TheGlobalsMetatableIsTheEnginesOwn)
{
    lua_State* L = NewScript();
    EXPECT_EQ(Eval(L, "getmetatable(_G)"), "nil");
    EXPECT_EQ(Eval(L, "rawget(_G, 'undefined')"), "nil");
    // A strict mode of the script's own still finds what the engine gives.
    ASSERT_EQ(Run(L, "setmetatable(_G, {__index = function(t, k) error('undeclared ' .. k, 2) end})"), "");
    EXPECT_EQ(Eval(L, "type(VLLua.LoadLibrary) .. type(require) .. type(package.loaded)"), "functionfunctiontable");
    EXPECT_NE(Run(L, "return undefined").find("undeclared undefined"), std::string::npos);
}

// Scripts loaded from one file run one compiled copy of it, each with globals,
// top-level locals and module tables of its own.
TEST_F(ScriptThreadsTest, ScriptsOfOneFileShareOnlyTheirCode)
{
    dir_.Write("counter.lua", "local n = 0\nfunction Count() n = n + 1 return n end\nloads = (loads or 0) + 1\n"
                              "module('counted', package.seeall)\nfunction Name() return 'counted' end\n");
    lua_State* a = LoadFile("counter.lua");
    lua_State* b = LoadFile("counter.lua");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Eval(a, "Count()"), "1");
    EXPECT_EQ(Eval(a, "Count()"), "2");
    EXPECT_EQ(Eval(b, "Count()"), "1");
    for (lua_State* L : {a, b}) {
        ASSERT_EQ(Run(L, "VLLua.LoadLibrary('base')"), "");
        EXPECT_EQ(Eval(L, "loads"), "1");
        EXPECT_EQ(Eval(L, "rawequal(getfenv(Count), _G)"), "true");
        EXPECT_EQ(Eval(L, "rawequal(counted, package.loaded.counted) and counted.Name()"), "counted");
    }
    lua->CloseState(a);
    EXPECT_EQ(Eval(b, "Count()"), "2");
    lua->CloseState(b);
}

// The code shared is that of the text read: a file changed on disk loads anew,
// and a text that uses the main chunk's arguments or does not compile loads
// as it did alone.
TEST_F(ScriptThreadsTest, ScriptsRunTheTextTheyRead)
{
    struct Case {
        const char* text;
        const char* expression;
        const char* value;
    };
    const Case cases[] = {
        {"version = 1\n", "version", "1"},
        {"version = 2\n", "version", "2"},
        {"arguments = #{...}\n", "arguments", "0"},
        {"-- a last line without its newline", "version", "nil"},
    };
    std::vector<lua_State*> loaded;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dir_.Write("script.lua", c.text);
        for (int copy = 0; copy < 2; ++copy) {
            lua_State* L = LoadFile("script.lua");
            ASSERT_NE(L, nullptr);
            EXPECT_EQ(Eval(L, c.expression), c.value);
            loaded.push_back(L);
        }
    }
    EXPECT_EQ(Eval(loaded.front(), "version"), "1");
    for (lua_State* L : loaded) lua->CloseState(L);

    dir_.Write("broken.lua", "function Broken(");
    s_reports.clear();
    EXPECT_EQ(LoadFile("broken.lua"), nullptr);
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find("broken.lua:1:"), std::string::npos) << s_reports[0];
    EXPECT_NE(s_reports[0].find("near '<eof>'"), std::string::npos) << s_reports[0];
}

TEST_F(ScriptThreadsTest, AClosedScriptIsCollectedAndItsStateClosesWithTheLast)
{
    // Made apart from the fixture's scripts, which it closes itself.
    lua_State* a = lua->NewScriptState();
    ASSERT_EQ(Run(a, "big = {} for i = 1, 20000 do big[i] = i end"), "");
    lua_gc(a, LUA_GCCOLLECT, 0);
    const int withBig = lua_gc(a, LUA_GCCOUNT, 0);
    lua_State* b = lua->NewScriptState();
    lua->CloseState(a);
    lua_gc(b, LUA_GCCOLLECT, 0);
    EXPECT_LT(lua_gc(b, LUA_GCCOUNT, 0), withBig - 200);
    EXPECT_TRUE(lua->IsScriptThread(b));
    lua->CloseState(b);
}

} // namespace
