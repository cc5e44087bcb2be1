// Unit scripts: their events, calls between them, broadcasts, and the stop
// that waits for a halted debugger.
#include <gtest/gtest.h>
#include <cctype>
#include <string>
#include <vector>
#include "UnitScriptFixture.h"
#include "core/VLCore.h"
#include "core/VLProfiler.h"
#include "core/VLTimer.h"
#include "scripting/ScriptDebugger.h"
#include "vlx/ScriptCall.h"

namespace {

using vlxtest::UnitScriptFixture;

class UnitEventsTest : public UnitScriptFixture {};

const char* const kRecorder = R"(
VLLua.LoadLibrary('base')
seen = ''
function Note(text) seen = seen .. text .. ';' end
function OnInit() Note('init') end
function OnEnable() Note('enable') end
function OnUpdate(dt) Note('update ' .. dt .. ' ' .. self.Name) end
function OnDisable() Note('disable') end
)";

TEST_F(UnitEventsTest, EventsRunInTheUnitsOwnStateInOrder)
{
    vlx::VLUnit* unit = MakeUnit("Hero", kRecorder);
    ASSERT_NE(unit->ScriptState(), nullptr);
    lua_State* L = unit->ScriptState();
    EXPECT_EQ(Eval(L, "seen"), "init;");
    unit->Update(0.5f);
    EXPECT_EQ(Eval(L, "seen"), "init;update 0.5 Hero;");
    EXPECT_EQ(Eval(L, "self.Name"), "nil"); // outside the unit's calls

    unit->SetEnabled(false);
    EXPECT_EQ(unit->ScriptState(), nullptr); // closed with the deactivation
    unit->SetEnabled(true);
    ASSERT_NE(unit->ScriptState(), nullptr);
    EXPECT_EQ(Eval(unit->ScriptState(), "seen"), "init;enable;");
}

TEST_F(UnitEventsTest, CallsBetweenUnitsCopyTablesBackAndReportFailures)
{
    vlx::VLUnit* target = MakeUnit("Target", "function Grow(t, n) t.size = t.size + n; return t.size * 2, 'done' end");
    vlx::VLUnit* caller = MakeUnit("Caller", "VLLua.LoadLibrary('base')");
    vlx::VLUnit* plain = MakeUnit("Plain");
    vlx::VLUnit* sleeping = MakeUnit("Sleeping", "function Grow() end");
    sleeping->SetEnabled(false);
    lua_State* L = caller->ScriptState();
    ASSERT_NE(L, nullptr);
    for (vlx::VLUnit* unit : {target, plain, sleeping}) {
        lua->PushUnit(L, unit->GetIndex());
        lua_setglobal(L, unit->GetName()->c_str());
    }
    ASSERT_EQ(Run(L, "box = {size = 1}; a, b = Target.Grow(box, 4)"), "");
    EXPECT_EQ(Eval(L, "box.size"), "5");
    EXPECT_EQ(Eval(L, "a .. ' ' .. b"), "10 done");

    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"Target.Shrink()", "Unknown function in unit Target : Shrink"},
        {"Plain.Grow()", "Target unit has no script - Plain : Grow"},
        {"Sleeping.Grow()", "Target unit is disabled - Sleeping : Grow"},
    };
    for (const Case& c : cases) {
        s_reports.clear();
        EXPECT_EQ(Run(L, c.code), "") << c.code;
        ASSERT_EQ(s_reports.size(), 1u) << c.code;
        EXPECT_NE(s_reports[0].find(c.message), std::string::npos) << s_reports[0];
    }
    ASSERT_EQ(Run(L, "grow = Target.Grow"), "");
    target->Release();
    s_reports.clear();
    EXPECT_EQ(Run(L, "grow({size = 1}, 1)"), "");
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find("Unit no longer exists"), std::string::npos);
    lua_settop(L, 0);
}

