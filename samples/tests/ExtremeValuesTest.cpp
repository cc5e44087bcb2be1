// Every unit class the engine and its modules register, at the extremes a
// script can write: each numeric attribute, element by element, and every
// class method that takes arguments, set to NaN, the infinities, +-1e38, the
// ends of the int range, 0 and -1; then frames update, draw and pick, and the
// unit is copied and the project saved. The classes come from the unit
// factory of a started engine, so a new class is covered without a word here;
// each class runs as a test of its own, in a process of its own (one crash
// hides no other class). A method's table arguments are reached too: each
// argument as an array of the value, and each field a method's usage names
// in braces, alone and all together. A test passes when every frame returned,
// no sanitizer stopped the program, and a unit placed at NaN was picked
// nowhere. Then the results at the extremes: an animation still ends, and a
// timer times out, or never does, as its Time says.
//
// The last test runs the real program on the sample with a script that sets
// every unit's numbers to these values, and ends it with SIGTERM.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/StartupApplication.h"
#include "core/VLCore.h"
#include "platform/os/OsMessage.h"
#include "scripting/VLLua.h"
#include "support/ChildProcessText.h"
#include "support/ProcessStop.h"
#include "support/SampleStaging.h"
#include "support/ScriptArgs.h"
#include "support/TempDir.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/SScriptArg.h"

extern char** environ;

