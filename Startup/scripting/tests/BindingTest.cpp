/*
 * Tests the Lua binding through LuaFixture. They cover which libraries a new script state starts
 * with, LoadLibrary and require, the exact texts of argument-error reports, and when reports reach
 * loglua.txt. Further tests cover calls into global and unit functions and what they leave on the
 * stack, the stack conversion helpers, unit and structure tables, and the library and class
 * registries. Each test builds its states with NewScript and compares Run and Eval results with
 * the expected text, "" where the code must run without error. Reports are collected in s_reports
 * and compared whole and in order, so a stray extra report fails the test.
 */
#include <gtest/gtest.h>
#include <lua.hpp>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "LuaFixture.h"
#include "core/HostCore.h"
#include "scripting/VLLuaUtils.h"
#include "vlx/IVLProperties.h"

namespace {

using vlxtest::LuaFixture;

class BindingTest : public LuaFixture {
protected:
    std::string Prefix(int line) const { return EngineDir() + "test.lua:" + std::to_string(line) + ":"; }
};

TEST_F(BindingTest, AScriptStateStartsWithTheBindingAndPackageOnly)
{
    lua_State* L = NewScript(false);
    EXPECT_EQ(Eval(L, "VLLua"), "table");
    EXPECT_EQ(Eval(L, "package"), "table");
    EXPECT_EQ(Eval(L, "require"), "function");
    // Standard libraries are not opened up front: math and print stay nil until something opens
    // them.
    EXPECT_EQ(Eval(L, "math"), "nil");
    EXPECT_EQ(Eval(L, "print"), "nil");
    EXPECT_EQ(Run(L, "VLLua.LoadLibrary('base')"), "");
    // VLLua is its own metatable.
    EXPECT_EQ(Eval(L, "getmetatable(VLLua) == VLLua"), "true");
}

TEST_F(BindingTest, LibrariesOpenOnDemandByName)
{
    lua_State* L = NewScript();
    EXPECT_EQ(Run(L, "VLLua.LoadLibrary('math') VLLua.LoadLibrary('string')"), "");
    EXPECT_EQ(Eval(L, "math.floor(2.5) .. string.upper('a')"), "2A");
    // require of a standard library returns the same table the global names.
    EXPECT_EQ(Eval(L, "require('table') == table"), "true");
    // An engine library opens as a global table; require records true for it.
    EXPECT_EQ(Eval(L, "require('VLLog')"), "true");
    EXPECT_EQ(Eval(L, "type(VLLog.Log)"), "function");
    EXPECT_EQ(Eval(L, "package.loaded.VLLog"), "true");
    EXPECT_EQ(Eval(L, "getmetatable(VLLog) == VLLog"), "true");
    // A library's constants become globals when it is opened.
    EXPECT_EQ(Run(L, "VLLua.LoadLibrary('VLFileManager')"), "");
    EXPECT_EQ(Eval(L, "FILE_ATTRIBUTE_ERROR"), "1024");
    EXPECT_TRUE(s_reports.empty());
}

TEST_F(BindingTest, UnknownNamesReportOnlyWhenReportingIsEnabled)
{
    lua_State* L = NewScript();
    EXPECT_EQ(Run(L, "\nVLLua.LoadLibrary('Nope')"), "");
    ASSERT_EQ(s_reports, std::vector<std::string>{Prefix(2) + "Nope : unknown library"});
    // require goes on to Lua's own message for a module nobody has.
    EXPECT_NE(Run(L, "require('Nope')").find("module 'Nope' not found"), std::string::npos);

    // With the hook removed, and neither editor mode nor disk logging taking reports, the same
    // unknown name reports nowhere and no loglua.txt is written.
    lua->SetScriptHook(nullptr);
    s_reports.clear();
    EXPECT_EQ(Run(L, "VLLua.LoadLibrary('Nope')"), "");
    EXPECT_FALSE(dir_.ReadIfAny("loglua.txt").size() > 0);
}

TEST_F(BindingTest, ArgumentChecksReportTheirExactTexts)
{
    lua_State* L = NewScript();
    const struct {
        const char* code;
        std::string report;
    } cases[] = {
        {"VLLua.IsFunctionExists()", "Invalid number of arguments"},
        {"VLLua.IsFunctionExists('a', 'b')", "Invalid number of arguments"},
        {"VLLua.IsFunctionExists(12)", "IsFunctionExists : Bad or missing argument (Arg #1)"},
        {"VLLua.LoadClassConstants({})", "LoadClassConstants : Bad or missing argument (Arg #1)"},
        {"require('VLUtils') VLUtils.HexaToNumber()", "Invalid number of arguments"},
        {"require('VLLog') VLLog.Log()", "Invalid number of arguments"},
        {"require('VLLog') VLLog.Log('x', 7)", "Invalid log window index."},
        {"VLLua.Include('x.txt')", "script\\x.txt is not a lua file."},
    };
    // Registered after the state exists; require inside the case still finds it.
    lua->RegisterLibrary("VLUtils", vlx::VLLuaUtils::Instance());
    for (const auto& c : cases) {
        s_reports.clear();
        EXPECT_EQ(Run(L, c.code), "") << c.code;
        // s_reports is cleared before each case, so only that case's single report is compared.
        EXPECT_EQ(s_reports, std::vector<std::string>{Prefix(1) + c.report}) << c.code;
    }
    // After every failed call the name of the running library function is cleared.
    EXPECT_EQ(lua->GetCurrentFunctionName(), nullptr);
}

// ArgError answers whether its report went anywhere: 0 when reporting is on,
// 1 when neither a hook, editor mode nor LogOnDisk takes it.
TEST_F(BindingTest, ArgErrorAnswersWhetherReportingIsOn)
{
    lua_State* L = NewScript();
    EXPECT_EQ(lua->ArgError(L, 2), 0);
    lua->SetScriptHook(nullptr);
    // Hook removed and LogOnDisk off: nothing takes the report, so the answer becomes 1; turning
    // disk logging on makes it 0 again.
    EXPECT_EQ(lua->ArgError(L, 2), 1);
    lua->SetLogOnDisk(true);
    EXPECT_EQ(lua->ArgError(L, 2), 0);
    lua->SetLogOnDisk(false);
}

TEST_F(BindingTest, ErrorsGoToLogluaWithFileAndLineOnlyWhenLoggingOnDisk)
{
    // The contents of an earlier run, which must survive while disk logging is off.
    dir_.Write("loglua.txt", "old run\r\n");
    lua_State* L = NewScript();
    EXPECT_EQ(Run(L, "VLLua.LoadLibrary('A')"), "");
    EXPECT_EQ(dir_.Read("loglua.txt"), "old run\r\n");

    lua->SetLogOnDisk(true);
    EXPECT_EQ(Run(L, "\n\nVLLua.LoadLibrary('B')"), "");
    EXPECT_EQ(Run(L, "VLLua.LoadLibrary('C')"), "");
    // The first report of a project run starts the file afresh.
    EXPECT_EQ(dir_.Read("loglua.txt"), Prefix(3) + "B : unknown library\r\n" + Prefix(1) + "C : unknown library\r\n");
}

TEST_F(BindingTest, ReportsWithoutALuaCallerUseTheTailCallPrefix)
{
    lua_State* L = NewScript();
    // A state with no Lua function running yields the "(tail call):-1:" prefix, and a null state
    // yields the bare text.
    lua->ReportError(L, "host text");
    lua->ReportError(nullptr, "plain");
    EXPECT_EQ(s_reports, (std::vector<std::string>{"(tail call):-1:host text", "plain"}));
}

TEST_F(BindingTest, CallGlobalFunctionLeavesTheStackAsTheContractSays)
{
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "function f(a, b) seen = a + b end function bad() error('boom') end"), "");
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
    // A missing function returns 4 and leaves both arguments in place.
    EXPECT_EQ(lua->CallGlobalFunction(L, "missing", 2), 4);
    EXPECT_EQ(lua_gettop(L), 2);
    // A successful call consumes its two arguments: 2 + 3 sets seen to 5 and the stack ends empty.
    EXPECT_EQ(lua->CallGlobalFunction(L, "f", 2), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(Eval(L, "seen"), "5");
    // A failing call returns 1, leaves the stack empty and reports Lua's own message with file and
    // line.
    EXPECT_EQ(lua->CallGlobalFunction(L, "bad", 0), 1);
    EXPECT_EQ(lua_gettop(L), 0);
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find("test.lua:1: boom"), std::string::npos);
}

