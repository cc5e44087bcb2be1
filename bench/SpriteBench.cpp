// The standard sprite workload, comparable with other engines: an 800x600
// window without vsync, N sprites of one 32x32 RGBA image moved by one class
// script shared by all of them (self = the unit) with a fixed step of 1/60 s,
// bouncing at the window's edges. 30 warm-up frames, then 300 timed frames,
// each ended by glFinish. One line per run: frame time median and p95, mean
// update, draw and present times, GL draw calls and heap allocations per frame.
//
// Mode `text` draws N GUIText units of 40 characters of a bitmap font instead
// (a 256x256 page of 16-pixel cells, each printable character a 9-column block).
// Mode `particles` draws N live particles from 20 ParticleEmitter units in a
// row, each emitting N/20 a second for a life of one second from its point,
// as particle_bench does: a 16x16 white dot with soft edges drawn 0.5 units
// wide, starting at up to 1 unit/s on each axis, falling at 2 units/s^2 and
// fading out over its last 0.3 s, blended, seen by an orthogonal camera of 24
// pixels a unit. The host's fixed step is 16 ms. 63 more warm-up frames (one
// lifetime) come first, so that the timed frames see the steady state. The
// 3D module's pool holds 10,000 particles.
//
// Mode `startup` starts the host, draws one sprite, and leaves the process as
// soon as the first frame is presented, for timing start-up from outside.
//
// Without arguments it runs modes `one` and `two` for 10,000 and 1,000 units,
// `text` for 1,000 and `particles` for 10,000, each in a child process of its
// own; `sprite_bench one|two|text|particles N` and `sprite_bench startup` run
// one case. The whole host starts as Startup does, from a temporary folder
// holding the config.ini, the device module (and for particles the 3D module)
// and the device's shaders; the project named there does not exist, so the
// core falls back to an empty project.
#include <epoxy/gl.h>
#include <lua.hpp>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include "BenchTiming.h"
#include "DrawCallCount.h"
#include "HeapCount.h"
#include "HostBench.h"
#include "HostSession.h"
#include "PresentTime.h"
#include "core/StartupApplication.h"
#include "core/VLAllocatorSetup.h"
#include "core/VLCore.h"
#include "gui/VLGUIFont.h"
#include "gui/VLGUIText.h"
#include "platform/os/OsMessage.h"
#include "platform/os/OsPath.h"
#include "tests/support/ImageFixtures.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "units3d/VLUnitCamera.h"
#include "units3d/VLUnitParticleEmitter.h"
#include "vlx/IVLUnit.h"
#include "vlx/SUnitClassInfos.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- the workload

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSize = 32;
constexpr int kWarmUpFrames = 30;
constexpr int kFrames = 300;
constexpr vlx::u64 kClassUid = 0x0053A1B2C3D4E5F6ull;
constexpr int kEmitters = 20;
constexpr int kFillFrames = 63;
constexpr int kDotSize = 16;
constexpr float kPixelsPerUnit = 24;

// Each unit's position and speed live in the shared state, keyed by its name,
// so that a call reads one table.
const char kClassScript[] = R"(VLLua.LoadLibrary('math')
local floor = math.floor
local dt, right, bottom = 1 / 60, 800 - 32, 600 - 32
function OnUpdate()
    local u = Units[self.Name]
    local x, y = u[1] + u[3] * dt, u[2] + u[4] * dt
    if x < 0 then x, u[3] = -x, -u[3] elseif x > right then x, u[3] = 2 * right - x, -u[3] end
    if y < 0 then y, u[4] = -y, -u[4] elseif y > bottom then y, u[4] = 2 * bottom - y, -u[4] end
    u[1], u[2] = x, y
    self.Position_X = floor(x + 0.5)
    self.Position_Y = floor(y + 0.5)
end
)";

vlxtest::TestImage Square(vlx::u32 colour)
{
    vlxtest::TestImage image{kSize, kSize, std::vector<vlx::u32>(kSize * kSize, colour)};
    for (int i = 0; i < kSize; ++i) {
        image.pixels[std::size_t(i)] = 0xFF000000u;
        image.pixels[std::size_t(kSize - 1) * kSize + std::size_t(i)] = 0xFF000000u;
    }
    return image;
}

