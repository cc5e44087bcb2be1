// Every unit class the engine and its modules register, and every script
// event the engine raises for it: a script in that event does one thing that
// changes what the engine held when it called the script (closes the unit
// itself, its parent, the next unit of the walk or the unit it was copied
// from; declares a class and an attribute; writes again the attributes a
// file or a place is applied from; writes each of its own attributes;
// copies itself; moves under its own child; loads and unloads its own file),
// then frames update, draw and pick, the unit is copied and closed, and the
// project saves.
//
// The classes come from the factory of a started engine, the events from the
// engine's event catalogue, so a new class or event is covered without a
// word here. Each class is a test of its own; it first runs its unit once
// with a script that only records what it hears, and then one row for each
// event heard and each action. The rows run one after another in a worker
// process that started the engine once; each row makes its own units and
// closes every run-time unit at its end, and a row that unloaded the
// sample's file loads it again. A row that stops the worker (a sanitizer
// report, a crash) or never ends is reported by its name, and a new worker
// goes on with the next row.
//
// A row passes when the worker came back from it, the unit that closed
// itself heard no event after its close but its OnDisable and OnClose, and a
// unit an edit lifted to the top runs by its own switch.
#include <gtest/gtest.h>
#include <SDL.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/StartupApplication.h"
#include "core/VLCore.h"
#include "scripting/VLScriptEventCatalog.h"
#include "support/EngineChildText.h"
#include "support/EngineFrame.h"
#include "support/HeadlessDrivers.h"
#include "support/SampleStaging.h"
#include "support/ScriptArgs.h"
#include "support/TempDir.h"
#include "support/WindowInput.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/SScriptArg.h"

namespace {

using vlxtest::TextArg;

namespace fs = std::filesystem;

// What the script does in the event, once per row: the first time the event
// reaches the row's unit.
struct Action {
    const char* name;
    const char* lua;
};

const Action kActions[] = {
    {"CloseItself", "VLUnitFactory.CloseUnit(self)\ngone = true\n"},
    {"CloseParent", "CloseNamed('RowParent')\n"},
    {"CloseNextOfTheWalk", "CloseNamed('RowNext')\n"},
    {"CloseItsSource", "CloseNamed('RowSource')\n"},
    {"DeclareAClassAndAnAttribute",
     // A name and ids of the row's own: each row's declaration grows the tables.
     "local n = tostring(10000 + ROW)\n"
     "local made = VLUnitFactory.RegisterClass('RowDeclared' .. n, CLASS, '00000000000' .. n)\n"
     "if made and made > 0 then VLUnitFactory.RegisterAttribute(made, 'RowValue', 2, '00000000001' .. n) end\n"},
    // The value it holds, then a file that loads: the write a fallback makes.
    {"WriteTheAppliedAttributes",
     "for _, name in ipairs({'Image', 'Textures', 'Dimension', 'File', 'Children', 'Parent'}) do\n"
     "  pcall(function() self[name] = self[name] end)\n"
     "end\n"
     "pcall(function() if self.Image ~= nil then self.Image = 'images\\\\ball_red.tga' end end)\n"
     "pcall(function() if self.Textures ~= nil then self.Textures = 'meshes\\\\checker.tga' end end)\n"},
    // Each attribute the unit's class has (ATTRIBUTES, from the class table):
    // a number a new value, anything else its own.
    {"WriteItsOwnAttributes",
     "for _, name in ipairs(ATTRIBUTES) do\n"
     "  pcall(function()\n"
     "    local value = self[name]\n"
     "    if type(value) == 'number' then value = value * 2 + 1 end\n"
     "    self[name] = value\n"
     "  end)\n"
     "end\n"},
    {"CopyItself", "VLUnitFactory.CopyUnit(self)\n"},
    // A child of its own made for it: the child is lifted to the top, where
    // nothing above it is switched off.
    {"MoveUnderItsChild",
     "local kid = VLUnitFactory.CreateUnit('Unit')\n"
     "kid.Name = 'RowKid'\n"
     "kid.Parent = self\n"
     "self.Parent = kid\n"
     "if not VLUnitFactory.DoesUnitExist('RowKid') then return end\n"
     "kid = VLUnitFactory.GetUnit('RowKid')\n"
     "local above = kid.Parent\n"
     "local top = above == nil or above.IsNull()\n"
     "if top and kid.Enabled and not kid.ParentEnabled then VLLog.Log('ROW' .. ROW .. ' STUCK top') end\n"},
    {"LoadAndUnloadItsFile", "VLUnitFactory.LoadVLX('main.vlx')\nVLUnitFactory.UnloadVLX('main.vlx')\n"},
};

// The events a unit's own script hears: the catalogue's, but those of a
// class's shared state, and the sample cutscene's script event.
std::vector<std::string> Events()
{
    std::size_t count = 0;
    const vlx::VLScriptEventInfo* events = vlx::VLScriptEventCatalog::Events(&count);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = events[i].name;
        if (name != "OnClassInit" && name != "OnClassClose") out.push_back(name);
    }
    out.push_back("Announce");
    return out;
}

