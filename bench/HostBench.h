#pragma once
// The whole host run as Startup runs it, for the benchmarks that time its
// frames: a temporary folder holding the config.ini, the modules and the
// device's shaders, and one frame of the main loop with its parts timed.
// The project the config.ini names does not exist, so the core falls back to
// an empty project. Include after HeapCount.h and PresentTime.h, in the main file.
#include <epoxy/gl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include "BenchTiming.h"
#include "HeapCount.h"
#include "PresentTime.h"
#include "core/VLCore.h"
#include "platform/os/OsMessage.h"

// The folder of this program, where modules/ and shaders/ are built.
inline std::filesystem::path ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

// An 800x600 window without vsync or frame cap, no sound device needed, the
// named modules and the shaders linked from the program's folder.
inline void WriteHostFolder(const std::filesystem::path& dir, const std::filesystem::path& bin,
                            const std::string& applicationName, std::initializer_list<const char*> modules)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir / "modules");
    for (const char* module : modules) fs::create_symlink(bin / "modules" / module, dir / "modules" / module);
    fs::create_directory_symlink(bin / "shaders", dir / "shaders");
    std::ofstream(dir / "config.ini") << "[STARTUP]\nAPPLICATION_NAME=" << applicationName
                                      << "\nVLX=absent.vlx\nFPS_CAP=0\n\n"
                                         "[VIEWPORT]\nSHOWFPS=0\nCHECK_DXT=0\nFullscreen=0\nScreenWidth=800\n"
                                         "ScreenHeight=600\nVSync=0\n\n[General]\nLogOnDisk=0\nNeedSoundDevice=0\n";
}

// One frame's times in seconds and the main thread's allocations of its update and render.
struct HostFrame {
    double total = 0, update = 0, render = 0, present = 0, finish = 0;
    unsigned long long updateAllocations = 0, renderAllocations = 0;
};

// Messages, update, render (present included) and glFinish; beforeRender is
// given the render's start time just before the render.
template <class BeforeRender>
HostFrame RunHostFrame(vlx::VLCore* core, bool* keepRunning, BeforeRender beforeRender)
{
    HostFrame f;
    const auto start = Clock::now();
    vlos::OsMessage message;
    while (vlos::PeekMessage(&message)) {
        vlos::TranslateMessage(message);
        vlos::DispatchMessage(message);
    }
    const unsigned long long beforeUpdate = g_mainAllocations;
    const auto updateStart = Clock::now();
    core->Update(keepRunning);
    f.update = Seconds(updateStart);
    const unsigned long long renderFrom = g_mainAllocations;
    g_presentSeconds = 0.0;
    const auto renderStart = Clock::now();
    beforeRender(renderStart);
    core->Render();
    f.render = Seconds(renderStart);
    f.present = g_presentSeconds;
    f.updateAllocations = renderFrom - beforeUpdate;
    f.renderAllocations = g_mainAllocations - renderFrom;
    const auto finishStart = Clock::now();
    glFinish();
    f.finish = Seconds(finishStart);
    f.total = Seconds(start);
    return f;
}
