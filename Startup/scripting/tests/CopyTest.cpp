/*
 * Tests copying Lua values between two script states made fresh for each test: plain values,
 * tables with cycles, engine values, functions, unsupported values and tables merged back. Most
 * tests fill globals in `from`, move them with CopyGlobal and check the copies by evaluating
 * expressions in `to`, or check the reports the copy raised. The last test uses the copy frame
 * calls in order: PushCopyFrame, CopyValues, CopyBackTables, PopCopyFrame.
 */
#include <gtest/gtest.h>
#include <lua.hpp>
#include "LuaFixture.h"

namespace {

using vlxtest::LuaFixture;

class CopyTest : public LuaFixture {
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        from = NewScript();
        to = NewScript();
    }

    // Copies the global `name` of `from` into the global `name` of `to`;
    // the number of values the copy pushed.
    int CopyGlobal(const char* name)
    {
        lua_getglobal(from, name);
        // The height of `to` is taken first, so the count works out the same whatever is already
        // on that stack: before 0 and one table pushed gives 1.
        const int before = lua_gettop(to);
        lua->CopyValue(from, to, lua_gettop(from), 0, -1);
        const int pushed = lua_gettop(to) - before;
        // Only a single pushed value becomes the global. With nothing pushed, the global in `to`
        // stays as it was.
        if (pushed == 1) lua_setglobal(to, name);
        // Pops the value lua_getglobal pushed, so `from` ends at its earlier height.
        lua_pop(from, 1);
        return pushed;
    }

    lua_State* from = nullptr;
    lua_State* to = nullptr;
};

TEST_F(CopyTest, PlainValuesAndStringsCutAtTheirFirstZero)
{
    ASSERT_EQ(Run(from, "b = true n = 2.5 s = 'ab\\0cd'"), "");
    EXPECT_EQ(CopyGlobal("b"), 1);
    EXPECT_EQ(CopyGlobal("n"), 1);
    EXPECT_EQ(CopyGlobal("s"), 1);
    // `none` was never set, yet copying its nil still pushes one value.
    EXPECT_EQ(CopyGlobal("none"), 1);
    EXPECT_EQ(Eval(to, "b"), "true");
    EXPECT_EQ(Eval(to, "n"), "2.5");
    // A length of 2 shows only "ab", the part before the embedded zero, arrived.
    EXPECT_EQ(Eval(to, "#s"), "2");
}

TEST_F(CopyTest, TablesThatReferToThemselvesAreCopiedOnce)
{
    ASSERT_EQ(Run(from, "t = {n = 1} t.self = t t.list = {t, 'x'} shared = {} t.a = shared t.b = shared "
                        "setmetatable(t, {__index = function() return 'meta' end}) t[t] = 'key'"),
              "");
    // The checks below show each source table maps to one copy: the self link, the list entry, the
    // shared table and the table used as a key all meet the same copy.
    EXPECT_EQ(CopyGlobal("t"), 1);
    EXPECT_EQ(Eval(to, "t.self == t and t.list[1] == t and t.list[2] == 'x'"), "true");
    EXPECT_EQ(Eval(to, "t.a == t.b and t.a ~= nil"), "true");
    EXPECT_EQ(Eval(to, "t[t]"), "key");
    // The metatable stays behind.
    EXPECT_EQ(Eval(to, "t.missing"), "nil");
}

TEST_F(CopyTest, DeepNestingStopsWithAReportInsteadOfExhaustingTheStack)
{
    ASSERT_EQ(Run(from, "deep = {} local t = deep for i = 1, 5000 do t.next = {} t = t.next end"), "");
    // A chain 5000 tables deep pushes nothing and raises exactly one report.
    EXPECT_EQ(CopyGlobal("deep"), 0);
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_EQ(s_reports[0], "(tail call):-1:Table nested too deeply to be copied");
}

TEST_F(CopyTest, EngineTablesFunctionsAndUnsupportedValues)
{
    lua->PushUnit(from, 12);
    lua_setglobal(from, "u");
    const float xyz[3] = {1, 2, 3};
    lua->PushVector3(from, xyz);
    lua_setglobal(from, "v");
    lua->PushAttributeArray(from, nullptr, 3, 1);
    lua_setglobal(from, "children");
    lua_newuserdata(from, 8);
    lua_setglobal(from, "blob");
    ASSERT_EQ(Run(from, "local up = 5 function f(x) return up, x end g = print"), "");
    EXPECT_EQ(CopyGlobal("u"), 1);
    EXPECT_EQ(CopyGlobal("v"), 1);
    EXPECT_EQ(CopyGlobal("children"), 0);
    EXPECT_EQ(CopyGlobal("f"), 1);
    EXPECT_EQ(CopyGlobal("g"), 1);
    EXPECT_EQ(CopyGlobal("blob"), 0);
    EXPECT_EQ(lua->GetUnitIndex(to, (lua_getglobal(to, "u"), -1)), 12);
    lua_pop(to, 1);
    EXPECT_EQ(Eval(to, "v.y"), "2");
    // The upvalue `up` does not come along: f returns nil for it but still returns its argument.
    EXPECT_EQ(Eval(to, "select(2, f(7))"), "7");
    EXPECT_EQ(Eval(to, "f(7)"), "nil");
    EXPECT_EQ(Eval(to, "select('#', g('x'))"), "0");
    EXPECT_EQ(s_reports, std::vector<std::string>{"(tail call):-1:Unsupported type : userdata (.\\VLLua,1110)"});
}

TEST_F(CopyTest, TablesComeBackMergedIntoTheCallersTables)
{
    ASSERT_EQ(Run(from, "arg = {a = 1, keep = 'k', inner = {x = 1}} innerBefore = arg.inner"), "");
    lua_getglobal(from, "arg");
    lua->PushCopyFrame();
    lua->CopyValues(from, to, 1, true);
    ASSERT_EQ(lua->CurrentCopyFrame()->size(), 1u);
    // The frame's one entry pairs the argument's index in `from` with its copy's index in `to`,
    // both at the top here.
    EXPECT_EQ((*lua->CurrentCopyFrame())[0], std::make_pair(lua_gettop(from), lua_gettop(to)));
    // The callee changes its copy, which stays where the frame recorded it.
    lua_pushvalue(to, -1);
    lua_setglobal(to, "arg");
    ASSERT_EQ(Run(to, "arg.a = 2 arg.b = 3 arg.keep = nil arg.inner.x = 9"), "");
    // Merges the changed copy into the caller's table. Changed and added keys arrive, the cleared
    // `keep` survives, and `inner` arrives as a new table rather than the one the caller had.
    lua->CopyBackTables(to, from);
    lua->PopCopyFrame();
    lua_pop(from, 1);
    EXPECT_EQ(Eval(from, "arg.a .. arg.b .. arg.keep"), "23k");
    EXPECT_EQ(Eval(from, "arg.inner.x"), "9");
    EXPECT_EQ(Eval(from, "arg.inner == innerBefore"), "false");
}

} // namespace