constexpr int kTextLength = 40;

vlxtest::TestImage FontPage()
{
    vlxtest::TestImage page{256, 256, std::vector<vlx::u32>(256 * 256, 0x00FFFFFFu)};
    for (int c = 33; c < 127; ++c)
        for (int y = 2; y < 14; ++y)
            for (int x = 3; x < 12; ++x)
                page.pixels[std::size_t((c / 16) * 16 + y) * 256 + std::size_t((c % 16) * 16 + x)] = 0xFFFFFFFFu;
    return page;
}

// White, its alpha falling from full to none over the two pixels at the edge of its disc.
vlxtest::TestImage Dot()
{
    vlxtest::TestImage image{kDotSize, kDotSize, std::vector<vlx::u32>(kDotSize * kDotSize)};
    const double centre = kDotSize / 2.0;
    for (int y = 0; y < kDotSize; ++y)
        for (int x = 0; x < kDotSize; ++x) {
            const double edge = (centre - std::hypot(x + 0.5 - centre, y + 0.5 - centre)) / 2;
            const auto alpha = vlx::u32(std::clamp(edge, 0.0, 1.0) * 255 + 0.5);
            image.pixels[std::size_t(y * kDotSize + x)] = alpha << 24 | 0x00FFFFFFu;
        }
    return image;
}

void WriteFolder(const fs::path& dir, const fs::path& bin, bool particles)
{
    if (particles) {
        WriteHostFolder(dir, bin, "Sprite bench", {"VLD3D.so", "VL3D.so"});
        std::ofstream(dir / "config.ini", std::ios::app) << "FIXED_DT=16\n";
    } else {
        WriteHostFolder(dir, bin, "Sprite bench", {"VLD3D.so"});
    }
    vlxtest::TgaOptions options;
    options.depth = 32;
    const std::string red = vlxtest::MakeTga(Square(0xC0FF4040u), options);
    const std::string blue = vlxtest::MakeTga(Square(0xC04060FFu), options);
    std::ofstream(dir / "red.tga", std::ios::binary).write(red.data(), std::streamsize(red.size()));
    std::ofstream(dir / "blue.tga", std::ios::binary).write(blue.data(), std::streamsize(blue.size()));
    const std::string dot = vlxtest::MakeTga(Dot(), options);
    std::ofstream(dir / "dot.tga", std::ios::binary).write(dot.data(), std::streamsize(dot.size()));
    std::ofstream(dir / "bench_sprite.lua") << kClassScript;
    options.topDown = true;
    const std::string font = vlxtest::MakeTga(FontPage(), options);
    std::ofstream(dir / "font.tga", std::ios::binary).write(font.data(), std::streamsize(font.size()));
}

void SetText(vlx::VLUnitFactory* factory, vlx::VLUnit* unit, const char* attribute, int element,
             const std::string& text)
{
    factory->SetAttributeFromText(unit->GetIndex(), factory->FindAttribute(unit->GetClassIndex(), attribute), element,
                                  text, false);
}

std::string PositionText(vlx::VLUnit* unit)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    const int attribute = factory->FindAttribute(unit->GetClassIndex(), "Position~X~Y");
    std::string x, y;
    factory->GetAttributeText(unit->GetIndex(), attribute, 0, &x);
    factory->GetAttributeText(unit->GetIndex(), attribute, 1, &y);
    return x + "," + y;
}