TEST_F(BindingTest, StackViewConversions)
{
    lua_State* L = NewScript();
    // Both bytes are preset to 0xEE so that any byte the conversion does not write stays visible.
    vlx::u8 bytes[2] = {0xEE, 0xEE};
    lua_pushstring(L, "0A0B");
    // Each pair of hex digits becomes one byte: "0A" gives 10 and "0B" gives 11.
    lua->ToHexBytes(L, -1, bytes, 2);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[1], 11);
    bytes[1] = 0xEE;
    // With a size of 1 only the first byte is written, so bytes[1] keeps its marker.
    lua->ToHexBytes(L, -1, bytes, 1);
    EXPECT_EQ(bytes[1], 0xEE);
    lua_pushstring(L, "0A0");
    bytes[1] = 0xEE;
    // "0A0" has one complete pair: bytes[0] becomes 10, and the lone trailing digit writes
    // nothing.
    lua->ToHexBytes(L, -1, bytes, 2);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[1], 0xEE);
    const vlx::u8 pair[2] = {0, 171};
    // Two lowercase digits per byte: 0 and 171 give "00ab".
    lua->PushHexString(L, pair, 2);
    EXPECT_STREQ(lua_tostring(L, -1), "00ab");

    lua_pushnumber(L, -2.7);
    // ToInteger truncates toward zero: -2.7 becomes -2.
    EXPECT_EQ(lua->ToInteger(L, -1), -2);
    lua_pushnumber(L, 4286595264.0); // 0xFF8040C0 keeps its bits
    EXPECT_EQ(static_cast<unsigned>(lua->ToInteger(L, -1)), 0xFF8040C0u);
    // NaN, values far out of range and infinities all convert to 0.
    for (const double outside : {std::nan(""), 1e300, -HUGE_VAL}) {
        lua_pushnumber(L, outside);
        EXPECT_EQ(lua->ToInteger(L, -1), 0) << outside;
        lua_pop(L, 1);
    }
    ASSERT_EQ(Run(L, "return {n = 2.7, s = '12', u = true}"), "");
    int n = 0;
    EXPECT_TRUE(lua->GetFieldInteger(L, -1, "n", &n));
    // GetFieldInteger rounds: 2.7 gives 3, where ToInteger would truncate.
    EXPECT_EQ(n, 3);
    std::string s;
    EXPECT_TRUE(lua->GetFieldString(L, -1, "s", &s));
    EXPECT_EQ(s, "12");
    bool b = false;
    // A text field is not taken as a boolean: the call answers false.
    EXPECT_FALSE(lua->GetFieldBoolean(L, -1, "s", &b));
    EXPECT_TRUE(lua->GetFieldBoolean(L, -1, "u", &b));
    EXPECT_TRUE(b);
    vlx::LuaValueType type = vlx::LUA_VALUE_NIL;
    lua->GetType(L, -1, &type);
    EXPECT_EQ(type, vlx::LUA_VALUE_OTHER);
    lua_pushnil(L);
    lua->GetType(L, -1, &type);
    EXPECT_EQ(type, vlx::LUA_VALUE_NIL);
    // A position past the top holds no value, not nil.
    type = vlx::LUA_VALUE_NIL;
    lua->GetType(L, lua_gettop(L) + 1, &type);
    EXPECT_EQ(type, vlx::LUA_VALUE_OTHER);
    lua_pop(L, 1);
    // A null unit (-1) still has the unit type.
    lua->PushUnit(L, -1);
    lua->GetType(L, -1, &type);
    EXPECT_EQ(type, vlx::LUA_VALUE_UNIT);
    lua->PushAttributeArray(L, nullptr, 0, 1);
    lua->GetType(L, -1, &type);
    EXPECT_EQ(type, vlx::LUA_VALUE_OTHERTAGGED);
    lua_pushnumber(L, -1);
    // A plain number has no class index: -1.
    EXPECT_EQ(lua->GetClassIndex(L, -1), -1);
    // PopAll returns how many values it removed. The stack holds two hex texts, the hex result,
    // -2.7, the large number, the table, the unit, the attribute array and -1: 9 values. The
    // loop's values and the nil were popped earlier.
    EXPECT_EQ(lua->PopAll(L), 9);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BindingTest, ToArraysKeepTheTableUsable)
{
    lua_State* L = NewScript();
    // The keys are 1, 2, 3 and 10. ToIntArray takes 4, reads '5' as 5, skips 'x' and truncates 2.9
    // to 2. Traversal order is not fixed, so the result is sorted before it is compared.
    ASSERT_EQ(Run(L, "return {[1] = 4, [2] = '5', [3] = 'x', [10] = 2.9}"), "");
    std::vector<int> ints;
    lua->ToIntArray(L, 1, &ints);
    std::sort(ints.begin(), ints.end());
    EXPECT_EQ(ints, (std::vector<int>{2, 4, 5}));
    std::vector<std::string> texts;
    // The table at position 1 is still readable after ToIntArray: all four values come back as
    // texts, 'x' included.
    lua->ToStringArray(L, 1, &texts);
    EXPECT_EQ(texts.size(), 4u);
}

