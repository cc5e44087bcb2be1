// Costs that should grow with the work alone. Each workload runs at a size N
// and at 10N, each run in a process of its own with the whole host started as
// Startup starts it (an empty project, the device module drawing with the
// installed GL), and the table gives both times and their ratio: about 10 for
// a cost that grows with the work, about 100 for one that grows with its
// square. A workload whose measured step holds a fixed part (a start, a quit,
// a frame) runs at size 0 as well, and that time is taken off both figures
// before the ratio. Times are the main thread's processor time, which the
// other programs of a busy machine change far less than the clock time; the
// driver's rasteriser threads are not in them.
//
// `growth_bench` runs every workload; `growth_bench NAME...` the named ones;
// `growth_bench NAME SIZE` one run, printing its seconds (for a profiler).
#include <lua.hpp>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "BenchTiming.h"
#include "HeapCount.h"
#include "HostBench.h"
#include "HostSession.h"
#include "PresentTime.h"
#include "gui/VLGUIFont.h"
#include "platform/os/OsPath.h"
#include "support/ImageFixtures.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"

namespace fs = std::filesystem;

namespace {

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

constexpr const char* kProgram = "growth_bench";

// One started host; the step a workload measures runs on it.
class Host {
public:
    Host(const fs::path& bin, const std::function<void(const fs::path&)>& extra = nullptr)
    {
        session_.emplace(kProgram, bin, [&](const fs::path& dir) {
            WriteHostFolder(dir, bin, "Growth bench", {"VLD3D.so"});
            if (extra) extra(dir);
        });
        core_ = session_->Start();
    }
    bool Started() const { return core_ != nullptr; }
    vlx::VLCore* Core() const { return core_; }
    const fs::path& Dir() const { return session_->Dir(); }
    // The host's quit: every unit switched off and closed, the managers and
    // modules released, the folder removed.
    double Quit()
    {
        const double start = ThreadSeconds();
        session_.reset();
        return ThreadSeconds() - start;
    }

private:
    std::optional<HostSession> session_;
    vlx::VLCore* core_ = nullptr;
};

vlx::VLUnitFactory* Factory() { return vlx::VLUnitFactory::Instance(); }

void SetValue(vlx::VLUnit* unit, const std::string& attribute, const std::string& text)
{
    unit->SetAttributeByName(&attribute, text.c_str());
}

// A switched-on unit of the main file, named.
vlx::VLUnit* MakeUnit(const char* className, const std::string& name)
{
    vlx::VLUnitFactory* factory = Factory();
    vlx::VLUnit* unit = nullptr;
    const int classIndex = factory->FindClassByName(className);
    if (classIndex < 0 || factory->CreateUnitOfClass(classIndex, &unit, 0, 0, 0) != 0 || !unit) return nullptr;
    if (!name.empty()) SetValue(unit, "Name", name);
    unit->SetParentActive(true);
    unit->UpdateActive();
    return unit;
}

bool ScriptFinished(vlx::VLUnit* unit)
{
    lua_State* L = unit->ScriptState();
    if (!L) return false;
    lua_getglobal(L, "finished");
    const bool finished = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return finished;
}

// The seconds of a new unit's script's main chunk, which ends by setting
// `finished`; negative when it did not get there. The unit is left in *runner.
double TimeScript(Host& host, const std::string& name, const std::string& code, vlx::VLUnit** runner = nullptr)
{
    const fs::path file = host.Dir() / (name + ".lua");
    std::ofstream(file) << "VLLua.LoadLibrary('VLUnitFactory')\n" << code << "\nfinished = true\n";
    vlx::VLUnit* unit = MakeUnit("Unit", name);
    if (!unit) return -1;
    const double start = ThreadSeconds();
    SetValue(unit, "Script", vlos::ToEnginePath(file.string()));
    const double seconds = ThreadSeconds() - start;
    if (runner) *runner = unit;
    return ScriptFinished(unit) ? seconds : -1;
}

// The seconds of a call of a global function of the unit's script.
double TimeCall(vlx::VLUnit* unit, const char* function)
{
    vlx::SScriptArg result;
    const double start = ThreadSeconds();
    const int status = unit->CallScript(function, 0, nullptr, &result);
    const double seconds = ThreadSeconds() - start;
    return status == 0 ? seconds : -1;
}

std::string Count(int n) { return std::to_string(n); }

double CopyUnits(const fs::path& bin, int n)
{
    Host host(bin);
    if (!host.Started() || !MakeUnit("Unit", "Source")) return -1;
    return TimeScript(host, "Runner",
                      "local F = VLUnitFactory\nlocal s = F.GetUnit('Source')\n"
                      "for i = 1, " + Count(n) + " do F.CopyUnit(s) end");
}

double CopyChildUnits(const fs::path& bin, int n)
{
    Host host(bin);
    vlx::VLUnit* holder = host.Started() ? MakeUnit("Unit", "Holder") : nullptr;
    vlx::VLUnit* source = holder ? MakeUnit("Unit", "Source") : nullptr;
    if (!source || source->SetParent(holder->GetIndex()) != 0) return -1;
    return TimeScript(host, "Runner",
                      "local F = VLUnitFactory\nlocal s = F.GetUnit('Source')\n"
                      "for i = 1, " + Count(n) + " do F.CopyUnit(s) end");
}

double QuitWithChain2D(const fs::path& bin, int n)
{
    Host host(bin);
    if (!host.Started()) return -1;
    vlx::VLUnit* parent = nullptr;
    for (int i = 0; i < n; ++i) {
        vlx::VLUnit* unit = MakeUnit("Rect", std::string());
        if (!unit || (parent && unit->SetParent(parent->GetIndex()) != 0)) return -1;
        parent = unit;
    }
    return host.Quit();
}

double QuitWithChildren(const fs::path& bin, int n)
{
    Host host(bin);
    vlx::VLUnit* holder = host.Started() ? MakeUnit("Unit", "Holder") : nullptr;
    if (!holder) return -1;
    const std::string children = "Children";
    std::string list;
    for (int i = 0; i < n; ++i) {
        vlx::VLUnit* unit = MakeUnit("Unit", std::string());
        if (!unit) return -1;
        list += std::to_string(unit->GetIndex()) + "|";
    }
    holder->SetAttributeByName(&children, list.c_str());
    if (holder->GetChildren()->Count() != n) return -1;
    return host.Quit();
}

double StartWithConfig(const fs::path& bin, int kilobytes)
{
    const double start = ThreadSeconds();
    Host host(bin, [&](const fs::path& dir) {
        std::ofstream out(dir / "config.ini", std::ios::app);
        out << "\n[Padding]\n";
        const std::string line = "UnusedKeyOfThePadding=a value nobody reads, there to make the file long\n";
        for (std::size_t written = 0; written < std::size_t(kilobytes) * 1024; written += line.size()) out << line;
    });
    return host.Started() ? ThreadSeconds() - start : -1;
}

// A page of 16-pixel cells whose every printable character is a block.
void WriteFontPage(const fs::path& path)
{
    vlxtest::TestImage page{256, 256, std::vector<vlx::u32>(256 * 256, 0x00FFFFFFu)};
    for (int c = 33; c < 127; ++c)
        for (int y = 2; y < 14; ++y)
            for (int x = 3; x < 12; ++x) page.pixels[std::size_t((c / 16) * 16 + y) * 256 + (c % 16) * 16 + x] = 0xFFFFFFFFu;
    vlxtest::TgaOptions options;
    options.depth = 32;
    options.topDown = true;
    std::ofstream(path, std::ios::binary) << vlxtest::MakeTga(page, options);
}

// Lines of 80 characters; the step is the change of the text and the frame that draws it.
double DrawText(const fs::path& bin, int n)
{
    Host host(bin, [](const fs::path& dir) { WriteFontPage(dir / "font.tga"); });
    if (!host.Started()) return -1;
    auto* font = dynamic_cast<vlx::VLGUIFont*>(MakeUnit("GUIFont", "Font"));
    vlx::VLUnit* text = font ? MakeUnit("GUIText", "Text") : nullptr;
    if (!text) return -1;
    const std::string page = vlos::ToEnginePath((host.Dir() / "font.tga").string());
    font->SetImages(&page);
    SetValue(text, "Font", std::to_string(font->GetIndex()));
    std::string value;
    for (int i = 0; i < n; ++i) value += i % 80 == 79 ? '\n' : char('A' + i % 26);
    bool keepRunning = true;
    for (int frame = 0; frame < 3; ++frame) RunHostFrame(host.Core(), &keepRunning, [](Clock::time_point) {});
    const double start = ThreadSeconds();
    SetValue(text, "Text", value);
    RunHostFrame(host.Core(), &keepRunning, [](Clock::time_point) {});
    return ThreadSeconds() - start;
}

double FindUnitsByName(const fs::path& bin, int n)
{
    Host host(bin);
    if (!host.Started()) return -1;
    for (int i = 0; i < n; ++i)
        if (!MakeUnit("Unit", "U" + std::to_string(i))) return -1;
    return TimeScript(host, "Runner",
                      "local F = VLUnitFactory\nlocal found = 0\nfor i = 0, " + Count(n - 1) +
                          " do if F.GetUnit('U' .. i).Name == 'U' .. i then found = found + 1 end end\n"
                          "if found ~= " + Count(n) + " then return end");
}

double MakeUnitsFromScript(const fs::path& bin, int n)
{
    Host host(bin);
    if (!host.Started()) return -1;
    return TimeScript(host, "Runner", "made = {}\nfor i = 1, " + Count(n) + " do made[i] = VLUnitFactory.CreateUnit('Unit') end");
}

// The seconds of a call of `function`, which runs `step` for each of the N
// units a main chunk made (`made[i]`), with `p` the unit "Holder"; the units
// are made under it when `children`.
double TimeStepOverMadeUnits(const fs::path& bin, int n, bool children, const char* function, const char* step)
{
    Host host(bin);
    if (!host.Started() || !MakeUnit("Unit", "Holder")) return -1;
    vlx::VLUnit* runner = nullptr;
    if (TimeScript(host, "Runner",
                   "made = {}\nlocal p = VLUnitFactory.GetUnit('Holder')\n"
                   "for i = 1, " + Count(n) + " do made[i] = VLUnitFactory.CreateUnit('Unit')" +
                       (children ? " made[i].Parent = p" : "") + " end\n"
                   "function " + function + "() local p = VLUnitFactory.GetUnit('Holder') for i = 1, #made do " + step +
                       " end end",
                   &runner) < 0)
        return -1;
    return TimeCall(runner, function);
}

double CloseUnitsFromScript(const fs::path& bin, int n)
{
    return TimeStepOverMadeUnits(bin, n, false, "CloseAll", "VLUnitFactory.CloseUnit(made[i])");
}

double CloseChildrenFromScript(const fs::path& bin, int n)
{
    return TimeStepOverMadeUnits(bin, n, true, "CloseAll", "VLUnitFactory.CloseUnit(made[i])");
}

double JoinOneParent(const fs::path& bin, int n)
{
    return TimeStepOverMadeUnits(bin, n, false, "Join", "made[i].Parent = p");
}

double LeaveOneParent(const fs::path& bin, int n)
{
    return TimeStepOverMadeUnits(bin, n, true, "Leave", "made[i].Parent = nil");
}

double LeaveOneParentLastFirst(const fs::path& bin, int n)
{
    return TimeStepOverMadeUnits(bin, n, true, "Leave", "made[#made + 1 - i].Parent = nil");
}

double FillChildrenList(const fs::path& bin, int n)
{
    return TimeStepOverMadeUnits(bin, n, false, "Fill", "p.Children[i - 1] = made[i]");
}

double PairUpByChildren(const fs::path& bin, int n)
{
    return TimeStepOverMadeUnits(bin, n, false, "Pair", "if i % 2 == 1 then made[i].Children[0] = made[i + 1] end");
}

double LongScript(const fs::path& bin, int n)
{
    Host host(bin);
    if (!host.Started()) return -1;
    std::string code = "local x = 0\n";
    for (int i = 0; i < n; ++i) code += "x = x + " + std::to_string(i % 10) + "\n";
    return TimeScript(host, "Runner", code);
}

// The class table of the files of an include chain: the plain unit alone.
const char* const kUnitClassTable =
    "<Classes>\n"
    "<C0 Name=\"Unit\" UID=\"003D29C14B38FBC8\" NbAttrs=\"15\" Script=\"\" ShareLua=\"0\" Parent=\"-1\"><Attr>\n"
    "<Name UID=\"00200979E573C234\" /><Flags UID=\"000764128619D23E\" /><Enabled UID=\"00183357A5F94083\" />\n"
    "<Children UID=\"0012DAFBE3D7BAC8\" /><Script UID=\"00062A2EB2239439\" /><Uid UID=\"005749C3F337FEA0\" />\n"
    "<Index UID=\"0022B30F84B3ABD8\" /><Class UID=\"001F93675F28567E\" /><Parent UID=\"003DA57E889D1B5E\" />\n"
    "<Vlx UID=\"002CDA029353EC74\" /><Layer UID=\"006AE992B5CB0A4C\" /><ParentEnabled UID=\"0011944A35A58936\" />\n"
    "<Cameras UID=\"005BC527B3281A50\" /><EditorFolder UID=\"00358CAA279D71F6\" /><MemAllocated UID=\"0030E0A7B720769E\" />\n"
    "</Attr></C0>\n"
    "</Classes>\n";

// The UID of unit i of a series numbered from base, as a file writes it.
std::string ChainUid(int i, unsigned long long base)
{
    char uid[24];
    std::snprintf(uid, sizeof uid, "%016llX", base + static_cast<unsigned long long>(i));
    return uid;
}

// d(i) in its file, its script including the next file under it; with a
// child, d(i) lists e(i) of the same file in its Children, which the load
// finds by UID.
void WriteChainFile(const fs::path& path, int i, bool withChild)
{
    const std::string children =
        withChild ? "<Children v=\"1\" v0=\"" + ChainUid(i, 0x0056780000000001ull) + "\" />\n" : "<Children v=\"0\" />\n";
    std::ofstream out(path);
    out << "<XVLXHeader ID=\"004B4D004C460046\" Version=\"65543\" />\n"
        << "<Units Version=\"131075\" NbUnits=\"" << (withChild ? 2 : 1) << "\" NbClasses=\"1\">\n"
        << kUnitClassTable << "<U0 cl=\"0\">\n<Name v=\"d" << i << "\" />\n" << children
        << "<Script v=\"inc.lua\" />\n<Uid v=\"" << ChainUid(i, 0x0012340000000001ull) << "\" />\n</U0>\n";
    if (withChild) {
        out << "<U1 cl=\"0\">\n<Name v=\"e" << i << "\" />\n<Children v=\"0\" />\n<Uid v=\""
            << ChainUid(i, 0x0056780000000001ull) << "\" />\n</U1>\n";
    }
    out << "</Units>\n";
}

// The main load of a file whose unit includes the next file under itself,
// and so on N files deep: each file loads in a round of the load's includes.
double LoadChain(const fs::path& bin, int n, bool withChild)
{
    Host host(bin);
    if (!host.Started()) return -1;
    const fs::path dir = host.Dir();
    std::ofstream(dir / "inc.lua") << "function OnInit()\n"
                                      "  VLLua.LoadLibrary('VLUnitFactory')\n"
                                      "  VLLua.LoadLibrary('base')\n"
                                      "  VLLua.LoadLibrary('string')\n"
                                      "  local at = tonumber(string.sub(self.Name, 2))\n"
                                      "  if at < " << n << " then VLUnitFactory.Include('inc' .. (at + 1) .. '.xvlx', self.Name) end\n"
                                      "end\n";
    WriteChainFile(dir / "main.xvlx", 0, withChild);
    for (int i = 1; i <= n; ++i) WriteChainFile(dir / ("inc" + std::to_string(i) + ".xvlx"), i, withChild);
    const double start = ThreadSeconds();
    if (host.Core()->LoadProject(vlos::ToEnginePath((dir / "main.xvlx").string()), 0) != 0) return -1;
    const double seconds = ThreadSeconds() - start;
    vlx::IVLUnit* leaf = nullptr;
    vlx::IVLUnit* aboveLeaf = nullptr;
    const std::string leafName = "d" + std::to_string(n);
    const std::string aboveName = "d" + std::to_string(n - 1);
    if (Factory()->FindUnit(leafName.c_str(), nullptr, &leaf) != 0 || !leaf) return -1;
    if (n > 0 && (Factory()->FindUnit(aboveName.c_str(), nullptr, &aboveLeaf) != 0 || !aboveLeaf ||
                  leaf->GetParent() != aboveLeaf->GetIndex()))
        return -1;
    if (withChild) {
        const std::string childName = "e" + std::to_string(n);
        vlx::IVLUnit* child = nullptr;
        if (Factory()->FindUnit(childName.c_str(), nullptr, &child) != 0 || !child ||
            child->GetParent() != leaf->GetIndex())
            return -1;
    }
    return seconds;
}

double LoadIncludeChain(const fs::path& bin, int n) { return LoadChain(bin, n, false); }

// The same chain, each file's unit listing a child of its own file.
double LoadIncludeChainWithChildren(const fs::path& bin, int n) { return LoadChain(bin, n, true); }

vlx::VLUnit* NamedUnit(const std::string& name)
{
    vlx::IVLUnit* unit = nullptr;
    return Factory()->FindUnit(name.c_str(), nullptr, &unit) == 0 ? vlx::VLUnit::Of(unit) : nullptr;
}

// s(i) alone, or with t(i) listed in its Children: the small files a script loads one after another.
void WriteSmallFile(const fs::path& path, int i, bool withChild)
{
    const std::string children =
        withChild ? "<Children v=\"1\" v0=\"" + ChainUid(i, 0x00BC000000000001ull) + "\" />\n" : "<Children v=\"0\" />\n";
    std::ofstream out(path);
    out << "<XVLXHeader ID=\"004B4D004C460046\" Version=\"65543\" />\n"
        << "<Units Version=\"131075\" NbUnits=\"" << (withChild ? 2 : 1) << "\" NbClasses=\"1\">\n"
        << kUnitClassTable << "<U0 cl=\"0\">\n<Name v=\"s" << i << "\" />\n" << children << "<Uid v=\""
        << ChainUid(i, 0x00AB000000000001ull) << "\" />\n</U0>\n";
    if (withChild) {
        out << "<U1 cl=\"0\">\n<Name v=\"t" << i << "\" />\n<Children v=\"0\" />\n<Uid v=\""
            << ChainUid(i, 0x00BC000000000001ull) << "\" />\n</U1>\n";
    }
    out << "</Units>\n";
}

// A main chunk that loads N files one after another beside the project's
// own, each with LoadVLX and EndLoad: every other file holds a unit and its
// child, the others one unit.
double LoadFilesFromScript(const fs::path& bin, int n)
{
    Host host(bin);
    if (!host.Started()) return -1;
    const fs::path dir = host.Dir();
    for (int i = 0; i <= n; ++i) WriteSmallFile(dir / ("s" + std::to_string(i) + ".xvlx"), i, i % 2 == 1);
    if (host.Core()->LoadProject(vlos::ToEnginePath((dir / "s0.xvlx").string()), 0) != 0) return -1;
    const double seconds = TimeScript(host, "Runner",
                                      "VLLua.LoadLibrary('VLCore')\nfor i = 1, " + Count(n) +
                                          " do VLUnitFactory.LoadVLX('s' .. i .. '.xvlx') VLCore.EndLoad() end");
    if (seconds < 0 || n == 0) return seconds;
    vlx::VLUnit* last = NamedUnit("s" + std::to_string(n));
    vlx::VLUnit* first = NamedUnit("s1");
    vlx::VLUnit* child = NamedUnit("t1");
    if (!last || !first || !child || !last->IsActive() || !child->IsActive() || child->GetParent() != first->GetIndex())
        return -1;
    return seconds;
}

struct Workload {
    const char* name;
    const char* what;
    int n;
    bool baseline;
    double (*run)(const fs::path&, int);
};

const Workload kWorkloads[] = {
    {"copy", "CopyUnit of one unit, N times from a main chunk", 1000, false, &CopyUnits},
    {"copy-child", "CopyUnit of a child, N times (N siblings)", 1000, false, &CopyChildUnits},
    {"quit-chain2d", "quit with a chain of N Rects", 200, true, &QuitWithChain2D},
    {"quit-children", "quit with one unit of N children", 20000, true, &QuitWithChildren},
    {"config", "start with N KB of config.ini", 1024, true, &StartWithConfig},
    {"text", "set and draw a GUIText of N characters", 20000, true, &DrawText},
    {"find", "GetUnit by name, N units, N times", 2000, false, &FindUnitsByName},
    {"create", "CreateUnit N times from a main chunk", 5000, false, &MakeUnitsFromScript},
    {"close", "CloseUnit of N units from a script", 5000, false, &CloseUnitsFromScript},
    {"close-children", "CloseUnit of N children of one unit, first first", 5000, false, &CloseChildrenFromScript},
    {"join", "N units' Parent set to one unit", 5000, false, &JoinOneParent},
    {"leave", "N children leave one unit, first first", 5000, false, &LeaveOneParent},
    {"leave-last", "N children leave one unit, last first", 5000, false, &LeaveOneParentLastFirst},
    {"children-list", "Children element i set to unit i, N units", 500, false, &FillChildrenList},
    {"children-pairs", "Children element 0 set on N / 2 units", 2000, false, &PairUpByChildren},
    {"script", "main chunk of N lines", 10000, false, &LongScript},
    {"include-chain", "main load of a file including a chain of N files", 1000, true, &LoadIncludeChain},
    {"include-chain-children", "the same, each file's unit listing a child of its file", 1000, true,
     &LoadIncludeChainWithChildren},
    {"script-loads", "N small files loaded one after another by a script", 300, false, &LoadFilesFromScript},
};

const Workload* FindWorkload(const char* name)
{
    for (const Workload& w : kWorkloads)
        if (std::strcmp(w.name, name) == 0) return &w;
    return nullptr;
}

// The host refuses to start beside a running copy of itself: a run keeps its
// instance lock in a folder of its own, so that hosts other programs of the
// machine run do not stop it.
double RunWithOwnLock(const Workload& w, int n)
{
    const fs::path folder = fs::temp_directory_path() / ("velmora-growth_bench-lock-" + std::to_string(getpid()));
    fs::create_directories(folder);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    const double seconds = w.run(ProgramFolder(), n);
    fs::remove_all(folder);
    return seconds;
}

// One run in a child process of its own; negative when it failed.
double RunApart(const Workload& w, int n)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The host's start-up lines (no project, no sound module) would bury the table.
        if (!std::freopen("/dev/null", "w", stderr)) _exit(1);
        const double seconds = RunWithOwnLock(w, n);
        const ssize_t written = write(fds[1], &seconds, sizeof seconds);
        _exit(written == ssize_t(sizeof seconds) ? 0 : 1);
    }
    close(fds[1]);
    double seconds = -1;
    if (read(fds[0], &seconds, sizeof seconds) != ssize_t(sizeof seconds)) seconds = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The median of runs apart; negative when one failed.