struct Row {
    std::string unitClass;
    std::string event;  // "" runs the unit once, recording what it hears
    std::string action; // a name of kActions
    std::string Name() const { return unitClass + "." + (event.empty() ? "Heard" : event + "." + action); }
};

const char* ActionLua(const std::string& name)
{
    for (const Action& action : kActions)
        if (name == action.name) return action.lua;
    return "";
}

// The names a script writes the attributes of a class by: each attribute's
// name without its sub-names and filter, those a script cannot write left out.
std::string AttributeNames(const std::string& unitClass)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    const vlx::SUnitClassEntry* cls = factory ? factory->GetClass(factory->FindClassByName(unitClass.c_str())) : nullptr;
    std::string out = "{";
    for (std::size_t i = 0; cls && i < cls->attributes.size(); ++i) {
        const vlx::SAttributeEntry& entry = cls->attributes[i];
        if (entry.readOnly || entry.getter) continue;
        out += "'" + entry.name.substr(0, entry.name.find_first_of("~@")) + "', ";
    }
    return out + "}";
}

// The row's script: every event it may hear is recorded; the row's event
// does the row's action, once for the whole row.
std::string RowScript(const Row& row, std::size_t index)
{
    const std::string tag = std::to_string(index);
    std::string out = "VLLua.LoadLibrary('base')\n"
                      "VLLua.LoadLibrary('VLUnitFactory')\n"
                      "VLLua.LoadLibrary('VLInput')\n"
                      "VLLua.LoadLibrary('VLLog')\n"
                      "CLASS = '" + row.unitClass + "'\n"
                      "ATTRIBUTES = " + AttributeNames(row.unitClass) + "\n"
                      "ROW = " + tag + "\n"
                      "local mine = false\n"
                      "gone = false\n"
                      "local closing = false\n"
                      "local function CloseNamed(name)\n"
                      "  if VLUnitFactory.DoesUnitExist(name) then VLUnitFactory.CloseUnit(VLUnitFactory.GetUnit(name)) end\n"
                      "end\n"
                      // The driver's name tells every script state whether the row acted.
                      "local function Claim()\n"
                      "  if not VLUnitFactory.DoesUnitExist('Pulse" + tag + "') then return false end\n"
                      "  VLUnitFactory.GetUnit('Pulse" + tag + "').Name = 'PulseClaimed'\n"
                      "  return true\n"
                      "end\n"
                      "local function Act()\n" +
                      std::string(ActionLua(row.action)) +
                      "end\n"
                      "local function Heard(event)\n"
                      // Its close ends when the call it closed itself in returns: it
                      // hears its switch-off (OnDisable, what that raises, OnClose) and no more.
                      "  if gone then\n"
                      "    if event == 'OnDisable' then closing = true\n"
                      "    elseif event == 'OnClose' then closing = false\n"
                      "    elseif not closing then VLLog.Log('ROW" + tag + " LATE ' .. event) end\n"
                      "    return\n"
                      "  end\n"
                      "  if not mine then return end\n"
                      "  VLLog.Log('ROW" + tag + " HEARD ' .. event)\n"
                      "  if event == '" + row.event + "' and Claim() then Act() end\n"
                      "end\n"
                      "function OnInit()\n"
                      "  mine = VLUnitFactory.DoesUnitExist('RowSource') and VLUnitFactory.GetUnit('RowSource').Index ~= self.Index\n"
                      "  if mine then VLInput.RegisterListener(" +
                      std::to_string(1 + 2 + 8 + 16 + 64 + 128 + 512 + 1024 + 2048 + 4096 + 8192) +
                      ") end\n"
                      "  Heard('OnInit')\n"
                      "end\n";
    for (const std::string& event : Events())
        if (event != "OnInit") out += "function " + event + "() Heard('" + event + "') end\n";
    return out;
}