// The first sprite, whose position shows that the class script ran.
vlx::VLUnit* CreateSprites(const fs::path& dir, int count, bool twoImages)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    const int sprite = factory ? factory->FindClassByName("Sprite") : -1;
    if (sprite < 0) return nullptr;
    vlx::SUnitClassInfos infos;
    infos.name = "BenchSprite";
    infos.uid = kClassUid;
    infos.parentIndex = sprite;
    infos.script = vlos::ToEnginePath((dir / "bench_sprite.lua").string());
    infos.shareLua = 1;
    int benchClass = -1;
    if (factory->RegisterClass(&infos, &benchClass) != 0) return nullptr;
    factory->CreateAllClassSharedStates();
    lua_State* L = nullptr;
    if (factory->GetClassData(benchClass, &L) != 0 || !L) return nullptr;

    const std::string images[2] = {vlos::ToEnginePath((dir / "red.tga").string()),
                                   vlos::ToEnginePath((dir / "blue.tga").string())};
    std::mt19937 random(20261214u);
    std::uniform_real_distribution<double> x(0.0, kWidth - kSize), y(0.0, kHeight - kSize), speed(-200.0, 200.0);
    const std::string name = "Name";
    vlx::VLUnit* first = nullptr;
    lua_newtable(L);
    for (int i = 0; i < count; ++i) {
        vlx::VLUnit* unit = nullptr;
        if (factory->CreateUnitOfClass(benchClass, &unit, 0, 0, 0) != 0 || !unit) return nullptr;
        if (!first) first = unit;
        const std::string unitName = "S" + std::to_string(i);
        unit->SetAttributeByName(&name, unitName.c_str());
        const double position[4] = {x(random), y(random), speed(random), speed(random)};
        SetText(factory, unit, "Image", 0, images[twoImages ? i % 2 : 0]);
        SetText(factory, unit, "Position~X~Y", 0, std::to_string(int(position[0] + 0.5)));
        SetText(factory, unit, "Position~X~Y", 1, std::to_string(int(position[1] + 0.5)));
        lua_createtable(L, 4, 0);
        for (int k = 0; k < 4; ++k) {
            lua_pushnumber(L, position[k]);
            lua_rawseti(L, -2, k + 1);
        }
        lua_setfield(L, -2, unitName.c_str());
        unit->SetFlags(unit->GetFlags() | vlx::UNIT_UPDATE);
        unit->SetParentActive(true);
        unit->UpdateActive();
    }
    lua_setglobal(L, "Units");
    return first;
}

vlx::VLUnit* ActiveUnit(vlx::VLUnitFactory* factory, const char* className)
{
    vlx::VLUnit* unit = nullptr;
    if (factory->CreateUnitOfClass(factory->FindClassByName(className), &unit, 0, 0, 0) != 0 || !unit) return nullptr;
    unit->SetParentActive(true);
    unit->UpdateActive();
    return unit;
}

// count texts of kTextLength characters in rows of ten; false when the units cannot be made.
bool CreateTexts(const fs::path& dir, int count)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    auto* font = factory ? dynamic_cast<vlx::VLGUIFont*>(ActiveUnit(factory, "GUIFont")) : nullptr;
    if (!font) return false;
    const std::string path = vlos::ToEnginePath((dir / "font.tga").string());
    font->SetImages(&path);
    const std::string fontIndex = std::to_string(font->GetIndex());
    const std::string fontName = "Font", textName = "Text";
    for (int i = 0; i < count; ++i) {
        auto* text = dynamic_cast<vlx::VLGUIText*>(ActiveUnit(factory, "GUIText"));
        if (!text) return false;
        text->SetAttributeByName(&fontName, fontIndex.c_str());
        std::string line;
        for (int k = 0; k < kTextLength; ++k) line += static_cast<char>(k % 8 == 7 ? ' ' : 'A' + (i + k) % 26);
        text->SetAttributeByName(&textName, line.c_str());
        const vlx::s32 position[2] = {(i % 10) * 80, (i / 10) * 6};
        text->SetPosition(position);
    }
    return true;
}