TEST_F(UnitEventsTest, CallScriptPushesTheKnownArgumentsAndReadsTheLastResult)
{
    vlx::VLUnit* unit = MakeUnit("Answer", R"(
VLLua.LoadLibrary('base') VLLua.LoadLibrary('table')
function Types(...)
    local names = {}
    for i = 1, select('#', ...) do names[i] = type((select(i, ...))) end
    return table.concat(names, ',')
end
function Nothing() end
function Yes() return true end
function Half() return 2.5 end
function Table() return {} end
function Unit() return self end
function Two() return 'first', 'last' end
function Fail() error('broken') end
)");
    lua_State* L = unit->ScriptState();
    ASSERT_NE(L, nullptr);
    const int top = lua_gettop(L);

    vlx::SScriptArg args[5];
    args[0].type = vlx::SCRIPT_ARG_INTEGER;
    args[0].integer = 7;
    args[1].type = 9; // no known type: left out, not counted
    args[2].type = vlx::SCRIPT_ARG_UNIT;
    args[2].unitIndex = unit->GetIndex();
    args[3].type = vlx::SCRIPT_ARG_STRING;
    args[3].text = nullptr; // no text: nil
    args[4].type = vlx::SCRIPT_ARG_STRING;
    args[4].text = "";
    vlx::SScriptArg result;
    EXPECT_EQ(unit->CallScript("Types", 5, args, &result), 0);
    ASSERT_EQ(result.type, vlx::SCRIPT_ARG_STRING);
    EXPECT_STREQ(result.text, "number,table,nil,string");

    const struct {
        const char* function;
        int status;
        int type;
        const char* text;
    } cases[] = {
        {"Nothing", 0, vlx::SCRIPT_ARG_NONE, nullptr},
        {"Missing", 4, vlx::SCRIPT_ARG_NONE, nullptr},
        {"Fail", 0xE0001, vlx::SCRIPT_ARG_NONE, nullptr},
        {"Yes", 0, vlx::SCRIPT_ARG_BOOLEAN, nullptr},
        {"Half", 0, vlx::SCRIPT_ARG_FLOAT, nullptr},
        {"Table", 0, vlx::SCRIPT_ARG_STRING, ""},
        {"Unit", 0, vlx::SCRIPT_ARG_STRING, ""},
        {"Two", 0, vlx::SCRIPT_ARG_STRING, "last"},
    };
    for (const auto& c : cases) {
        result.type = 9;
        EXPECT_EQ(unit->CallScript(c.function, 0, nullptr, &result), c.status) << c.function;
        EXPECT_EQ(result.type, c.type) << c.function;
        if (c.text) {
            EXPECT_STREQ(result.text, c.text) << c.function;
        }
        EXPECT_EQ(lua_gettop(L), top) << c.function;
    }
    // More arguments than a Lua stack takes: refused before anything is pushed.
    std::vector<vlx::SScriptArg> many(9000, args[0]);
    result.type = 9;
    EXPECT_EQ(unit->CallScript("Types", 9000, many.data(), &result), 4);
    EXPECT_EQ(result.type, vlx::SCRIPT_ARG_NONE);
    EXPECT_EQ(lua_gettop(L), top);
    unit->CallScript("Yes", 0, nullptr, &result);
    EXPECT_TRUE(result.boolean);
    unit->CallScript("Half", 0, nullptr, &result);
    EXPECT_FLOAT_EQ(result.number, 2.5f);
}