// The driver, in the script of the sample's unit Pulse. The row's unit is a
// copy of a copy of the sample's unit of the class (with its files), or of a
// new unit where the sample has none, under a parent of the same class, with
// a sibling copied after it; units of the sample that notify a unit notify it.
const char* const kDriverScript = R"(VLLua.LoadLibrary('base')
VLLua.LoadLibrary('VLUnitFactory')
VLLua.LoadLibrary('VLLog')
local function Try(f)
  local ok, message = pcall(f)
  if not ok then VLLog.Log('DRIVER ' .. tostring(message)) end
end
local function Set(u, name, v) Try(function() u[name] = v end) end
local function Named(name)
  if not VLUnitFactory.DoesUnitExist(name) then return nil end
  local u = VLUnitFactory.GetUnit(name)
  if u and not u.IsNull() then return u end
end
-- A copy's script knows it is the row's unit while a unit named RowSource
-- other than itself is its source.
local function CopyAs(source, sourceName, name)
  Try(function()
    source.Name = sourceName
    source.UpdateInitialState()
    VLUnitFactory.CopyUnit(source).Name = name
  end)
end
local function Start(u)
  Try(function() u.Play() end)
  Try(function() u.SetAnimation(0, {1, 4}) end)
end
-- The row's scripts find the driver by this name while the row has not acted.
function Begin(name) self.Name = name end
function Setup(class, script)
  local sample, cursor = VLUnitFactory.GetFirstUnit(class)
  while not sample.IsNull() and sample.Index == self.Index do sample = VLUnitFactory.GetNextUnit(cursor) end
  local parent = VLUnitFactory.CreateUnit(class)
  if parent.IsNull() then return false end
  parent.Name = 'RowParent'
  Set(parent, 'Enabled', true)
  local source
  if sample.IsNull() then source = VLUnitFactory.CreateUnit(class) else source = VLUnitFactory.CopyUnit(sample) end
  if source.IsNull() then return false end
  source.Name = 'RowSourceMade'
  Set(source, 'Parent', parent)
  Set(source, 'Flags_Visible', true)
  Set(source, 'Flags_Update', true)
  Set(source, 'Enabled', true)
  Set(source, 'Script', script)
  CopyAs(source, 'RowSource', 'RowUnit')
  CopyAs(source, 'RowSourceOfNext', 'RowNext')
  Set(source, 'Name', 'RowSource')
  local unit = Named('RowUnit')
  if not unit then return true end
  local notifiers = {}
  local u, all = VLUnitFactory.GetFirstUnit()
  while not u.IsNull() do
    if u.Index ~= unit.Index and pcall(function() return u.UnitNotify end) then notifiers[#notifiers + 1] = u end
    u = VLUnitFactory.GetNextUnit(all)
  end
  for _, notifier in ipairs(notifiers) do
    Try(function()
      local copy = VLUnitFactory.CopyUnit(notifier)
      copy.UnitNotify = unit
      Start(copy)
    end)
  end
  local next = Named('RowNext')
  Try(function()
    local group = VLUnitFactory.CreateUnit('CollisionGroup')
    group.Collisioners = {unit}
    group.Collisionables = {next}
  end)
  Start(unit)
  return true
end
function Apply()
  local unit = Named('RowUnit')
  if not unit then return end
  for _, name in ipairs({'Image', 'Textures', 'File'}) do
    local ok, value = pcall(function() return unit[name] end)
    if ok and value ~= nil then
      Set(unit, name, 'missing\\none1.tga|missing\\none2.tga')
      Set(unit, name, value)
    end
  end
  Set(unit, 'Dimension_Width', 48)
  local parent = Named('RowParent')
  if parent then
    Try(function() parent.Children = parent.Children end)
    Set(unit, 'Parent', 0)
    Set(unit, 'Parent', parent)
  end
  Set(unit, 'Enabled', false)
  Set(unit, 'Enabled', true)
end
function CopyRowUnit()
  local unit = Named('RowUnit')
  if unit then Try(function() VLUnitFactory.CopyUnit(unit) end) end
end
function CloseRowUnits()
  for _, name in ipairs({'RowUnit', 'RowNext'}) do
    local unit = Named(name)
    if unit then Try(function() VLUnitFactory.CloseUnit(unit) end) end
  end
end
function Pick()
  local unit = Named('RowUnit')
  if not unit then return end
  for _, p in ipairs({{0, 0}, {400, 300}, {100, 540}}) do Try(function() unit.IsPointInside(p[1], p[2]) end) end
end
)";