// The camera and kEmitters emitters in a row across the middle of the
// window, for count live particles; empty when a unit or the texture cannot be made.
std::vector<vlx::VLUnitParticleEmitter*> CreateEmitters(const fs::path& dir, int count)
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    auto* camera = factory ? dynamic_cast<vlx::VLUnitCamera*>(ActiveUnit(factory, "Camera")) : nullptr;
    if (!camera) return {};
    const vlx::VLVector3 eye{0, 0, -30}, target{0, 0, 0};
    camera->SetPosition(&eye);
    camera->SetTarget(&target);
    SetText(factory, camera, "Orthogonal", 0, "true");
    camera->SetOrthoScale(1 / kPixelsPerUnit);
    SetText(factory, camera, "Active", 0, "true");
    const std::string image = vlos::ToEnginePath((dir / "dot.tga").string());
    const std::string rate = std::to_string(double(count) / kEmitters);
    std::vector<vlx::VLUnitParticleEmitter*> emitters;
    for (int i = 0; i < kEmitters; ++i) {
        auto* e = dynamic_cast<vlx::VLUnitParticleEmitter*>(ActiveUnit(factory, "ParticleEmitter"));
        if (!e) return {};
        SetText(factory, e, "Position~X~Y~Z", 0, std::to_string(i - kEmitters / 2));
        for (int axis = 0; axis < 3; ++axis) SetText(factory, e, "PartDirectionDelta~X~Y~Z", axis, "2");
        SetText(factory, e, "Gravity~X~Y~Z", 1, "-2");
        SetText(factory, e, "PartsPerSec", 0, rate);
        SetText(factory, e, "PartLifetime", 0, "1");
        SetText(factory, e, "FadeOutTime", 0, "0.3");
        for (int axis = 0; axis < 2; ++axis) SetText(factory, e, "PartSize~X~Y", axis, "0.5");
        SetText(factory, e, "AlphaBlend", 0, "true");
        SetText(factory, e, "Image", 0, image);
        if (!e->Texture()) return {};
        emitters.push_back(e);
    }
    return emitters;
}

std::size_t LiveParticles(const std::vector<vlx::VLUnitParticleEmitter*>& emitters)
{
    std::size_t live = 0;
    for (const vlx::VLUnitParticleEmitter* e : emitters) live += e->Particles().size();
    return live;
}

// The finished frame read back before its present when g_keepFrame is set.
bool g_keepFrame = false;
std::vector<unsigned char> g_frame;

void KeepFrame()
{
    if (!g_keepFrame) return;
    g_frame.resize(std::size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, g_frame.data());
    g_keepFrame = false;
}

int LitPixels(const std::vector<unsigned char>& frame)
{
    int lit = 0;
    for (std::size_t i = 0; i + 3 < frame.size(); i += 4) lit += (frame[i] | frame[i + 1] | frame[i + 2]) != 0;
    return lit;
}

enum class Mode { ONE, TWO, TEXT, PARTICLES };

const char* ModeName(Mode mode)
{
    return mode == Mode::ONE ? "one" : mode == Mode::TWO ? "two" : mode == Mode::TEXT ? "text" : "particles";
}

// Starts the host with one sprite and leaves at once after its first frame.
int RunStartup(const fs::path& bin)
{
    HostSession host("sprite_bench", bin, [&](const fs::path& dir) { WriteFolder(dir, bin, false); });
    vlx::VLCore* core = host.Start();
    if (!core) return host.Fail("the host did not start (is another copy running?)");
    if (!CreateSprites(host.Dir(), 1, false)) return host.Fail("could not create the sprite");
    bool keepRunning = true;
    RunHostFrame(core, &keepRunning, [](Clock::time_point) {});
    std::error_code error;
    fs::remove_all(host.Dir(), error);
    std::fflush(stdout);
    _exit(0);
}

struct FrameFigures {
    std::vector<double> frame, update, draw, present, finish;
};

