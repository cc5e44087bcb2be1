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
// Every function of every script library the engine and its modules
// register is called the same way, a library a test: each argument at each
// value, alone (the others 0), all together, the first half of them at the
// value's other end and the rest at the value (a range from end to end),
// each as an array of the value, and each field its usage names in braces.
// A function that takes no argument is called once, after the others. Each
// call is tried on the sample's screen: what it changed of the screen mode,
// the default viewport and the 2D scale is put back after its frame.
//
// Every frame of both tables moves the mouse, clicks and presses a key, and
// checks what came of it: a pointer that cannot be placed (an empty viewport,
// a 2D scale of zero or of no number) gives the listening driver no mouse
// event, one that can lies in the viewport, and every auto-clipping camera
// whose own clip range is finite keeps a finite one.
//
// The last test runs the real program on the sample with a script that sets
// every unit's numbers to these values, and ends it with SIGTERM.
#include <gtest/gtest.h>
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "scene/VLGraphic.h"
#include "scene/VLSceneManager.h"
#include "scripting/VLLua.h"
#include "support/EngineChildText.h"
#include "support/EngineFrame.h"
#include "support/HeadlessDrivers.h"
#include "support/ProcessStop.h"
#include "support/SampleStaging.h"
#include "support/ScriptArgs.h"
#include "support/WindowInput.h"
#include "support/TempDir.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "units3d/VLUnitCamera.h"
#include "vlx/IVLGraphicDevice2D.h"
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
// The script's index of each value's other end: NaN's is itself, 0's is -1.
constexpr int kOtherEnd[kValueCount + 1] = {0, 1, 3, 2, 5, 4, 7, 6, 9, 8};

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

// One registered script library and its functions.
struct LibraryTable {
    std::string name;
    std::vector<Method> functions;
};

// A test's name shows the class or library; its parameter the same.
void PrintTo(const ClassTable& table, std::ostream* out) { *out << table.name; }
void PrintTo(const LibraryTable& table, std::ostream* out) { *out << table.name; }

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

std::vector<LibraryTable> ReadLibraries()
{
    std::vector<LibraryTable> out;
    for (const vlx::VLLua::LuaLibraryEntry& entry : vlx::VLLua::Instance()->GetLibraries()) {
        const vlx::LuaFunctionDef* functions = nullptr;
        if (entry.library) entry.library->GetFunctions(&functions);
        LibraryTable table{entry.name, {}};
        for (; functions && functions->name; ++functions) {
            Method function{functions->name, ArgumentCount(functions->usage), 0, {}};
            function.record = RecordFields(functions->usage, &function.fields);
            table.functions.push_back(function);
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

std::string ValuesTable()
{
    std::string out = "local values = {";
    for (int v = 0; v < kValueCount; ++v) out += std::string(v ? ", " : "") + kValues[v];
    return out + "}\n";
}

// A method or function as one word: name:arguments:record:fields...
std::string MethodWord(const Method& m)
{
    std::string word = m.name + ":" + std::to_string(m.arguments) + ":" + std::to_string(m.record);
    for (const std::string& f : m.fields) word += ":" + f;
    return word;
}

Method ParseMethod(const std::string& word)
{
    std::vector<std::string> parts;
    std::stringstream in(word);
    for (std::string part; std::getline(in, part, ':');) parts.push_back(part);
    Method method{parts[0], std::atoi(parts[1].c_str()), std::atoi(parts[2].c_str()), {}};
    method.fields.assign(parts.begin() + 3, parts.end());
    return method;
}

struct Registry {
    std::vector<ClassTable> classes;
    std::vector<LibraryTable> libraries;
};

// The classes and the script libraries, read once from a started engine in a
// child process (so that this process starts clean for the test it runs),
// one line each: "class", its name, its elements, then its methods as
// name:arguments; "library", its name, then its functions the same way.
Registry ReadRegistryOnce()
{
    const std::string text = vlxtest::EngineChildText(
        [](const vlxtest::TempDir& dir) { StageSample(dir, ""); },
        [](const vlxtest::TempDir&, bool started) {
            std::string lines;
            if (!started) return lines;
            for (const ClassTable& table : ReadRegistry()) {
                lines += "class " + table.name;
                for (const std::string& e : table.elements) lines += " " + e;
                for (const std::string& e : table.colours) lines += " #" + e;
                for (const std::string& e : table.places) lines += " @" + e;
                lines += " |";
                for (const Method& m : table.methods) lines += " " + MethodWord(m);
                lines += "\n";
            }
            for (const LibraryTable& table : ReadLibraries()) {
                lines += "library " + table.name + " |";
                for (const Method& f : table.functions) lines += " " + MethodWord(f);
                lines += "\n";
            }
            return lines;
        });
    Registry out;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::stringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "library") {
            LibraryTable table;
            words >> table.name;
            for (std::string word; words >> word;)
                if (word != "|") table.functions.push_back(ParseMethod(word));
            out.libraries.push_back(table);
            continue;
        }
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
                table.methods.push_back(ParseMethod(word));
            }
        }
        out.classes.push_back(table);
    }
    return out;
}