// Numbers and booleans reach the function wherever it runs: in the class
// state for a unit of the class, in the unit's own state, or in the class
// state for a unit whose own script lacks it; with a result asked for or
// not, and both stacks as they were after the call.
TEST_F(UnitEventsTest, PlainArgumentsReachTheFunctionWhereverItRuns)
{
    const std::string echo = "(...)\n"
                             "  local parts = {}\n"
                             "  for i = 1, select('#', ...) do\n"
                             "    local v = select(i, ...) parts[i] = type(v) .. ' ' .. tostring(v)\n"
                             "  end\n"
                             "  seen = table.concat(parts, ',') .. ' ' .. self.Name\n"
                             "  return seen\n"
                             "end\n";
    const std::string libraries = "VLLua.LoadLibrary('base') VLLua.LoadLibrary('table')\n";
    WriteFile("echo.lua", libraries + "function Echo" + echo);
    const int echoing = DeclareClass("Echoing", 0x00EC0001ull, -1, true, "echo.lua");
    factory->CreateAllClassSharedStates();
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(echoing, &shared), 0);
    vlx::VLUnit* plain = MakeUnit("Plain", std::string(), echoing);
    vlx::VLUnit* own = MakeUnit("Own", libraries + "function Mine" + echo, echoing);
    ASSERT_TRUE(plain && own && own->ScriptState());
    vlx::SScriptArg args[3];
    args[0].type = vlx::SCRIPT_ARG_INTEGER;
    args[0].integer = 7;
    args[1].type = vlx::SCRIPT_ARG_FLOAT;
    args[1].number = 2.5f;
    args[2].type = vlx::SCRIPT_ARG_BOOLEAN;
    args[2].boolean = true;
    const struct {
        vlx::VLUnit* unit;
        const char* function;
        lua_State* runsIn;
        int status;
        const char* seen;
    } cases[] = {
        {plain, "Echo", shared, 0, "number 7,number 2.5,boolean true Plain"},
        {own, "Mine", own->ScriptState(), 0, "number 7,number 2.5,boolean true Own"},
        {own, "Echo", shared, 0, "number 7,number 2.5,boolean true Own"},
        {own, "Missing", shared, 4, "nil"},
        {plain, "Missing", shared, 4, "nil"},
    };
    const int sharedTop = lua_gettop(shared);
    const int ownTop = lua_gettop(own->ScriptState());
    for (const auto& c : cases) {
        for (const bool asked : {false, true}) {
            SCOPED_TRACE(std::string(c.function) + " of " + *c.unit->GetName() + (asked ? ", result asked" : ""));
            ASSERT_EQ(Run(c.runsIn, "seen = nil"), "");
            vlx::SScriptArg result;
            EXPECT_EQ(c.unit->CallScript(c.function, 3, args, asked ? &result : nullptr), c.status);
            EXPECT_EQ(Eval(c.runsIn, "seen"), c.seen);
            if (asked && c.status == 0) {
                ASSERT_EQ(result.type, vlx::SCRIPT_ARG_STRING);
                EXPECT_STREQ(result.text, c.seen);
            }
            EXPECT_EQ(lua_gettop(shared), sharedTop);
            EXPECT_EQ(lua_gettop(own->ScriptState()), ownTop);
        }
    }
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
}

// An event's plain values reach its function whether its state's stack is
// empty or holds values of a caller, as long as Lua grants the room asked
// for them; a call it refuses runs nothing, and the stack is left as it was
// found either way.
TEST_F(UnitEventsTest, AnEventTakesThePlainValuesItsStackHasRoomFor)
{
    vlx::VLUnit* unit = MakeUnit("Counter", "VLLua.LoadLibrary('base')\n"
                                            "function Count(...) n = select('#', ...) last = select(n, ...) end\n");
    ASSERT_TRUE(unit && unit->ScriptState());
    lua_State* L = unit->ScriptState();
    std::vector<vlx::SScriptArg> args(7990);
    for (std::size_t i = 0; i < args.size(); ++i) {
        args[i].type = vlx::SCRIPT_ARG_INTEGER;
        args[i].integer = static_cast<int>(i) + 1;
    }
    const struct {
        int below;
        int count;
        int status;
        const char* seen;
    } cases[] = {
        {0, 2, 0, "2"},       {0, 10, 0, "10"},       {0, 3000, 0, "3000"}, {0, 7990, 4, "none"},
        {19, 10, 0, "10"},    {19, 3000, 0, "3000"}, {7970, 2, 0, "2"},     {7990, 2, 4, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " values above " + std::to_string(c.below));
        ASSERT_EQ(Run(L, "n = 'none' last = nil"), "");
        ASSERT_TRUE(lua_checkstack(L, c.below));
        for (int i = 0; i < c.below; ++i) lua_pushnumber(L, -i);
        EXPECT_EQ(unit->CallScript("Count", c.count, args.data(), nullptr), c.status);
        EXPECT_EQ(Eval(L, "n"), c.seen);
        if (c.status == 0) {
            EXPECT_EQ(Eval(L, "last"), c.seen);
        }
        ASSERT_EQ(lua_gettop(L), c.below);
        if (c.below > 0) {
            EXPECT_EQ(lua_tonumber(L, -1), 1 - c.below);
        }
        lua_settop(L, 0);
    }
}