TEST_F(BindingTest, NullAndVanishedUnitTablesReport)
{
    lua_State* L = NewScript();
    // -1 is the null unit; 4711 names no unit in this test.
    lua->PushUnit(L, -1);
    lua_setglobal(L, "none");
    lua->PushUnit(L, 4711);
    lua_setglobal(L, "gone");
    EXPECT_EQ(Eval(L, "none.IsNull()"), "true");
    EXPECT_EQ(Eval(L, "none.Name"), "nil");
    EXPECT_EQ(Eval(L, "gone.Name"), "nil");
    EXPECT_EQ(Run(L, "gone.Name = 'x'"), "");
    // Reading through the null unit gives the null-unit error. Reading and writing through the
    // vanished unit each report once, in that order.
    EXPECT_EQ(s_reports, (std::vector<std::string>{
                             Prefix(1) + "Error : Try to reference a function or an attribute Name with a null unit",
                             Prefix(1) + "Unit doesn't exist anymore", Prefix(1) + "Unit doesn't exist anymore"}));
}

// Captureless lambdas are the getter and setter, so they can only record into globals; one shared
// counter puts their calls in order.
int g_order = 0;
int g_getterAt = 0;
int g_setterAt = 0;

TEST_F(BindingTest, AStructureOfANegativeCountOrSizeHasNoMembers)
{
    lua_State* L = NewScript();
    // Null members, a count of -1 and a size of -5: the structure has nothing to read.
    lua->PushStructure(L, nullptr, -1, nullptr, -5);
    lua_setglobal(L, "s");
    EXPECT_EQ(Eval(L, "s.x"), "nil");
    // An unknown member is reported twice: once without a location and once with the script's
    // prefix.
    EXPECT_EQ(s_reports, (std::vector<std::string>{"x : unknown attribute", Prefix(1) + "x is not a member of structure"}));
}