const Registry& TheRegistry()
{
    static const Registry registry = ReadRegistryOnce();
    return registry;
}

const std::vector<ClassTable>& Classes() { return TheRegistry().classes; }
const std::vector<LibraryTable>& Libraries() { return TheRegistry().libraries; }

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
           "end\n"
           // The driver hears the mouse anywhere and the keys, and every
           // camera clips to what it sees.
           "local heard = ''\n"
           "function Listen()\n"
           "  VLLua.LoadLibrary('VLInput')\n"
           "  self.Flags_AcceptAllInput = true\n"
           "  VLInput.RegisterListener(EVENT_MOUSE_LDOWN + EVENT_MOUSE_LUP + EVENT_MOUSE_RDOWN + EVENT_MOUSE_RUP +\n"
           "                           EVENT_MOUSE_MOVE + EVENT_KEY_DOWN + EVENT_KEY_UP)\n"
           "  local u, cursor = VLUnitFactory.GetFirstUnit('Camera')\n"
           "  while not u.IsNull() do\n"
           "    u.AutoClip = true\n"
           "    u = VLUnitFactory.GetNextUnit(cursor)\n"
           "  end\n"
           "end\n"
           "local function Hear(x, y) heard = heard .. x .. ' ' .. y .. ' ' end\n"
           "function OnMouseMove(x, y) Hear(x, y) end\n"
           "function OnMouseLDown(x, y) Hear(x, y) end\n"
           "function OnMouseLUp(x, y) Hear(x, y) end\n"
           "function OnMouseRDown(x, y) Hear(x, y) end\n"
           "function OnMouseRUp(x, y) Hear(x, y) end\n"
           "function Heard()\n"
           "  local text = heard\n"
           "  heard = ''\n"
           "  return text\n"
           "end\n"
           // The library under test, and its functions called with values
           // given by their indexes.
           "local library\n"
           "function Library(name)\n"
           "  VLLua.LoadLibrary(name)\n"
           "  library = getfenv(0)[name]\n"
           "  return type(library) == 'table'\n"
           "end\n"
           "function CallWith(name, ...)\n"
           "  local n = select('#', ...)\n"
           "  local args = {...}\n"
           "  for i = 1, n do args[i] = values[args[i]] end\n"
           "  library[name](unpack(args, 1, n))\n"
           "end\n"
           "function CallWithArrays(name, count, v)\n"
           "  local args = {}\n"
           "  for i = 1, count do args[i] = {values[v], values[v], values[v]} end\n"
           "  library[name](unpack(args, 1, count))\n"
           "end\n"
           "function CallWithRecord(name, count, at, v)\n"
           "  local args = {}\n"
           "  for i = 1, count do args[i] = 0 end\n"
           "  local record = {}\n"
           "  for _, f in ipairs(fields) do record[f] = values[v] end\n"
           "  args[at] = record\n"
           "  fields = {}\n"
           "  library[name](unpack(args, 1, count))\n"
           "end\n";
}

class ExtremeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vlxtest::UseHeadlessDrivers(dir_.Path());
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
        vlx::VLGraphic* graphic = vlx::VLGraphic::Instance();
        ASSERT_TRUE(graphic && graphic->Device2D() && graphic->Device2D()->GetScreenMode());
        screenMode_ = *graphic->Device2D()->GetScreenMode();
        input_ = vlxtest::WindowInput();
        ASSERT_NE(input_.Window(), nullptr);
        Drive("Listen", {});
    }

    void TearDown() override
    {
        // The checks of what the mouse gave had something to check.
        if (frames_ > 0) {
            EXPECT_GT(heardEvents_, 0) << "the driver heard no mouse event in " << frames_ << " frames";
            EXPECT_GT(clipRangesChecked_, 0) << "no auto-clipping camera in " << frames_ << " frames";
        }
        if (started_) vlx::ShutdownApplication();
    }

    // A frame moves the mouse, clicks and presses the space bar, updates,
    // draws and picks: it returned when this returns. Then what the driver
    // heard of the mouse, and the cameras' clip ranges.
    void Frame()
    {
        const Uint32 time = static_cast<Uint32>(frames_) * 1000u;
        const int x = frames_ % 2 ? 500 : 300;
        const int y = frames_ % 2 ? 400 : 200;
        input_.Move(x, y, x - 400, y - 300, time);
        input_.Click(SDL_BUTTON_LEFT, x, y, time);
        input_.Press(SDL_SCANCODE_SPACE);
        vlxtest::PumpWindowMessages();
        long long maxX = 0, maxY = 0;
        const bool placeable = PointerPlaceable(&maxX, &maxY);
        bool keepRunning = true;
        core_->Update(&keepRunning);
        core_->Render();
        Drive("Pick", {});
        ++frames_;
        ExpectHeardMouse(placeable, maxX, maxY);
        ExpectFiniteClipRanges();
    }

    // The sample's screen again: its mode, a default viewport that follows
    // it, and no 2D scale.
    void RestoreScreen()
    {
        vlx::VLGraphic* graphic = vlx::VLGraphic::Instance();
        const vlx::VLScreenMode* mode = graphic->Device2D()->GetScreenMode();
        if (mode->width != screenMode_.width || mode->height != screenMode_.height) graphic->ApplyScreenMode(screenMode_);
        graphic->ResetViewport();
        const float plain[2] = {1.0f, 1.0f};
        graphic->SetScale2D(plain);
    }

    // Whether the input manager can place the pointer in the 2D scene: a
    // viewport that is not empty, a 2D scale that is a number and not 0;
    // and the largest position in the viewport.
    static bool PointerPlaceable(long long* maxX, long long* maxY)
    {
        vlx::VLGraphic* graphic = vlx::VLGraphic::Instance();
        vlx::VLSceneManager* scene = vlx::VLSceneManager::Instance();
        const vlx::VLRect4* viewport = scene ? scene->GetCurrentViewport() : nullptr;
        if (!graphic || !viewport) return false;
        const int* v = *viewport;
        *maxX = static_cast<long long>(v[2]) - v[0] - 1;
        *maxY = static_cast<long long>(v[3]) - v[1] - 1;
        const float* scale = graphic->GetScale2D();
        return v[2] > v[0] && v[3] > v[1] && scale[0] != 0 && scale[1] != 0 && !std::isnan(scale[0]) &&
               !std::isnan(scale[1]);
    }

    void ExpectHeardMouse(bool placeable, long long maxX, long long maxY)
    {
        vlx::SScriptArg heard;
        Drive("Heard", {}, &heard);
        if (heard.type != vlx::SCRIPT_ARG_STRING) return;
        std::stringstream in(heard.text);
        for (long long x = 0, y = 0; in >> x >> y; ++heardEvents_) {
            EXPECT_TRUE(placeable) << "a pointer that cannot be placed gave an event at " << x << ", " << y;
            EXPECT_TRUE(x >= 0 && x <= maxX && y >= 0 && y <= maxY)
                << "an event at " << x << ", " << y << " outside the viewport's " << maxX << ", " << maxY;
        }
    }

    // A camera clipping to what it sees, whose own range is finite, keeps a
    // finite range whatever the units it sees are at.
    void ExpectFiniteClipRanges()
    {
        vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
        for (vlx::s32 i = 0; factory && i < factory->Units().Size(); ++i) {
            auto* camera = dynamic_cast<vlx::VLUnitCamera*>(factory->Units().At(i));
            if (!camera || camera->IsClosed() || !camera->IsActiveCamera() || !camera->IsAutoClip()) continue;
            const float nearClip = camera->GetNearClip();
            const float farClip = camera->GetFarClip();
            if (!std::isfinite(nearClip) || !std::isfinite(farClip) || !(nearClip < farClip)) continue;
            const vlx::VLMatrix4* projection = camera->GetProjectionMatrix();
            ++clipRangesChecked_;
            EXPECT_TRUE(std::isfinite(projection->m[10]) && std::isfinite(projection->m[14]))
                << *camera->GetName() << "'s clip range is not finite";
        }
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
    vlxtest::WindowInput input_;
    vlx::VLScreenMode screenMode_{};
    int frames_ = 0;
    int heardEvents_ = 0;
    int clipRangesChecked_ = 0;
};

class ExtremeValuesTest : public ExtremeFixture, public ::testing::WithParamInterface<ClassTable> {};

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

class ExtremeLibraryTest : public ExtremeFixture, public ::testing::WithParamInterface<LibraryTable> {};