std::vector<std::string> RegisteredClasses();

void PrepareEnvironment(const std::string& runtime)
{
    vlxtest::UseHeadlessDrivers(runtime);
    // The rows run in processes forked from the started engine: the software
    // renderer draws on the calling thread, so no thread of it is left behind.
    setenv("LP_NUM_THREADS", "0", 1);
}

// The sample as run-demo.sh stages it, the driver in place of Pulse's script,
// each frame a tenth of a second (so timers and fades end in a few frames).
void StageSample(const vlxtest::TempDir& dir)
{
    vlxtest::StageSampleProject(dir.Path(), "project");
    dir.Write("script/pulse.lua", kDriverScript);
    dir.Write("config.ini", dir.Read("config.ini") + "\r\nFIXED_DT=100\r\n");
}

// One row on the worker's engine: its units are made from the sample's, its
// events provoked, and every unit made at run time closed at its end.
class RowRun {
public:
    RowRun(const vlxtest::TempDir& dir, const Row& row, std::size_t index, int driver)
        : dir_(dir), row_(row), tag_(std::to_string(index)), driver_(driver)
    {
    }

    void Drive()
    {
        core_ = vlx::VLCore::Instance();
        const std::string name = "Pulse" + tag_;
        const std::string script = "script\\row" + tag_ + ".lua";
        Call("Begin", {TextArg(name)});
        Call("Setup", {TextArg(row_.unitClass), TextArg(script)});
        Frames(2);
        // The mouse and key events of a frame are dispatched in one pass.
        for (int i = 0; i < 3; ++i) input_.Move(100 + 150 * i, 300);
        input_.Click(SDL_BUTTON_LEFT, 400, 300, 1000);
        input_.Click(SDL_BUTTON_LEFT, 400, 300, 1100);
        input_.Click(SDL_BUTTON_RIGHT, 100, 540, 3000);
        input_.Click(SDL_BUTTON_RIGHT, 100, 540, 3100);
        input_.Press(SDL_SCANCODE_SPACE);
        Frames(2);
        Call("Apply", {});
        Frames(8);
        Call("CopyRowUnit", {});
        Frames(1);
        Call("CloseRowUnits", {});
        Frames(1);
        for (const char* name : {"saved.xvlx", "saved.vlx"}) core_->SaveFile(dir_.File(name), 0, 1);
        Frames(1);
        if (vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance()) factory->CloseRunTimeUnits();
        Frames(1);
    }

    // The driver is gone with its file when a row unloaded it.
    static vlx::VLUnit* Driver(int index)
    {
        vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
        vlx::VLUnit* unit = factory ? factory->Units().At(index) : nullptr;
        if (!unit || unit->ScriptPath().find("pulse.lua") == std::string::npos) return nullptr;
        return unit;
    }

private:
    void Call(const char* function, const std::vector<vlx::SScriptArg>& args)
    {
        if (vlx::VLUnit* driver = Driver(driver_))
            driver->CallScript(function, static_cast<int>(args.size()), args.data(), nullptr);
    }

    // Each frame updates and picks; the last of a stretch draws too (a
    // drawing is the slowest part of a frame, and what a step left behind
    // is drawn at its end).
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            vlxtest::EngineFrame(core_, i == count - 1);
            Call("Pick", {});
        }
    }

    const vlxtest::TempDir& dir_;
    Row row_;
    std::string tag_;
    int driver_;
    vlx::VLCore* core_ = nullptr;
    vlxtest::WindowInput input_;
};

struct Outcome {
    bool ended = false;
    std::set<std::string> heard;
    std::set<std::string> late;
    bool stuck = false; // a unit lifted to the top kept a switched-off state above it
    std::string failure; // why the worker did not come back from the row
};