// An event whose function raises an error reports it once and leaves the
// stack of the state it ran in as it found it, asked for a result or not;
// the unit's next event runs.
TEST_F(UnitEventsTest, AnEventThatRaisesReportsItAndLeavesTheStackAsFound)
{
    WriteFile("fail.lua", "VLLua.LoadLibrary('base')\nn = 0\nfunction Fail(a) n = n + a error('broken ' .. n) end\n");
    const int failing = DeclareClass("Failing", 0x00EC0002ull, -1, true, "fail.lua");
    factory->CreateAllClassSharedStates();
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(failing, &shared), 0);
    vlx::VLUnit* plain = MakeUnit("Plain", std::string(), failing);
    vlx::VLUnit* own = MakeUnit("Own", "VLLua.LoadLibrary('base')\nm = 0\nfunction Fail(a) m = m + a error('own ' .. m) end\n", failing);
    ASSERT_TRUE(plain && own && own->ScriptState());
    vlx::SScriptArg one;
    one.type = vlx::SCRIPT_ARG_INTEGER;
    one.integer = 1;
    const struct {
        vlx::VLUnit* unit;
        lua_State* runsIn;
        const char* counter;
        const char* report;
    } cases[] = {
        {plain, shared, "n", "broken"},
        {own, own->ScriptState(), "m", "own"},
    };
    for (const auto& c : cases) {
        const int top = lua_gettop(c.runsIn);
        int calls = 0;
        for (const bool asked : {false, true}) {
            SCOPED_TRACE(*c.unit->GetName() + (asked ? ", result asked" : ""));
            s_reports.clear();
            vlx::SScriptArg result;
            EXPECT_EQ(c.unit->CallScript("Fail", 1, &one, asked ? &result : nullptr), 0xE0001);
            EXPECT_EQ(Eval(c.runsIn, c.counter), std::to_string(++calls));
            ASSERT_EQ(s_reports.size(), 1u);
            EXPECT_NE(s_reports[0].find(std::string(c.report) + " " + std::to_string(calls)), std::string::npos)
                << s_reports[0];
            EXPECT_EQ(lua_gettop(c.runsIn), top);
        }
    }
}

// While profiling, an update leaves the unit's sample and the call's; a unit
// without a script state leaves none. Profiling off, the update leaves none.
TEST_F(UnitEventsTest, WhileProfilingAnUpdateLeavesItsSamples)
{
    vlx::VLTimer timer;
    timer.Init(0);
    vlx::VLProfiler profiler;
    vlx::VLUnit* scripted = MakeUnit("Scripted", "n = 0\nfunction OnUpdate() n = n + 1 end\n");
    vlx::VLUnit* plain = MakeUnit("Plain");
    ASSERT_TRUE(scripted && plain && scripted->ScriptState());
    core_->OnKeyPressed(0x50);
    ASSERT_TRUE(core_->IsProfiling());
    scripted->Update(0.1f);
    plain->Update(0.1f);
    EXPECT_EQ(Eval(scripted->ScriptState(), "n"), "1");
    ASSERT_EQ(profiler.Samples().size(), 1u);
    EXPECT_EQ(profiler.Samples()[0].category, vlx::VLProfiler::kUnitScriptUpdate);
    EXPECT_EQ(profiler.Samples()[0].id, scripted->GetIndex());
    ASSERT_EQ(profiler.NamedSamples().size(), 1u);
    EXPECT_EQ(profiler.NamedSamples()[0].category, vlx::VLProfiler::kScriptCall);
    EXPECT_EQ(profiler.NamedSamples()[0].functionName, "OnUpdate");
    core_->OnKeyPressed(0x50);
    scripted->Update(0.1f);
    EXPECT_EQ(Eval(scripted->ScriptState(), "n"), "2");
    EXPECT_EQ(profiler.Samples().size(), 1u);
    EXPECT_EQ(profiler.NamedSamples().size(), 1u);
}