TEST_F(BindingTest, StructuresCallGetterBeforeReadAndSetterAfterWrite)
{
    lua_State* L = NewScript();
    // Heap-allocated so it can be deleted before any read of s.t.
    std::string* caller = new std::string("hello");
    vlx::StructureMember members[2] = {};
    members[0].name = "v";
    members[0].type = vlx::STRUCT_MEMBER_INT;
    members[0].integer = 7;
    // Runs before each read and adds 1 to the member, so the stored 7 reads as 8.
    members[0].getter = [](lua_State*, vlx::StructureMember* m, int, void*, int) {
        g_getterAt = ++g_order;
        m->integer += 1;
    };
    // Runs after each write and copies the member's integer into the data block, but only when
    // that block is 4 bytes long.
    members[0].setter = [](lua_State*, vlx::StructureMember* m, int, void* data, int size) {
        g_setterAt = ++g_order;
        if (size == 4) std::memcpy(data, &m->integer, 4);
    };
    members[1].name = "t";
    members[1].type = vlx::STRUCT_MEMBER_TEXT;
    members[1].text = caller;
    const vlx::s32 data = 0;
    lua->PushStructure(L, members, 2, &data, 4);
    lua_setglobal(L, "s");
    // The table keeps its own text: the caller's string may go away first.
    delete caller;
    EXPECT_EQ(Eval(L, "s.v"), "8");
    EXPECT_EQ(g_getterAt, 1);
    // The write runs the setter only: its time is 2, so the getter has run just once, for the read
    // above.
    EXPECT_EQ(Run(L, "s.v = 40 s.t = 'bye'"), "");
    EXPECT_EQ(g_setterAt, 2);
    EXPECT_EQ(Eval(L, "s.t"), "bye");
    EXPECT_EQ(Eval(L, "s.nope"), "nil");
    // A finalised block is freed by the collection after the one that finalised it.
    EXPECT_EQ(Run(L, "s.data = nil collectgarbage() collectgarbage() return s.v"), "");
    // 41 is the 40 written plus the getter's increment on this read.
    EXPECT_EQ(lua_tonumber(L, -1), 41);
    EXPECT_EQ(s_reports, (std::vector<std::string>{"nope : unknown attribute",
                                                   Prefix(1) + "nope is not a member of structure"}));
}