double MedianRun(const Workload& w, int n, int runs)
{
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        seconds.push_back(RunApart(w, n));
        if (seconds.back() < 0) return -1;
    }
    return Median(seconds);
}

// A figure with a fixed part is the median of three runs, so that the
// difference of two of them is not the noise of a start.
bool Report(const Workload& w)
{
    const int runs = w.baseline ? 3 : 1;
    const double zero = w.baseline ? MedianRun(w, 0, runs) : 0.0;
    const double small = MedianRun(w, w.n, runs);
    const double large = MedianRun(w, w.n * 10, runs);
    if (zero < 0 || small < 0 || large < 0) {
        std::printf("%-14s %-48s failed\n", w.name, w.what);
        return false;
    }
    std::printf("%-14s %-48s N=%-6d %9.1f ms  10N %9.1f ms  ratio %6.1f\n", w.name, w.what, w.n,
                (small - zero) * 1e3, (large - zero) * 1e3, (large - zero) / (small - zero));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    g_mainThread = pthread_self();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("VELMORA_NO_DIALOGS", "1", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (argc == 3 && std::atoi(argv[2]) >= 0 && FindWorkload(argv[1])) {
        const double seconds = RunWithOwnLock(*FindWorkload(argv[1]), std::atoi(argv[2]));
        std::printf("%s %s: %.1f ms\n", argv[1], argv[2], seconds * 1e3);
        return seconds < 0 ? 1 : 0;
    }
    std::printf("baseline taken off where a fixed part is measured; linear cost: ratio about 10\n");
    int failures = 0;
    for (const Workload& w : kWorkloads) {
        bool chosen = argc == 1;
        for (int i = 1; i < argc; ++i) chosen = chosen || std::strcmp(argv[i], w.name) == 0;
        if (chosen && !Report(w)) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