TEST_F(UnitEventsTest, ABroadcastCallsEveryActiveScriptedUnitOfExactlyTheClass)
{
    const int enemy = DeclareClass("Enemy", 0x00112233445566ull);
    const int boss = DeclareClass("Boss", 0x00112233445577ull, enemy);
    const std::string code = "hits = 0; function Hit(n) hits = hits + n end";
    vlx::VLUnit* units[] = {MakeUnit("E1", code, enemy), MakeUnit("E2", code, enemy), MakeUnit("E3", code, enemy),
                            MakeUnit("B1", code, boss), MakeUnit("E4", code, enemy)};
    units[4]->SetEnabled(false);
    lua_State* L = NewScript();
    lua_pushnumber(L, 3);
    vlx::ScriptCall call(L, nullptr, "Hit", false);
    call.classIndex = enemy;
    call.flags = vlx::SCRIPT_CALL_BROADCAST;
    call.argumentCount = 1;
    EXPECT_EQ(lua->CallUnitFunction(&call), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Eval(units[i]->ScriptState(), "hits"), "3");
    EXPECT_EQ(Eval(units[3]->ScriptState(), "hits"), "0");
}

// A broadcast calls the units of the class that were there when it began,
// each once, whatever its calls close or create: a handler that closes its
// own unit does not end the walk, and units it creates wait for the next
// broadcast (a handler that spawns a unit of its class would otherwise feed
// the broadcast for ever; the script stops at 200 characters).
TEST_F(UnitEventsTest, ABroadcastCallsTheUnitsThereWhenItBeganEachOnce)
{
    WriteFile("swarm.lua", "VLLua.LoadLibrary('VLUnitFactory')\n"
                           "calls = ''\n"
                           "function Hit()\n"
                           "  calls = calls .. self.Name .. ';'\n"
                           "  if #calls < 200 then VLUnitFactory.CreateUnit('Swarm').Name = 'New' end\n"
                           "  if self.Name == 'A' then VLUnitFactory.CloseUnit(self) end\n"
                           "end\n");
    const int swarm = DeclareClass("Swarm", 0x00AD0002ull, -1, true, "swarm.lua");
    factory->CreateAllClassSharedStates();
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(swarm, &shared), 0);
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('VLUnitFactory') F = VLUnitFactory "
                     "F.CreateUnit('Swarm').Name = 'A' F.CreateUnit('Swarm').Name = 'B' "
                     "F.CreateUnit('Swarm').Name = 'C'"),
              "");
    vlx::ScriptCall call(L, nullptr, "Hit", false);
    call.classIndex = swarm;
    call.flags = vlx::SCRIPT_CALL_BROADCAST;
    EXPECT_EQ(lua->CallUnitFunction(&call), 0);
    EXPECT_EQ(Eval(shared, "calls"), "A;B;C;");
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
}

// A unit's function hands its arguments on to its class's function of the
// same name; a call without a unit reaches its class once and goes no further.
TEST_F(UnitEventsTest, CallClassFunctionRunsTheClassesFunctionOfTheSameName)
{
    WriteFile("adder.lua", "calls = 0\n"
                           "function Add(a, b) calls = calls + 1 return a + b, self.Name end\n"
                           "function Again() calls = calls + 1 VLLua.CallClassFunction() end\n");
    const int adder = DeclareClass("Adder", 0x00AD0001ull, -1, true, "adder.lua");
    factory->CreateAllClassSharedStates();
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(adder, &shared), 0);
    vlx::VLUnit* unit = MakeUnit("Own", "function Add(a, b) return VLLua.CallClassFunction(a, b) end", adder);
    lua_State* L = unit->ScriptState();
    ASSERT_NE(L, shared);
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    vlx::ScriptCall call(L, unit, "Add", false);
    call.argumentCount = 2;
    int results = 0;
    call.resultCount = &results;
    EXPECT_EQ(lua->CallUnitFunction(&call), 0);
    ASSERT_EQ(results, 2);
    EXPECT_EQ(lua_tonumber(L, -2), 3);
    EXPECT_STREQ(lua_tostring(L, -1), "Own");
    lua_settop(L, 0);
    EXPECT_EQ(Eval(shared, "calls"), "1");

    vlx::ScriptCall classCall(shared, nullptr, "Again", true);
    classCall.classIndex = adder;
    EXPECT_EQ(lua->CallUnitFunction(&classCall), 0);
    EXPECT_EQ(Eval(shared, "calls"), "3");
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
}