void WriteAll(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// The sanitizer's report: its first lines and its summary.
std::string ReportOf(const std::string& stderrText)
{
    const std::size_t start = stderrText.find("==ERROR");
    std::stringstream lines(stderrText.substr(start == std::string::npos ? 0 : start));
    std::string kept;
    int count = 0;
    for (std::string line; std::getline(lines, line) && count < (std::getenv("VELMORA_REENTRY_ROWS") ? 60 : 8); ++count) kept += line + "\n";
    const std::size_t summary = stderrText.find("SUMMARY:");
    if (summary != std::string::npos) kept += stderrText.substr(summary, stderrText.find('\n', summary) - summary) + "\n";
    return kept;
}

// What each row's unit heard, from the lines its script logged.
std::uintmax_t SizeOf(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

std::string Tail(const std::string& path, std::uintmax_t from)
{
    const std::uintmax_t size = SizeOf(path);
    if (size <= from) return {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    std::string out(size - from, '\0');
    std::fseek(file, static_cast<long>(from), SEEK_SET);
    out.resize(std::fread(&out[0], 1, out.size(), file));
    std::fclose(file);
    return out;
}

// What each row's unit heard, from the lines its script logged.
void ReadHeard(const std::string& log, std::vector<Outcome>* outcomes)
{
    std::stringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("ROW");
        if (at == std::string::npos) continue;
        std::stringstream words(line.substr(at + 3));
        std::size_t index = 0;
        std::string kind;
        std::string event;
        if (!(words >> index >> kind >> event) || index >= outcomes->size()) continue;
        if (kind == "HEARD") (*outcomes)[index].heard.insert(event);
        if (kind == "LATE") (*outcomes)[index].late.insert(event);
        if (kind == "STUCK") (*outcomes)[index].stuck = true;
    }
}

// The worker: the engine started in the staged folder, then each row from
// `first` on, each row's start and end told as they come, so that the parent
// knows which row a crash stopped.
[[noreturn]] void Work(int out, const vlxtest::TempDir& dir, const std::vector<Row>& rows, std::size_t first)
{
    vlxtest::ScopedCurrentDirectory cwd(dir.Path());
    if (!vlx::InitApplication()) _exit(3);
    for (std::size_t i = first; i < rows.size(); ++i) dir.Write("script/row" + std::to_string(i) + ".lua", RowScript(rows[i], i));
    const auto findDriver = [] {
        vlx::IVLUnit* found = nullptr;
        vlx::VLUnitFactory::Instance()->FindUnit("Pulse", nullptr, &found);
        return found ? found->GetIndex() : -1;
    };
    int driver = findDriver();
    for (std::size_t i = first; i < rows.size() && RowRun::Driver(driver); ++i) {
        WriteAll(out, "B " + std::to_string(i) + "\n");
        RowRun(dir, rows[i], i, driver).Drive();
        WriteAll(out, "E " + std::to_string(i) + "\n");
        // A row that unloaded the sample's file: the project loads again.
        if (!RowRun::Driver(driver) && vlx::VLCore::Instance()->LoadProject(dir.File("main.vlx"), 0) == 0) driver = findDriver();
    }
    vlx::ShutdownApplication();
    _exit(0);
}

// Runs the rows in workers: a row that stops its worker or does not end is
// marked with the sanitizer's report, and a new worker goes on with the next.
std::vector<Outcome> RunRows(const vlxtest::TempDir& dir, const std::vector<Row>& rows)
{
    std::vector<Outcome> outcomes(rows.size());
    // Sanitized, a row takes a second or two: one that has not ended in this long hangs.
    constexpr int kRowTimeoutMs = 120000;
    const std::string log = dir.File("log.txt");
    const std::string errors = dir.File("worker-stderr.txt");
    std::size_t next = 0;
    while (next < rows.size()) {
        const std::uintmax_t logStart = SizeOf(log);
        int fds[2];
        if (pipe(fds) != 0) break;
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(err, 2);
            Work(fds[1], dir, rows, next);
        }
        close(fds[1]);
        std::string pending;
        long current = -1;
        bool hung = false;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, kRowTimeoutMs) == 0) {
                hung = true;
                kill(pid, SIGKILL);
                break;
            }
            char buffer[256];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
                std::stringstream line(pending.substr(0, eol));
                std::string kind;
                long index = -1;
                line >> kind >> index;
                if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) continue;
                if (kind == "B") current = index;
                if (kind == "E") {
                    outcomes[static_cast<std::size_t>(index)].ended = true;
                    next = static_cast<std::size_t>(index) + 1;
                    current = -1;
                }
            }
        }
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ReadHeard(Tail(log, logStart), &outcomes);
        // A worker that stopped between rows (its start failed) stops the next row.
        const std::size_t stopped = current >= 0 ? static_cast<std::size_t>(current) : next;
        const bool clean = !hung && current < 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (clean || stopped >= rows.size()) continue;
        std::string report = hung ? "did not end" : "stopped the program";
        if (WIFSIGNALED(status)) report += " (signal " + std::to_string(WTERMSIG(status)) + ")";
        if (WIFEXITED(status)) report += " (exit " + std::to_string(WEXITSTATUS(status)) + ")";
        outcomes[stopped].failure = report + "\n" + ReportOf(fs::exists(errors) ? dir.Read("worker-stderr.txt") : std::string());
        next = stopped + 1;
    }
    return outcomes;
}