TEST_F(BindingTest, ScriptFileLineAndCallstack)
{
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "function inner()\n  local s = VLLua.GetCallstack() return s\nend\n"
                     "function outer() local r = inner() return r end\n"
                     "file, line = VLLua.ScriptFile(), VLLua.ScriptLine()"),
              "");
    EXPECT_EQ(Eval(L, "file"), "test.lua");
    EXPECT_EQ(Eval(L, "line"), "5");
    vlx::ScriptCall call(L, nullptr, "outer", false);
    int results = 0;
    call.resultCount = &results;
    // 0 means success, and the call returned the callstack text as its one result.
    ASSERT_EQ(lua->CallUnitFunction(&call), 0);
    ASSERT_EQ(results, 1);
    // Innermost first; a function Lua has no name for takes the call's name.
    EXPECT_EQ(std::string(lua_tostring(L, -1)),
              EngineDir() + "test.lua:2 in function 'inner'\n" + EngineDir() + "test.lua:4 in function 'outer'\n");
    EXPECT_TRUE(lua->GetActiveCalls().empty());
}

TEST_F(BindingTest, SixScriptPropertiesWithBothScriptKeysOnOneName)
{
    vlx::IVLProperties* properties = vlx::HostQuery<vlx::IVLProperties>();
    ASSERT_NE(properties, nullptr);
    const vlx::u64 ids[] = {vlx::VLLua::kScriptDirectoryId, vlx::VLLua::kStartupScriptId,
                            vlx::VLLua::kConstantsScriptId, vlx::VLLua::kEventLoadingId,
                            vlx::VLLua::kLibraryDirectoriesId, vlx::VLLua::kLogOnDiskId};
    vlx::VLPropertyRef refs[6];
    // Each of the six ids must resolve to a property.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(properties->GetProperty(&ids[i], &refs[i]), 0) << i;
    // The startup and constants script ids share one value.
    EXPECT_EQ(refs[1].value, refs[2].value);
    EXPECT_EQ(*static_cast<std::string*>(refs[0].value), "script\\");
    EXPECT_EQ(*static_cast<std::string*>(refs[1].value), "startup.lua");
    EXPECT_EQ(*static_cast<std::string*>(refs[4].value), "libraries\\");
    *static_cast<bool*>(refs[5].value) = true;
    EXPECT_TRUE(lua->GetLogOnDisk());
}