namespace {

using vlxtest::IntegerArg;
using vlxtest::TextArg;

namespace fs = std::filesystem;

// The values each number is set to, as the driver script's table holds them.
const char* const kValues[] = {"0/0", "1/0", "-1/0", "1e38", "-1e38", "2147483647", "-2147483648", "0", "-1"};
constexpr int kValueCount = static_cast<int>(sizeof kValues / sizeof kValues[0]);
// The script's indexes of 0 and of -1, an opaque white as a colour.
constexpr int kZero = kValueCount - 1;
constexpr int kOpaqueWhite = kValueCount;

struct Method {
    std::string name;
    int arguments = 0;
    int record = 0;                  // the argument (from 1) whose fields the usage names; 0 for none
    std::vector<std::string> fields; // "{loop, speed}" gives loop and speed
};

// One registered class: what a script can write a number to, and its methods.
struct ClassTable {
    std::string name;
    std::vector<std::string> elements; // Position_X, Dimension_Width, Period...
    std::vector<std::string> colours;  // those of the elements that are colours
    std::vector<std::string> places;   // those of the elements that place the unit in floating point
    std::vector<Method> methods;       // its own and its ancestors'
};

// A test's name shows the class; its parameter the same.
void PrintTo(const ClassTable& table, std::ostream* out) { *out << table.name; }

// The number of arguments a method's usage text lists: "(x, y) -> ..." is 2,
// "([left [, right]])" is 2, "(animation [, {loop, speed}])" is 2.
int ArgumentCount(const char* usage)
{
    if (!usage || usage[0] != '(') return 0;
    std::string names;
    int depth = 0;
    int braces = 0;
    for (const char* c = usage; *c; ++c) {
        if (*c == '(' && ++depth == 1) continue;
        if (*c == ')' && --depth == 0) break;
        if (*c == '{' && braces++ == 0) names += 't';
        if (*c == '}') --braces;
        if (braces == 0 && *c != '[' && *c != ']' && *c != '}' && *c != ' ') names += *c;
    }
    int count = 0;
    std::stringstream in(names);
    for (std::string name; std::getline(in, name, ',');) count += name.empty() ? 0 : 1;
    return count;
}

// The fields of the first argument a usage text writes in braces, and its
// place: "(animation [, {loop, speed}])" gives 2 and loop, speed.
int RecordFields(const char* usage, std::vector<std::string>* fields)
{
    fields->clear();
    if (!usage || usage[0] != '(') return 0;
    int depth = 0;
    int argument = 1;
    for (const char* c = usage; *c; ++c) {
        if (*c == '(' && ++depth == 1) continue;
        if (*c == ')' && --depth == 0) break;
        if (*c == ',') ++argument;
        if (*c != '{') continue;
        const char* end = std::strchr(c, '}');
        if (!end) return 0;
        std::stringstream in(std::string(c + 1, end));
        for (std::string field; std::getline(in, field, ',');) {
            field.erase(std::remove(field.begin(), field.end(), ' '), field.end());
            if (!field.empty()) fields->push_back(field);
        }
        return argument;
    }
    return 0;
}

bool IsNumeric(vlx::AttributeType type)
{
    switch (type) {
    case vlx::ATTRIBUTE_U32:
    case vlx::ATTRIBUTE_F32:
    case vlx::ATTRIBUTE_S32:
    case vlx::ATTRIBUTE_COLOR:
    case vlx::ATTRIBUTE_ENUM:
    case vlx::ATTRIBUTE_F32_ROTATION: return true;
    default: return false;
    }
}

// "Position~X~Y~Z" gives Position_X, Position_Y, Position_Z; "Period" itself.
std::vector<std::string> ElementNames(const vlx::SAttributeEntry& a)
{
    std::string name = a.name.substr(0, a.name.find('@'));
    std::vector<std::string> parts;
    std::stringstream in(name);
    for (std::string part; std::getline(in, part, '~');) parts.push_back(part);
    if (a.type == vlx::ATTRIBUTE_ENUM || parts.size() < 2 || a.count < 2) return {parts.front()};
    std::vector<std::string> out;
    for (std::size_t i = 1; i < parts.size() && i <= a.count; ++i) out.push_back(parts.front() + "_" + parts[i]);
    return out;
}

std::vector<ClassTable> ReadRegistry()
{
    std::vector<ClassTable> out;
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    vlx::VLLua* lua = vlx::VLLua::Instance();
    for (int c = 0; c < factory->GetClassCount(); ++c) {
        vlx::SUnitClassEntry* cls = factory->GetClass(c);
        if (!cls) continue;
        ClassTable table;
        table.name = cls->name;
        for (const vlx::SAttributeEntry& a : cls->attributes) {
            if (!a.scriptVisible || a.readOnly || a.getter || !IsNumeric(a.type)) continue;
            for (const std::string& element : ElementNames(a)) {
                table.elements.push_back(element);
                if (a.type == vlx::ATTRIBUTE_COLOR) table.colours.push_back(element);
                if (a.type == vlx::ATTRIBUTE_F32 && element.rfind("Position", 0) == 0) table.places.push_back(element);
            }
        }
        for (int k = c; k >= 0; k = factory->GetClass(k)->parentIndex) {
            for (const auto& m : lua->GetClassMethods(k)) {
                if (m.name == "IsNull") continue;
                Method method{m.name, ArgumentCount(m.usage), 0, {}};
                method.record = RecordFields(m.usage, &method.fields);
                table.methods.push_back(method);
            }
        }
        out.push_back(table);
    }
    return out;
}

// The sample project as run-demo.sh stages it, with a driver script in place
// of the Pulse unit's.
void StageSample(const vlxtest::TempDir& dir, const std::string& driver)
{
    vlxtest::StageSampleProject(dir.Path(), "project");
    dir.Write("script/pulse.lua", driver);
}

void PrepareEnvironment(const vlxtest::TempDir& dir)
{
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("VELMORA_NO_DIALOGS", "1", 1);
}

std::string ValuesTable()
{
    std::string out = "local values = {";
    for (int v = 0; v < kValueCount; ++v) out += std::string(v ? ", " : "") + kValues[v];
    return out + "}\n";
}

// The classes, read once from a started engine in a child process (so that
// this process starts clean for the test it runs), one line each:
// name, then its elements, then its methods as name:arguments.
std::vector<ClassTable> RegisteredClasses()
{
    const std::string text = vlxtest::ChildProcessText([] {
        std::string lines;
        vlxtest::TempDir dir;
        PrepareEnvironment(dir);
        StageSample(dir, "");
        vlxtest::ScopedCurrentDirectory cwd(dir.Path());
        if (vlx::InitApplication()) {
            for (const ClassTable& table : ReadRegistry()) {
                lines += table.name;
                for (const std::string& e : table.elements) lines += " " + e;
                for (const std::string& e : table.colours) lines += " #" + e;
                for (const std::string& e : table.places) lines += " @" + e;
                lines += " |";
                for (const Method& m : table.methods) {
                    lines += " " + m.name + ":" + std::to_string(m.arguments) + ":" + std::to_string(m.record);
                    for (const std::string& f : m.fields) lines += ":" + f;
                }
                lines += "\n";
            }
        }
        vlx::ShutdownApplication();
        return lines;
    });
    std::vector<ClassTable> out;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::stringstream words(line);
        ClassTable table;
        words >> table.name;
        bool methods = false;
        for (std::string word; words >> word;) {
            if (word == "|") {
                methods = true;
            } else if (word[0] == '#') {
                table.colours.push_back(word.substr(1));
            } else if (word[0] == '@') {
                table.places.push_back(word.substr(1));
            } else if (!methods) {
                table.elements.push_back(word);
            } else {
                std::vector<std::string> parts;
                std::stringstream in(word);
                for (std::string part; std::getline(in, part, ':');) parts.push_back(part);
                Method method{parts[0], std::atoi(parts[1].c_str()), std::atoi(parts[2].c_str()), {}};
                method.fields.assign(parts.begin() + 3, parts.end());
                table.methods.push_back(method);
            }
        }
        out.push_back(table);
    }
    return out;
}