// What cannot cross into the caller's state is left out of the results,
// and the caller gets only the results that arrived.
TEST_F(UnitEventsTest, ResultsThatCannotCrossStatesAreLeftOut)
{
    MakeUnit("Maker", "VLLua.LoadLibrary('base') function Pair() return coroutine.create(function() end), 5 end");
    vlx::VLUnit* caller = MakeUnit("Asker", "VLLua.LoadLibrary('base')");
    lua_State* L = caller->ScriptState();
    ASSERT_EQ(Run(L, "a, b = VLLua.LoadLibrary('VLUnitFactory') or VLUnitFactory.GetUnit('Maker').Pair()"), "");
    EXPECT_EQ(Eval(L, "a"), "5");
    EXPECT_EQ(Eval(L, "b"), "nil");
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find("Unsupported type : thread"), std::string::npos) << s_reports[0];
}

// Calls between scripts carry no more values than a Lua stack has room for:
// too many arguments refuse the call; results make room as they arrive.
TEST_F(UnitEventsTest, CallsBetweenScriptsStayInsideTheStacksRoom)
{
    vlx::VLUnit* many = MakeUnit("Many", "VLLua.LoadLibrary('base') called = false\n"
                                         "function Take(...) called = true end\n"
                                         "function Give() local t = {} for i = 1, 7990 do t[i] = i end "
                                         "return unpack(t) end\n");
    vlx::VLUnit* caller = MakeUnit("Asker", "VLLua.LoadLibrary('base') VLLua.LoadLibrary('VLUnitFactory')\n"
                                            "many = VLUnitFactory.GetUnit('Many')\n");
    lua_State* L = caller->ScriptState();
    ASSERT_EQ(Run(L, "local t = {} for i = 1, 7990 do t[i] = i end many.Take(unpack(t))"), "");
    EXPECT_EQ(Eval(many->ScriptState(), "called"), "false");
    EXPECT_TRUE(s_reports.empty()) << s_reports[0]; // the function is there: nothing to report
    ASSERT_EQ(Run(L, "n = select('#', many.Give())"), "");
    EXPECT_EQ(Eval(L, "n"), "7990");
}

// A table reaching more levels than a copy takes crosses no state whole or
// cut: an argument refuses the call, a table the callee deepened past them
// stays behind, and the caller's own tables are kept rather than cut.
TEST_F(UnitEventsTest, TablesNestedTooDeeplyCrossNoStateEitherWay)
{
    vlx::VLUnit* callee = MakeUnit("Deep", "function Keep(t) called = called + 1 end\n"
                                           "function Deepen(t) called = called + 1 local e = t "
                                           "while e.next do e = e.next end "
                                           "for i = 1, 100 do e.next = {} e = e.next end t.seen = true end\n");
    vlx::VLUnit* caller =
        MakeUnit("Caller", "VLLua.LoadLibrary('VLUnitFactory') deep = VLUnitFactory.GetUnit('Deep')\n"
                           "function Chain(n) local t = {} local e = t for i = 2, n do e.next = {} e = e.next end "
                           "return t end\n"
                           "function Levels(t) local n = 0 while t do n = n + 1 t = t.next end return n end\n");
    lua_State* L = caller->ScriptState();
    ASSERT_NE(L, nullptr);
    struct Case {
        const char* name;
        const char* function;
        int levels;
        const char* called;
        const char* levelsAfter;
        const char* keptWhole; // the caller's table and its inner tables are its own still
    } cases[] = {
        {"200 levels cross", "Keep", 200, "1", "200", "false"},
        {"201 levels refuse the call", "Keep", 201, "0", "201", "true"},
        {"301 levels refuse the call", "Keep", 301, "0", "301", "true"},
        {"deepened to 250 levels: not copied back", "Deepen", 150, "1", "150", "true"},
        {"deepened to 200 levels: copied back", "Deepen", 100, "1", "200", "false"},
    };
    for (const Case& c : cases) {
        s_reports.clear();
        ASSERT_EQ(Run(callee->ScriptState(), "called = 0"), "");
        ASSERT_EQ(Run(L, "t = Chain(" + std::to_string(c.levels) + ") inner = t.next deep." + c.function + "(t)"),
                  "")
            << c.name;
        EXPECT_EQ(Eval(callee->ScriptState(), "called"), c.called) << c.name;
        EXPECT_EQ(Eval(L, "Levels(t)"), c.levelsAfter) << c.name;
        EXPECT_EQ(Eval(L, "t.next == inner and t.seen == nil"), c.keptWhole) << c.name;
        const bool refused = std::string(c.keptWhole) == "true";
        ASSERT_EQ(s_reports.size(), refused ? 1u : 0u) << c.name;
        if (refused) {
            EXPECT_NE(s_reports[0].find("Table nested too deeply to be copied"), std::string::npos) << c.name;
        }
    }
}

