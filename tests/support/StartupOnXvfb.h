#pragma once
// The built Startup program on an X server of the test's own (Xvfb, with no
// window manager), as a player runs it: its window read back from the
// server's screen, keys typed into it.
#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "XvfbServer.h"

namespace vlxtest {

struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// Pixels as 0xRRGGBB, top row first.
struct ScreenImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t At(int x, int y) const { return rgb[std::size_t(y) * width + x]; }
};

class StartupOnXvfb {
public:
    // Whether an Xvfb program is on the PATH.
    static bool XvfbInstalled();
    // Gives a project folder links to the built modules and shaders of binDir,
    // as scripts/run-project.sh does.
    static void LinkBuiltEngine(const std::string& folder, const std::string& binDir);
    // Whether two 0xRRGGBB colours are equal within a tolerance per channel.
    static bool SameColour(std::uint32_t a, std::uint32_t b, int tolerance);

    StartupOnXvfb();
    ~StartupOnXvfb();
    StartupOnXvfb(const StartupOnXvfb&) = delete;
    StartupOnXvfb& operator=(const StartupOnXvfb&) = delete;

    bool ServerRuns() const { return display_ != nullptr; }
    // Runs binDir/Startup in the folder on the server's display (SDL's X11
    // driver, silent sound, no dialogs), standard error to stderr.txt there.
    bool Start(const std::string& folder, const std::string& binDir);
    bool Running();
    // Closes the program as the desktop does (SIGTERM becomes a quit event).
    // Its exit status; -1 when it did not exit normally.
    int Close();
    // Checks `done` every tenth of a second while the program runs, for a
    // minute at most (a loaded machine takes a while to start a sanitizer build).
    bool WaitUntil(const std::function<bool()>& done);
    // The program's window as it lies on the screen; false while none is shown.
    bool FindWindow(ScreenArea* out);
    // The part of the area that lies on the screen.
    ScreenImage Grab(const ScreenArea& area);
    // Gives the window the keyboard, as a click on it would.
    void FocusWindow();
    // One key going down or up in the window (an X key symbol, e.g. 0xFF53 for Right).
    void SendKey(unsigned long keySymbol, bool down);

private:
    std::unique_ptr<XvfbServer> server_;
    void* display_ = nullptr; // Display*
    unsigned long window_ = 0;
    pid_t pid_ = -1;
};

} // namespace vlxtest