const std::vector<ClassTable>& Classes()
{
    static const std::vector<ClassTable> classes = RegisteredClasses();
    return classes;
}

// The driver: runs in the Pulse unit's script, on one unit of the class
// under test (a unit of the sample where it has one, with its images and
// meshes; a new unit of the sample's file otherwise).
std::string DriverScript()
{
    return "VLLua.LoadLibrary('base')\n"
           "VLLua.LoadLibrary('VLUnitFactory')\n"
           "VLLua.LoadLibrary('VLScene')\n" +
           ValuesTable() +
           "local target\n"
           "local saved = {}\n"
           "function Target(class)\n"
           "  local u, cursor = VLUnitFactory.GetFirstUnit(class)\n"
           "  while not u.IsNull() and u.Index == self.Index do u = VLUnitFactory.GetNextUnit(cursor) end\n"
           "  if u.IsNull() then u = VLUnitFactory.CreatePermanentUnit(class, 0) end\n"
           // A unit is drawn and picked only when it is shown.
           "  u.Flags_Visible = true\n"
           "  target = u\n"
           "  return not u.IsNull()\n"
           "end\n"
           "function Set(name, v) target[name] = values[v] end\n"
           "function Plain(name) target[name] = 1 end\n"
           "function Keep(name) saved[name] = target[name] end\n"
           // A colour reads as a table, which does not write back: it is left as set.
           "function Restore(name)\n"
           "  if type(saved[name]) == 'number' then target[name] = saved[name] end\n"
           "end\n"
           "function Call(name, count, v)\n"
           "  local args = {}\n"
           "  for i = 1, count do args[i] = values[v] end\n"
           "  target[name](unpack(args, 1, count))\n"
           "end\n"
           // Every argument an array of the value.
           "function CallArrays(name, count, v)\n"
           "  local args = {}\n"
           "  for i = 1, count do args[i] = {values[v], values[v], values[v]} end\n"
           "  target[name](unpack(args, 1, count))\n"
           "end\n"
           // The fields named by Field since the last call at the value, in
           // the record argument `at`, the other arguments 0; on every unit of
           // the class, so that one the method can work on is among them (a
           // mesh with an animation).
           "local fields = {}\n"
           "function Field(name) fields[#fields + 1] = name end\n"
           "function CallRecord(class, name, count, at, v)\n"
           "  local args = {}\n"
           "  for i = 1, count do args[i] = 0 end\n"
           "  local record = {}\n"
           "  for _, f in ipairs(fields) do record[f] = values[v] end\n"
           "  args[at] = record\n"
           "  fields = {}\n"
           "  local u, cursor = VLUnitFactory.GetFirstUnit(class)\n"
           "  while not u.IsNull() do\n"
           "    if u.Index ~= self.Index then u[name](unpack(args, 1, count)) end\n"
           "    u = VLUnitFactory.GetNextUnit(cursor)\n"
           "  end\n"
           "end\n"
           // A fresh copy of the sample's animated mesh plays its animation
           // once, at speed 1, its end told here.
           "local ended = 0\n"
           "seenEnds = ''\n"
           "function OnEndAnimation(channel, reason) seenEnds = seenEnds .. channel .. ',' .. reason .. ';' if reason == 0 then ended = ended + 1 end end\n"
           "function Seen() return seenEnds .. ' anim ' .. target.GetAnimation() end\n"
           "function StartAnimation()\n"
           "  if target and not target.IsNull() and target.Name == 'Bent' then VLUnitFactory.CloseUnit(target) end\n"
           "  local source = VLUnitFactory.GetUnit('Bender')\n"
           "  if source.IsNull() then return false end\n"
           "  target = VLUnitFactory.CopyUnit(source)\n"
           "  if target.IsNull() then return false end\n"
           "  target.Name = 'Bent'\n"
           "  ended = 0\n"
           "  target.AutoAnimation = false\n"
           "  target.AnimationSpeed = 1\n"
           "  target.SetAnimation(0, {loop = 1, receiver = self})\n"
           "  return true\n"
           "end\n"
           "function Ended() return ended > 0 end\n"
           // A looping timer at the value, counting its own time-outs.
           "local timer\n"
           "function MakeTimer(v)\n"
           "  timer = VLUnitFactory.CreateUnit('Timer')\n"
           "  timer.Loop = true\n"
           "  timer.Time = values[v]\n"
           "  timer.Script = 'script\\\\counter.lua'\n"
           "end\n"
           "function TimeOuts() return timer.Count() end\n"
           // Whether the target is picked anywhere on a grid over the screen.
           "function PickedAnywhere()\n"
           "  for x = 0, 800, 25 do\n"
           "    for y = 0, 600, 25 do\n"
           "      if target.IsPointInside(x, y) then return true end\n"
           "    end\n"
           "  end\n"
           "  return false\n"
           "end\n"
           "function Pick()\n"
           "  if not target then return end\n"
           "  for _, p in ipairs({{0, 0}, {400, 300}, {799, 599}}) do\n"
           "    target.IsPointInside(p[1], p[2])\n"
           "    VLScene.Convert2DTo3D(p[1], p[2])\n"
           "  end\n"
           "end\n"
           "function Copy()\n"
           "  target.UpdateInitialState()\n"
           "  local copy = VLUnitFactory.CopyUnit(target)\n"
           "  if not copy.IsNull() then VLUnitFactory.CloseUnit(copy) end\n"
           "end\n";
}