TEST_P(ExtremeLibraryTest, EveryFunctionAtTheExtremesKeepsFramesRunning)
{
    const LibraryTable& table = GetParam();
    vlx::SScriptArg loaded;
    Drive("Library", {TextArg(table.name)}, &loaded);
    ASSERT_TRUE(loaded.type == vlx::SCRIPT_ARG_BOOLEAN && loaded.boolean) << "no library " << table.name;
    Frame();
    int expected = 1;
    const auto call = [&](const Method& function, const std::vector<int>& values, const std::string& how) {
        SCOPED_TRACE(table.name + "." + function.name + how);
        std::vector<vlx::SScriptArg> args{TextArg(function.name)};
        for (int v : values) args.push_back(IntegerArg(v));
        Drive("CallWith", args);
        Frame();
        RestoreScreen();
        ++expected;
    };
    for (const Method& function : table.functions) {
        if (function.arguments == 0) continue;
        const int count = function.arguments;
        for (int v = 1; v <= kValueCount; ++v) {
            const std::string value = std::string(" = ") + kValues[v - 1];
            call(function, std::vector<int>(count, v), " with every argument" + value);
            for (int a = 0; a < count && count > 1; ++a) {
                std::vector<int> alone(count, kZero);
                alone[a] = v;
                call(function, alone, " with argument " + std::to_string(a + 1) + value);
            }
            if (count > 1) {
                std::vector<int> range(count, v);
                for (int a = 0; a < count / 2; ++a) range[a] = kOtherEnd[v];
                call(function, range, " from the other end to" + value);
            }
            SCOPED_TRACE(table.name + "." + function.name + " with arrays of" + value);
            Drive("CallWithArrays", {TextArg(function.name), IntegerArg(count), IntegerArg(v)});
            Frame();
            RestoreScreen();
            ++expected;
        }
        std::vector<std::vector<std::string>> records;
        for (const std::string& field : function.fields) records.push_back({field});
        if (function.fields.size() > 1) records.push_back(function.fields);
        for (const std::vector<std::string>& record : records) {
            for (int v = 1; v <= kValueCount; ++v) {
                SCOPED_TRACE(table.name + "." + function.name + " with " + record.front() +
                             (record.size() > 1 ? " and the rest" : "") + " = " + kValues[v - 1]);
                for (const std::string& field : record) Drive("Field", {TextArg(field)});
                Drive("CallWithRecord", {TextArg(function.name), IntegerArg(count), IntegerArg(function.record), IntegerArg(v)});
                Frame();
                RestoreScreen();
                ++expected;
            }
        }
    }
    // Those without arguments last: one may end the program's updates.
    for (const Method& function : table.functions)
        if (function.arguments == 0) call(function, {}, "");
    EXPECT_EQ(frames_, expected);
}

// The results at the extremes, on the sample's own units.
class ExtremeResultsTest : public ExtremeFixture {};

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

std::string LibraryName(const ::testing::TestParamInfo<LibraryTable>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(EveryLibrary, ExtremeLibraryTest, ::testing::ValuesIn(Libraries()), LibraryName);

// The registry was read: a start that failed would leave no class to test.
TEST(ExtremeValuesRegistryTest, TheEngineAndItsModulesRegisterTheirClasses)
{
    std::vector<std::string> names;
    for (const ClassTable& table : Classes()) names.push_back(table.name);
    for (const char* name : {"Sprite", "Camera", "Timer", "ParticleEmitter", "Bink", "Timeline", "WarpSprite"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // The check that a unit at NaN is picked nowhere runs on the classes placed in floating point.
    const auto camera = std::find_if(Classes().begin(), Classes().end(),
                                     [](const ClassTable& table) { return table.name == "Camera"; });
    ASSERT_NE(camera, Classes().end());
    EXPECT_NE(std::find(camera->places.begin(), camera->places.end(), "Position_X"), camera->places.end());
    // The engine's libraries and those of the modules, with the functions
    // their usage gives arguments and fields to.
    const auto library = [](const std::string& name) -> const LibraryTable* {
        for (const LibraryTable& table : Libraries())
            if (table.name == name) return &table;
        return nullptr;
    };
    for (const char* name : {"VLLua", "VLGraphic", "VLUnitFactory", "VLInput", "VLSoundManager", "VLFileManager",
                             "VLCutscene", "Keldrin", "VLPak", "DemoDraw"})
        EXPECT_NE(library(name), nullptr) << name;
    const LibraryTable* graphic = library("VLGraphic");
    ASSERT_NE(graphic, nullptr);
    const auto function = [graphic](const std::string& name) -> const Method* {
        for (const Method& f : graphic->functions)
            if (f.name == name) return &f;
        return nullptr;
    };
    const Method* viewport = function("SetDefaultViewport");
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->arguments, 4);
    const Method* mode = function("SetScreenMode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->record, 1);
    EXPECT_EQ(mode->fields, (std::vector<std::string>{"width", "height", "antialiasing", "vsync"}));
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
    vlxtest::UseHeadlessDrivers(dir.Path());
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