TEST_F(UnitEventsTest, AUnitOfASharedClassRunsItsEventsInTheClassState)
{
    WriteFile("enemy.lua", "count = 0; function OnUpdate(dt) count = count + 1; last = self.Name end");
    const int enemy = DeclareClass("Enemy", 0x00112233445566ull, -1, true, "enemy.lua");
    factory->CreateAllClassSharedStates();
    vlx::VLUnit* a = MakeUnit("A", std::string(), enemy);
    vlx::VLUnit* b = MakeUnit("B", std::string(), enemy);
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(enemy, &shared), 0);
    a->Update(0.1f);
    b->Update(0.1f);
    EXPECT_EQ(Eval(shared, "count"), "2");
    EXPECT_EQ(Eval(shared, "last"), "B");
}

// A project unit that closes on disable, whose script switches it off as the
// load starts it: it closes with its new script state, and the load goes on
// to start the units after it.
TEST_F(UnitEventsTest, AProjectUnitItsScriptSwitchesOffAsTheLoadStartsItCloses)
{
    vlx::VLUnit* quitter = MakeUnit("Quitter", "-- written again before the load");
    quitter->SetFlags(quitter->GetFlags() | vlx::UNIT_CLOSE_ON_DISABLE);
    MakeUnit("Stayer", kRecorder);
    vlx::VLSerialize* serialize = vlx::VLSerialize::Instance();
    ASSERT_EQ(serialize->BeginSave(EngineDir() + "quitter.xvlx", 0, true), 0);
    ASSERT_EQ(factory->SaveUnits(0), 0);
    ASSERT_EQ(serialize->Close(), 0);
    factory->Release(2);
    factory->Init(2);
    WriteFile("Quitter.lua", "self.Enabled = false");
    ASSERT_EQ(serialize->Open(EngineDir() + "quitter.xvlx", 0), 0);
    EXPECT_EQ(factory->LoadUnits(false, 0), 0);
    serialize->Close();
    vlx::IVLUnit* found = nullptr;
    EXPECT_NE(factory->FindUnit("Quitter", nullptr, &found), 0);
    ASSERT_EQ(factory->FindUnit("Stayer", nullptr, &found), 0);
    EXPECT_EQ(Eval(dynamic_cast<vlx::VLUnit*>(found)->ScriptState(), "seen"), "init;enable;");
    EXPECT_EQ(lua->GetLoadedScripts().size(), 1u);
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
}

vlx::VLCore* g_core = nullptr;
int g_activationInPause = -1;

void StopFromPump()
{
    g_core->SetActivation(0);
    g_activationInPause = g_core->GetActivation();
}

void StepOverFromPump() { vlx::ScriptDebugger::Instance()->SetRunMode(vlx::ScriptDebugger::STEP_OVER); }

// An event looks its function up at every call: a function the script
// redefined is the one called, and once the project's scripts all closed and
// their shared state went with them, a new script's events find theirs.
TEST_F(UnitEventsTest, EventsCallTheFunctionTheScriptHoldsNow)
{
    const char* const counter =
        "n = 0\nfunction OnUpdate() n = n + 1 if n == 2 then OnUpdate = function() n = n + 100 end end end\n";
    vlx::VLUnit* first = MakeUnit("First", counter);
    for (int i = 0; i < 3; ++i) first->Update(0.1f);
    EXPECT_EQ(Eval(first->ScriptState(), "n"), "102");
    first->SetEnabled(false);
    lua->Release(2);
    lua->Init(2);
    vlx::VLUnit* second = MakeUnit("Second", counter);
    second->Update(0.1f);
    EXPECT_EQ(Eval(second->ScriptState(), "n"), "1");
}