// What was wrong with a row, "" for nothing.
std::string Fault(const Outcome& outcome)
{
    if (!outcome.failure.empty()) return outcome.failure;
    if (!outcome.ended) return "did not run";
    std::string late;
    for (const std::string& event : outcome.late) late += " " + event;
    if (!late.empty()) return "the unit that closed itself heard after its close:" + late;
    if (outcome.stuck) return "the child it moved under is at the top but not running";
    return "";
}

class ReentryTableTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        PrepareEnvironment(dir_.Path());
        StageSample(dir_);
    }

    vlxtest::TempDir dir_;
};

TEST_P(ReentryTableTest, EveryEventAndActionLeavesTheEngineWhole)
{
    const std::string unitClass = GetParam();
    const std::vector<Row> heardRow = {{unitClass, "", ""}};
    const Outcome heard = RunRows(dir_, heardRow).front();
    ASSERT_EQ(Fault(heard), "") << heardRow.front().Name();
    // A class whose unit the driver could not make active has nothing to run.
    if (!heard.heard.count("OnInit")) GTEST_SKIP() << unitClass << " made no unit that ran its script";

    // VELMORA_REENTRY_ROWS (a pattern of row names) runs only those rows.
    const char* only = std::getenv("VELMORA_REENTRY_ROWS");
    std::vector<Row> rows;
    for (const std::string& event : Events()) {
        if (!heard.heard.count(event)) continue;
        for (const Action& action : kActions) {
            const Row row{unitClass, event, action.name};
            if (!only || fnmatch(only, row.Name().c_str(), 0) == 0) rows.push_back(row);
        }
    }
    const std::vector<Outcome> outcomes = RunRows(dir_, rows);
    std::string events;
    for (const std::string& event : heard.heard) events += " " + event;
    std::printf("[ rows     ] %s: %zu, its unit heard%s\n", unitClass.c_str(), rows.size(), events.c_str());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string name = rows[i].Name();
        const std::string fault = Fault(outcomes[i]);
        if (!fault.empty()) ADD_FAILURE() << name << ": " << fault;
    }
}

// The table has rows to run: the engine's and the modules' classes are read,
// and a sprite's row unit runs its script (a class whose unit does not is skipped).
TEST(ReentryTableReachTest, TheClassesAreReadAndASpriteRowRunsItsScript)
{
    const std::vector<std::string> classes = RegisteredClasses();
    for (const char* name : {"Sprite", "Camera", "Timer", "WarpSprite"})
        EXPECT_NE(std::find(classes.begin(), classes.end(), name), classes.end()) << name;
    vlxtest::TempDir dir;
    PrepareEnvironment(dir.Path());
    StageSample(dir);
    const Outcome heard = RunRows(dir, {{"Sprite", "", ""}}).front();
    EXPECT_EQ(Fault(heard), "");
    EXPECT_EQ(heard.heard.count("OnInit"), 1u);
}

std::string ClassName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(EveryClass, ReentryTableTest, ::testing::ValuesIn(RegisteredClasses()), ClassName);

// The class names, read from a started engine in a child process (so that
// this process starts clean for the test it runs), one a line.
std::vector<std::string> RegisteredClasses()
{
    const std::string text = vlxtest::EngineChildText(StageSample, [](const vlxtest::TempDir&, bool started) {
        std::string names;
        if (!started) return names;
        vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
        for (int c = 0; c < factory->GetClassCount(); ++c)
            if (vlx::SUnitClassEntry* cls = factory->GetClass(c)) names += cls->name + "\n";
        return names;
    });
    std::vector<std::string> out;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

} // namespace