class ExtremeValuesTest : public ::testing::TestWithParam<ClassTable> {
protected:
    void SetUp() override
    {
        PrepareEnvironment(dir_);
        StageSample(dir_, DriverScript());
        cwd_ = std::make_unique<vlxtest::ScopedCurrentDirectory>(dir_.Path());
        started_ = vlx::InitApplication();
        ASSERT_TRUE(started_) << vlx::GetStartupErrorCode();
        core_ = vlx::VLCore::Instance();
        vlx::IVLUnit* pulse = nullptr;
        vlx::VLUnitFactory::Instance()->FindUnit("Pulse", nullptr, &pulse);
        driver_ = vlx::VLUnit::Of(pulse);
        ASSERT_NE(driver_, nullptr);
        ASSERT_NE(driver_->ScriptState(), nullptr);
    }

    void TearDown() override
    {
        if (started_) vlx::ShutdownApplication();
    }

    // A frame updates, draws and picks: it returned when this returns.
    void Frame()
    {
        vlos::OsMessage msg;
        while (vlos::PeekMessage(&msg)) {
            vlos::TranslateMessage(msg);
            vlos::DispatchMessage(msg);
        }
        bool keepRunning = true;
        core_->Update(&keepRunning);
        core_->Render();
        Drive("Pick", {});
        ++frames_;
    }

    void Drive(const char* function, const std::vector<vlx::SScriptArg>& args, vlx::SScriptArg* result = nullptr)
    {
        driver_->CallScript(function, static_cast<int>(args.size()), args.data(), result);
    }

    void Save()
    {
        for (const char* name : {"saved.xvlx", "saved.vlx"}) core_->SaveFile(dir_.File(name), 0, 1);
    }

    vlxtest::TempDir dir_;
    std::unique_ptr<vlxtest::ScopedCurrentDirectory> cwd_;
    bool started_ = false;
    vlx::VLCore* core_ = nullptr;
    vlx::VLUnit* driver_ = nullptr;
    int frames_ = 0;
};

