#pragma once
// The whole host started as Startup starts it, from a fresh temporary folder
// made current; the host stops and the folder goes with the session.
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include "core/HostCore.h"
#include "core/StartupApplication.h"
#include "core/VLCore.h"
#include "platform/os/OsWindow.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/VLScreenMode.h"

class HostSession {
public:
    // The folder is named after the program; write fills it before the start.
    template <class Write>
    HostSession(const char* program, const std::filesystem::path& bin, Write write)
        : program_(program),
          bin_(bin),
          dir_(std::filesystem::temp_directory_path() /
               ("velmora-" + std::string(program) + "-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(dir_);
        write(dir_);
        std::filesystem::current_path(dir_);
    }
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;
    ~HostSession()
    {
        vlx::ShutdownApplication();
        std::filesystem::current_path(bin_);
        std::filesystem::remove_all(dir_);
    }

    // The core, active; null when the host did not start. It fails on the
    // absent project (and the absent sound device) yet leaves the core running
    // an empty project; a copy of Startup already running stops it.
    vlx::VLCore* Start()
    {
        vlx::InitApplication();
        vlx::VLCore* core = vlx::VLCore::Instance();
        if (!core) return nullptr;
        SizeWindow(core);
        core->SetActivation(1);
        return core;
    }
    // Says what failed; the exit code of a failed run.
    int Fail(const char* message) const
    {
        std::fprintf(stderr, "%s: %s\n", program_, message);
        return 1;
    }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    // The absent project ends the start before the host gives a windowed
    // device's window the screen mode's size, as it does once a project
    // loads; without this the window keeps its first size, and every
    // present stretches the back buffer into it.
    static void SizeWindow(vlx::VLCore* core)
    {
        auto* device = vlx::HostQuery<vlx::IVLGraphicDevice>();
        auto* window = static_cast<vlos::OsWindow*>(core->GetRenderWindow());
        if (!device || !window) return;
        const vlx::VLScreenMode* mode = device->GetScreenMode();
        if (!mode || mode->fullscreen) return;
        window->SetStyle(vlos::OS_WS_OVERLAPPEDWINDOW);
        const vlos::OsRect client = window->GetClientRect();
        const vlos::OsRect outer = window->GetWindowRect();
        window->SetSize(mode->width + (outer.Width() - client.Width()), mode->height + (outer.Height() - client.Height()));
    }

    const char* program_;
    std::filesystem::path bin_;
    std::filesystem::path dir_;
};
