#pragma once
// The built Startup program on an X server of the test's own (Xvfb, bare or
// with a window manager), as a player runs it: its window read back from the
// server's screen, keys typed into it, stopped as a desktop or a terminal does.
#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "XWindowManager.h"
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

enum class Desktop { Bare, WindowManager };
enum class Dialogs { Hidden, Shown };

class StartupOnXvfb {
public:
    // Whether an Xvfb program is on the PATH.
    static bool XvfbInstalled();
    // Whether the window manager's program (openbox) is on the PATH.
    static bool WindowManagerInstalled();
    // Gives a project folder links to the built modules and shaders of binDir,
    // as scripts/run-project.sh does.
    static void LinkBuiltEngine(const std::string& folder, const std::string& binDir);
    // Whether two 0xRRGGBB colours are equal within a tolerance per channel.
    static bool SameColour(std::uint32_t a, std::uint32_t b, int tolerance);
    // Whether a process is there and has not ended.
    static bool ProcessRuns(pid_t pid);

    explicit StartupOnXvfb(Desktop desktop = Desktop::Bare);
    ~StartupOnXvfb();
    StartupOnXvfb(const StartupOnXvfb&) = delete;
    StartupOnXvfb& operator=(const StartupOnXvfb&) = delete;

    // The server runs, and so does the window manager asked for.
    bool ServerRuns() const { return display_ != nullptr && (!manager_ || manager_->Manages()); }
    // Runs binDir/Startup in the folder on the server's display (SDL's X11
    // driver, silent sound, message boxes on the screen or on standard error
    // only), standard error to stderr.txt there, in a process group of its own.
    bool Start(const std::string& folder, const std::string& binDir, Dialogs dialogs = Dialogs::Hidden);
    bool Running();
    // Each gives the program's exit status, -1 when it did not exit normally
    // or ran on for a minute after (then it is killed).
    // Closes the program as the desktop does (SIGTERM becomes a quit event).
    int Close();
    // Ctrl+C in its terminal: SIGINT to its process group.
    int Interrupt();
    // SIGKILL to the program alone, as when it crashes or is killed outright.
    int Kill();
    // Waits for the program to end by itself.
    int WaitForExit();
    // The processes the program started that are still there.
    std::vector<pid_t> Children() const;
    // Checks `done` every tenth of a second while the program runs, for a
    // minute at most (a loaded machine takes a while to start a sanitizer build).
    bool WaitUntil(const std::function<bool()>& done);
    // The program's window as it lies on the screen, inside the frame a
    // window manager gives it; false while none is shown.
    bool FindWindow(ScreenArea* out);
    // The message box shown, as FindWindow; it takes the keys sent after.
    bool FindDialog(ScreenArea* out);
    // The part of the area that lies on the screen.
    ScreenImage Grab(const ScreenArea& area);
    // Gives the window the keyboard, as a click on it would.
    void FocusWindow();
    // One key going down or up in the window (an X key symbol, e.g. 0xFF53 for Right).
    void SendKey(unsigned long keySymbol, bool down);

private:
    int Stop(int signal, pid_t to);
    bool FindShown(bool dialog, ScreenArea* out);

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XWindowManager> manager_;
    void* display_ = nullptr; // Display*
    unsigned long window_ = 0;
    pid_t pid_ = -1;
};

} // namespace vlxtest