TEST_P(ExtremeValuesTest, EveryNumberAtTheExtremesKeepsFramesRunning)
{
    const ClassTable& table = GetParam();
    vlx::SScriptArg found;
    Drive("Target", {TextArg(table.name)}, &found);
    ASSERT_TRUE(found.type == vlx::SCRIPT_ARG_BOOLEAN && found.boolean) << "no unit of " << table.name;
    Frame();
    int expected = 1;

    // Each element alone, first with the others as made, then with every
    // other number at 1 (a unit on the screen, of a size, that sums reach
    // the int ends from) but the colours, opaque white, and a clip window, at
    // 0 (none: a window of any size clips the unit away). The methods run
    // between the two, on the unit as made.
    const auto plain = [&table, this](const std::string& element) {
        if (element.rfind("Window_", 0) == 0) return Drive("Set", {TextArg(element), IntegerArg(kZero)});
        const bool colour = std::find(table.colours.begin(), table.colours.end(), element) != table.colours.end();
        if (colour)
            Drive("Set", {TextArg(element), IntegerArg(kOpaqueWhite)});
        else
            Drive("Plain", {TextArg(element)});
    };
    const auto eachAlone = [&](bool restore) {
        for (const std::string& element : table.elements) {
            if (restore) Drive("Keep", {TextArg(element)});
            const bool place = std::find(table.places.begin(), table.places.end(), element) != table.places.end();
            for (int v = 1; v <= kValueCount; ++v) {
                SCOPED_TRACE(element + " = " + kValues[v - 1]);
                Drive("Set", {TextArg(element), IntegerArg(v)});
                Frame();
                ++expected;
                if (place && std::string(kValues[v - 1]) == "0/0") {
                    vlx::SScriptArg picked;
                    Drive("PickedAnywhere", {}, &picked);
                    EXPECT_TRUE(picked.type == vlx::SCRIPT_ARG_BOOLEAN && !picked.boolean) << "a unit at NaN is picked";
                }
            }
            if (restore)
                Drive("Restore", {TextArg(element)});
            else
                plain(element);
        }
    };
    eachAlone(true);
    for (const Method& method : table.methods) {
        for (int v = 1; v <= kValueCount; ++v) {
            SCOPED_TRACE(method.name + " with " + kValues[v - 1]);
            Drive("Call", {TextArg(method.name), IntegerArg(method.arguments), IntegerArg(v)});
            Frame();
            Drive("CallArrays", {TextArg(method.name), IntegerArg(method.arguments), IntegerArg(v)});
            Frame();
            expected += 2;
        }
        // Each field of a record argument alone, then all of them.
        std::vector<std::vector<std::string>> records;
        for (const std::string& field : method.fields) records.push_back({field});
        if (method.fields.size() > 1) records.push_back(method.fields);
        for (const std::vector<std::string>& record : records) {
            for (int v = 1; v <= kValueCount; ++v) {
                SCOPED_TRACE(method.name + " with " + record.front() + (record.size() > 1 ? " and the rest" : "") +
                             " = " + kValues[v - 1]);
                for (const std::string& field : record) Drive("Field", {TextArg(field)});
                Drive("CallRecord", {TextArg(table.name), TextArg(method.name), IntegerArg(method.arguments),
                                     IntegerArg(method.record), IntegerArg(v)});
                Frame();
                ++expected;
            }
        }
    }
    for (const std::string& element : table.elements) plain(element);
    eachAlone(false);
    // Every element at once, then the methods, a copy and a save.
    for (int v = 1; v <= kValueCount; ++v) {
        SCOPED_TRACE(std::string("everything = ") + kValues[v - 1]);
        for (const std::string& element : table.elements) Drive("Set", {TextArg(element), IntegerArg(v)});
        Frame();
        for (const Method& method : table.methods)
            Drive("Call", {TextArg(method.name), IntegerArg(method.arguments), IntegerArg(v)});
        Frame();
        Drive("Copy", {});
        Save();
        Frame();
        expected += 3;
    }
    EXPECT_EQ(frames_, expected);
}

// The results at the extremes, on the sample's own units.
class ExtremeResultsTest : public ExtremeValuesTest {};

// A frame of AnimationSpeed at each value leaves an animation that still
// ends once the speed is plain again.
TEST_F(ExtremeResultsTest, AnAnimationStillEndsAfterAFrameAtEachSpeed)
{
    constexpr int kMostFrames = 100;
    for (int v = 1; v <= kValueCount; ++v) {
        SCOPED_TRACE(std::string("AnimationSpeed = ") + kValues[v - 1]);
        vlx::SScriptArg started;
        Drive("StartAnimation", {}, &started);
        ASSERT_TRUE(started.type == vlx::SCRIPT_ARG_BOOLEAN && started.boolean) << "no animated mesh";
        Frame();
        Drive("Set", {TextArg("AnimationSpeed"), IntegerArg(v)});
        Frame();
        Drive("Plain", {TextArg("AnimationSpeed")});
        int frames = 0;
        for (vlx::SScriptArg ended; frames < kMostFrames; ++frames) {
            Drive("Ended", {}, &ended);
            if (ended.type == vlx::SCRIPT_ARG_BOOLEAN && ended.boolean) break;
            Frame();
        }
        vlx::SScriptArg seen;
        Drive("Seen", {}, &seen);
        EXPECT_LT(frames, kMostFrames) << "the animation never ended " << (seen.type == vlx::SCRIPT_ARG_STRING ? seen.text : "?");
    }
}