TEST_F(BindingTest, DebianModulesLoadAgainstTheHostsLua)
{
    lua_State* L = NewScript();
    // The parser calls StartElement once per element in document order, so the nested document
    // yields "a,b".
    ASSERT_EQ(Run(L, "local lxp = require('lxp')\n"
                     "local seen = {}\n"
                     "local p = lxp.new({StartElement = function(_, name) seen[#seen + 1] = name end})\n"
                     "p:parse('<a><b/></a>') p:close()\n"
                     "return require('table').concat(seen, ',')"),
              "");
    EXPECT_STREQ(lua_tostring(L, -1), "a,b");
    lua_settop(L, 0);
    // Binding to port 0 leaves the choice of port to the system; getsockname then reports a port
    // above 0.
    ASSERT_EQ(Run(L, "local socket = require('socket.core')\n"
                     "local server = assert(socket.tcp())\n"
                     "assert(server:bind('127.0.0.1', 0))\n"
                     "local ip, port = server:getsockname()\n"
                     "server:close()\n"
                     "return ip, port"),
              "");
    EXPECT_STREQ(lua_tostring(L, 1), "127.0.0.1");
    EXPECT_GT(lua_tonumber(L, 2), 0);
    lua_settop(L, 0);
    // LoadLibrary binds them by name too.
    lua_State* other = NewScript();
    EXPECT_EQ(Run(other, "VLLua.LoadLibrary('socket.core') return type(socket.tcp)"), "");
    EXPECT_STREQ(lua_tostring(other, -1), "function");
}

} // namespace

namespace {

// A library with no functions and no constants, used to trigger the warning for empty libraries.
class EmptyLibrary : public vlx::VLLuaLibrary {
public:
    int GetFunctions(const vlx::LuaFunctionDef** out) override
    {
        *out = nullptr;
        return 0;
    }
    int GetConstants(const vlx::SLuaClassConstant** out) override
    {
        *out = nullptr;
        return 0;
    }
};

TEST_F(BindingTest, RegistryKeepsOneEntryPerLibraryAndWarnsAboutEmptyOnes)
{
    EmptyLibrary empty;
    const size_t before = lua->GetLibraries().size();
    lua->RegisterLibrary("Empty", &empty);
    // A second registration under the same name adds no entry.
    lua->RegisterLibrary("Empty", &empty);
    EXPECT_EQ(lua->GetLibraries().size(), before + 1);
    lua_State* L = NewScript();
    // require of an empty library yields an empty table: next finds nothing.
    EXPECT_EQ(Eval(L, "require('Empty') and next(Empty)"), "nil");
    EXPECT_EQ(Run(L, "VLLua.LoadLibrary('Empty')"), "");
    // The warning is written once for require and once for LoadLibrary.
    EXPECT_EQ(std::count(s_lines.begin(), s_lines.end(), "No Lua functions defined for Empty library"), 2);
    EXPECT_EQ(lua->UnregisterLibrary("Empty"), 0);
    // 0 when the entry is removed; 4 when no entry by that name is left.
    EXPECT_EQ(lua->UnregisterLibrary("Empty"), 4);
}

TEST_F(BindingTest, FunctionsOfAnUnregisteredLibraryStayCallableInOpenStates)
{
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "require('VLTime')"), "");
    // Unregistering leaves the functions already bound in this state working.
    ASSERT_EQ(lua->UnregisterLibrary("VLTime"), 0);
    EXPECT_EQ(Eval(L, "type(VLTime.GetTime())"), "number");
    // A new state no longer finds the library. require's message names the preload field and the
    // path in the libraries directory that it tried.
    const std::string missing = Run(NewScript(), "require('VLTime')");
    EXPECT_NE(missing.find("module 'VLTime' not found:\n\tno field package.preload['VLTime']\n\tno file '" +
                           EngineDir() + "libraries\\VLTime.lua'\n"),
              std::string::npos)
        << missing;
}