int RunCase(const fs::path& bin, Mode mode, int count)
{
    HostSession host("sprite_bench", bin,
                     [&](const fs::path& dir) { WriteFolder(dir, bin, mode == Mode::PARTICLES); });
    const auto fail = [&](const char* message) { return host.Fail(message); };
    vlx::VLCore* core = host.Start();
    if (!core) return fail("the host did not start (is another copy running?)");
    vlx::VLUnit* first = nullptr;
    std::vector<vlx::VLUnitParticleEmitter*> emitters;
    if (mode == Mode::TEXT) {
        if (!CreateTexts(host.Dir(), count)) return fail("could not create the texts");
    } else if (mode == Mode::PARTICLES) {
        emitters = CreateEmitters(host.Dir(), count);
        if (emitters.empty()) return fail("could not create the emitters (is the 3D module built?)");
    } else if (!(first = CreateSprites(host.Dir(), count, mode == Mode::TWO))) {
        return fail("could not create the sprites");
    }
    const std::string startPosition = first ? PositionText(first) : std::string();

    FrameFigures figures;
    bool keepRunning = true;
    unsigned long long updateAllocations = 0, renderAllocations = 0;
    const bool particles = mode == Mode::PARTICLES;
    const int warmUpFrames = kWarmUpFrames + (particles ? kFillFrames : 0);
    // The particles' frames are read back just before the timed frames and just after them.
    std::vector<unsigned char> before;
    g_beforePresent = &KeepFrame;
    for (int frame = 0; frame < warmUpFrames + kFrames; ++frame) {
        const bool timed = frame >= warmUpFrames;
        g_keepFrame = particles && frame == warmUpFrames - 1;
        if (frame == warmUpFrames) {
            HookDrawCalls();
            g_drawCalls = 0;
            g_allocations = 0;
            g_mainAllocations = 0;
            g_counting = true;
        }
        const HostFrame f = RunHostFrame(core, &keepRunning, [](Clock::time_point) {});
        if (frame == warmUpFrames - 1) before.swap(g_frame);
        updateAllocations += f.updateAllocations;
        renderAllocations += f.renderAllocations;
        if (!timed) continue;
        figures.frame.push_back(f.total);
        figures.update.push_back(f.update);
        figures.draw.push_back(f.render - f.present);
        figures.present.push_back(f.present);
        figures.finish.push_back(f.finish);
    }
    g_counting = false;
    const unsigned long long allocations = g_allocations, mainAllocations = g_mainAllocations;
    const unsigned long long drawCalls = g_drawCalls;
    g_keepFrame = particles;
    if (particles) RunHostFrame(core, &keepRunning, [](Clock::time_point) {});
    g_beforePresent = nullptr;
    if (first && PositionText(first) == startPosition) return fail("the sprites did not move");
    std::string particleFigures;
    if (particles) {
        const std::size_t live = LiveParticles(emitters);
        if (live < std::size_t(count) * 95 / 100 || live > std::size_t(count))
            return fail("the emitters did not keep their particles alive");
        const int lit = LitPixels(g_frame);
        if (lit < kWidth * kHeight / 100 || before == g_frame) return fail("the particles did not show or did not move");
        particleFigures = "; live particles " + std::to_string(live) + ", lit pixels " + std::to_string(lit);
    }

    const double ms = 1000.0;
    std::printf("sprite_bench mode=%s N=%d: frame median %.3f ms, p95 %.3f ms; mean update %.3f ms, draw %.3f ms, "
                "present %.3f ms, glFinish %.3f ms; GL draw calls/frame %.1f; heap allocations/frame %.2f "
                "(main thread %.2f: update %.2f, draw+present %.2f)%s\n",
                ModeName(mode), count, Percentile(figures.frame, 0.5) * ms,
                Percentile(figures.frame, 0.95) * ms, Mean(figures.update) * ms, Mean(figures.draw) * ms,
                Mean(figures.present) * ms, Mean(figures.finish) * ms, double(drawCalls) / kFrames,
                double(allocations) / kFrames, double(mainAllocations) / kFrames,
                double(updateAllocations) / kFrames, double(renderAllocations) / kFrames, particleFigures.c_str());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    g_mainThread = pthread_self();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("VELMORA_NO_DIALOGS", "1", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    const fs::path bin = ProgramFolder();
    const char* usage = "usage: sprite_bench [one|two|text|particles N | startup]\n";
    if (argc == 2 && std::string(argv[1]) == "startup") return RunStartup(bin);
    if (argc == 3) {
        const std::string name = argv[1];
        const int count = std::atoi(argv[2]);
        const Mode mode = name == "two"         ? Mode::TWO
                          : name == "text"      ? Mode::TEXT
                          : name == "particles" ? Mode::PARTICLES
                                                : Mode::ONE;
        if ((name != "one" && mode == Mode::ONE) || count <= 0) {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
        return RunCase(bin, mode, count);
    }
    if (argc != 1) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    int failures = 0;
    const std::pair<Mode, int> cases[] = {
        {Mode::ONE, 10000}, {Mode::TWO, 10000}, {Mode::ONE, 1000}, {Mode::TWO, 1000}, {Mode::TEXT, 1000},
        {Mode::PARTICLES, 10000}};
    for (const auto& c : cases) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) _exit(RunCase(bin, c.first, c.second));
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