// A looping timer times out once an update when its Time is 0 or below (a
// negative one counts as 0) and never within these frames otherwise: not a
// number and an infinity are never reached.
TEST_F(ExtremeResultsTest, ATimerTimesOutEveryUpdateOrNeverAsItsTimeSays)
{
    dir_.Write("script/counter.lua", "count = 0\n"
                                     "function OnTimeOut() count = count + 1 end\n"
                                     "function Count() return count end\n");
    constexpr int kFrames = 4;
    const bool everyUpdate[kValueCount] = {false, false, true, false, true, false, true, true, true};
    for (int v = 1; v <= kValueCount; ++v) {
        SCOPED_TRACE(std::string("Time = ") + kValues[v - 1]);
        Drive("MakeTimer", {IntegerArg(v)});
        for (int f = 0; f < kFrames; ++f) Frame();
        vlx::SScriptArg count;
        Drive("TimeOuts", {}, &count);
        const int timeOuts = count.type == vlx::SCRIPT_ARG_INTEGER ? count.integer
                             : count.type == vlx::SCRIPT_ARG_FLOAT ? static_cast<int>(count.number)
                                                                    : -1;
        if (everyUpdate[v - 1]) {
            EXPECT_GE(timeOuts, kFrames - 1);
        } else {
            EXPECT_EQ(timeOuts, 0);
        }
    }
}

std::string ClassName(const ::testing::TestParamInfo<ClassTable>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(EveryClass, ExtremeValuesTest, ::testing::ValuesIn(Classes()), ClassName);

// The registry was read: a start that failed would leave no class to test.
TEST(ExtremeValuesRegistryTest, TheEngineAndItsModulesRegisterTheirClasses)
{
    std::vector<std::string> names;
    for (const ClassTable& table : Classes()) names.push_back(table.name);
    for (const char* name : {"Sprite", "Camera", "Timer", "ParticleEmitter", "Bink", "Timeline", "WarpSprite"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// The real program on the sample, its script setting every number of every
// unit to each value in turn, one value a frame: SIGTERM ends it.
TEST(ExtremeValuesProgramTest, ATerminationSignalEndsTheProgramAtTheExtremes)
{
    vlxtest::TempDir dir;
    std::string script = "VLLua.LoadLibrary('base')\n"
                         "VLLua.LoadLibrary('VLUnitFactory')\n"
                         "VLLua.LoadLibrary('VLLog')\n" +
                         ValuesTable() + "local names = {\n";
    for (const ClassTable& table : Classes()) {
        script += "  ['" + table.name + "'] = {";
        for (const std::string& e : table.elements) script += "'" + e + "', ";
        script += "},\n";
    }
    script += "}\n"
              "local frame = 0\n"
              "function OnUpdate(dt)\n"
              "  frame = frame + 1\n"
              "  local v = values[(frame - 1) % #values + 1]\n"
              "  for class, elements in pairs(names) do\n"
              "    local u, cursor = VLUnitFactory.GetFirstUnit(class)\n"
              "    while not u.IsNull() do\n"
              "      if u.Index ~= self.Index then\n"
              "        for _, e in ipairs(elements) do pcall(function() u[e] = v end) end\n"
              "      end\n"
              "      u = VLUnitFactory.GetNextUnit(cursor)\n"
              "    end\n"
              "  end\n"
              "  if frame == #values then VLLog.Log('every value set') end\n"
              "end\n";
    PrepareEnvironment(dir);
    StageSample(dir, script);
    const std::string program = std::string(VELMORA_BIN_DIR) + "/Startup";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
    posix_spawn_file_actions_addopen(&actions, 2, dir.File("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Every value was set (a loaded machine may take a while).
    int status = 0;
    bool set = false;
    for (int i = 0; i < 1200 && !set; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << dir.ReadIfAny("stderr.txt");
        set = fs::exists(dir.File("log.txt")) && dir.Read("log.txt").find("every value set") != std::string::npos;
    }
    ASSERT_TRUE(set) << dir.ReadIfAny("stderr.txt");

    const bool exited = vlxtest::TerminateAndWait(pid, &status);
    ASSERT_TRUE(exited) << "still running after the signal";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.ReadIfAny("stderr.txt");
}

} // namespace