// Calls a script function given as argument 1, then finds argument 2 wrong.
class CallingLibrary : public vlx::VLLuaLibrary {
public:
    int GetFunctions(const vlx::LuaFunctionDef** out) override
    {
        // Static because the binding keeps the pointer; the list ends with a null entry.
        static const vlx::LuaFunctionDef kFunctions[] = {
            {"Call",
             [](vlx::VLLuaLibrary*, lua_State* L) {
                 lua_pushvalue(L, 1);
                 lua_call(L, 0, 0);
                 vlx::VLLua::Instance()->ArgError(L, 2);
                 return 0;
             }},
            {nullptr, nullptr},
        };
        *out = kFunctions;
        return 0;
    }
    int GetConstants(const vlx::SLuaClassConstant** out) override
    {
        *out = nullptr;
        return 0;
    }
};

// The name of the running library function is cleared when any library
// function returns, also one called from inside another.
TEST_F(BindingTest, TheCurrentFunctionNameEndsWithEveryLibraryCall)
{
    CallingLibrary calling;
    lua->RegisterLibrary("Calling", &calling);
    lua_State* L = NewScript();
    EXPECT_EQ(Run(L, "require('Calling') Calling.Call(function() end)"), "");
    EXPECT_EQ(s_reports, std::vector<std::string>{Prefix(1) + "Call : Bad or missing argument (Arg #2)"});
    s_reports.clear();
    EXPECT_EQ(Run(L, "Calling.Call(function() VLLua.IsFunctionExists('x') end)"), "");
    // The inner IsFunctionExists call cleared the current name on return, so the later error in
    // Call reports without a function name.
    EXPECT_EQ(s_reports, std::vector<std::string>{Prefix(1) + "Bad or missing argument (Arg #2)"});
    EXPECT_EQ(lua->GetCurrentFunctionName(), nullptr);
    lua->UnregisterLibrary("Calling");
}

// Two distinct functions, so the method list can tell registrations apart by pointer.
int FirstMethod(lua_State*, vlx::IVLUnit*, int*) { return 0; }
int SecondMethod(lua_State*, vlx::IVLUnit*, int*) { return 0; }
int SomeProperty(lua_State*, vlx::IVLUnit*, bool) { return 0; }

// Classes declare their script methods again at every project load: the
// lists keep one entry for each, and a class index or name that cannot be
// one is refused.
TEST_F(BindingTest, ClassRegistriesKeepOneEntryPerRegistrationAndRefuseNoClass)
{
    const int cls = 40;
    // Three project loads registering the same pair must leave one entry each.
    for (int load = 0; load < 3; ++load) {
        EXPECT_EQ(lua->RegisterClassFunction(cls, "Jump", FirstMethod), 0);
        EXPECT_EQ(lua->RegisterClassProperty(cls, "Height", SomeProperty), 0);
    }
    // Another function under the same name is kept behind the first.
    EXPECT_EQ(lua->RegisterClassFunction(cls, "Jump", SecondMethod), 0);
    const std::vector<vlx::VLLua::ClassFunctionEntry> methods = lua->GetClassMethods(cls);
    ASSERT_EQ(methods.size(), 2u);
    // The first registration under a name stays first.
    EXPECT_EQ(methods[0].method, FirstMethod);
    EXPECT_EQ(lua->GetClassProperties(cls).size(), 1u);

    // Class -1 and a null name are refused with 3, for functions, properties and constants alike.
    EXPECT_EQ(lua->RegisterClassFunction(-1, "Jump", FirstMethod), 3);
    EXPECT_EQ(lua->RegisterClassProperty(-1, "Height", SomeProperty), 3);
    EXPECT_EQ(lua->RegisterClassFunction(cls, nullptr, FirstMethod), 3);
    EXPECT_EQ(lua->RegisterClassProperty(cls, nullptr, SomeProperty), 3);
    const vlx::SLuaClassConstant constants[] = {{"ONE", 0, "1"}, {nullptr, 0, nullptr}};
    EXPECT_EQ(lua->RegisterClassConstants(-1, constants), 3);
    // The refused registrations added nothing to the class's list.
    EXPECT_EQ(lua->GetClassMethods(cls).size(), 2u);
}

} // namespace