// An event's function is what a lookup of the script's globals gives: the
// value they hold under its name, whatever it is, or else their metatable's.
TEST_F(UnitEventsTest, AnEventsFunctionIsWhatTheGlobalsLookUpGives)
{
    const char* const meta =
        "setmetatable(_G, {__index = function(_, k) if k == 'OnUpdate' then return function() seen = 'meta' end end end})\n";
    struct Case {
        const char* held;
        const char* seen;
    } cases[] = {
        {"", "meta"},
        {"function OnUpdate() seen = 'own' end\n", "own"},
        {"OnUpdate = 5\n", "nil"},
    };
    int made = 0;
    for (const Case& c : cases) {
        const std::string name = "Unit" + std::to_string(made++);
        vlx::VLUnit* unit = MakeUnit(name, "VLLua.LoadLibrary('base')\n" + std::string(c.held) + meta);
        ASSERT_NE(unit->ScriptState(), nullptr) << c.held;
        unit->Update(0.1f);
        EXPECT_EQ(Eval(unit->ScriptState(), "rawget(_G, 'seen')"), c.seen) << c.held;
        unit->Release();
    }
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
}

// The name a class function call falls back on is that of the last call made,
// event or not.
TEST_F(UnitEventsTest, TheLastCalledNameFollowsEveryCall)
{
    vlx::VLUnit* unit = MakeUnit("Unit", "function OnUpdate() end function Hit() end");
    lua_State* L = unit->ScriptState();
    const char* const names[] = {"OnUpdate", "Hit", "OnUpdate", "OnUpdate", "Hit"};
    for (const char* name : names) {
        if (std::string(name) == "OnUpdate") {
            unit->Update(0.1f);
        } else {
            const std::string dynamic = name;
            vlx::ScriptCall call(L, unit, dynamic.c_str(), false);
            EXPECT_EQ(lua->CallUnitFunction(&call), 0);
        }
        EXPECT_EQ(lua->GetLastCalledFunction(), name);
    }
}

TEST_F(UnitEventsTest, AStopWaitsWhileTheDebuggerHoldsAScript)
{
    core_->SetEditorMode(true);
    core_->SetActivation(1);
    g_core = core_;
    g_activationInPause = -1;
    vlx::ScriptDebugger* debugger = vlx::ScriptDebugger::Instance();
    debugger->SetPumpHook(StopFromPump);
    std::string source = EngineDir() + "test.lua";
    for (char& c : source) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    debugger->AddBreakpoint(source, 1);
    lua_State* L = NewScript();
    EXPECT_EQ(Run(L, "x = 1\ny = 2\n"), "");
    debugger->SetPumpHook(nullptr);
    EXPECT_EQ(g_activationInPause, 1); // the stop waited
    EXPECT_EQ(debugger->GetRunMode(), vlx::ScriptDebugger::RUN);
    EXPECT_EQ(core_->GetActivation(), 1);
    bool keepRunning = false;
    core_->Update(&keepRunning);
    EXPECT_EQ(core_->GetActivation(), 0);
}

// A step over from a script's last line waits for a line that may never run:
// a stop gives it up instead of waiting for it frame after frame.
TEST_F(UnitEventsTest, AStopGivesUpAStepThatNoLineEnded)
{
    core_->SetEditorMode(true);
    core_->SetActivation(1);
    vlx::ScriptDebugger* debugger = vlx::ScriptDebugger::Instance();
    debugger->SetPumpHook(StepOverFromPump);
    std::string source = EngineDir() + "test.lua";
    for (char& c : source) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    debugger->AddBreakpoint(source, 1);
    EXPECT_EQ(Run(NewScript(), "x = 1\ny = 2\n"), "");
    debugger->SetPumpHook(nullptr);
    EXPECT_EQ(debugger->GetRunMode(), vlx::ScriptDebugger::STEP_OVER);
    core_->SetActivation(0);
    bool keepRunning = false;
    for (int frame = 0; frame < 3 && core_->GetActivation() != 0; ++frame) core_->Update(&keepRunning);
    EXPECT_EQ(core_->GetActivation(), 0);
    EXPECT_EQ(debugger->GetRunMode(), vlx::ScriptDebugger::RUN);
}

} // namespace
