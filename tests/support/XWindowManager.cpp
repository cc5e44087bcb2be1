/*
 * Starts openbox with stdout and stderr sent to /dev/null, on the given display instead of any
 * inherited DISPLAY. The constructor then waits until the manager has announced itself: the root
 * window's _NET_SUPPORTING_WM_CHECK names a window whose own property names itself. It checks up
 * to 600 times, 100 ms apart, and stops early if the child exits. pid_ stays positive only while
 * there is a live child to stop; the destructor sends it SIGTERM and reaps it.
 */
#include "XWindowManager.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace vlxtest {

namespace {

// Returning 0 swallows the error, for example a check window that has already been destroyed,
// instead of letting Xlib's default handler end the process.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The window a window's _NET_SUPPORTING_WM_CHECK names; 0 for none.
Window CheckWindowOf(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Window named = 0;
    // Reads one item of format 32, which Xlib hands back as an unsigned long.
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        named = Window(*reinterpret_cast<unsigned long*>(data));
    // Freed even when the type or count did not match, because Xlib may still have returned data.
    if (data) XFree(data);
    return named;
}

// The root names the manager's check window, and that window names itself.
bool ManagerAnnounced(Display* display)
{
    const Window check = CheckWindowOf(display, DefaultRootWindow(display));
    if (check == 0) return false;
    const auto previous = XSetErrorHandler(IgnoreXError);
    const bool named = CheckWindowOf(display, check) == check;
    // Flushes any error from the request while the ignoring handler is still installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    return named;
}

} // namespace

XWindowManager::XWindowManager(const std::string& display)
{
    // DISPLAY comes first, and every inherited DISPLAY= entry is dropped (rfind at 0 acts as
    // starts-with), so the child sees only the given display.
    std::vector<std::string> environment = {"DISPLAY=" + display};
    for (char** at = environ; *at; ++at)
        if (std::string(*at).rfind("DISPLAY=", 0) != 0) environment.push_back(*at);
    std::vector<char*> envp;
    // envp points into environment's strings, so those must live until the spawn.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "openbox";
    char noSession[] = "--sm-disable";
    char* argv[] = {program, noSession, nullptr};
    if (posix_spawnp(&pid_, program, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ <= 0) return;

    Display* x = XOpenDisplay(display.c_str());
    if (!x) return;
    // A loaded machine may take a while to bring the manager up.
    for (int i = 0; i < 600 && !manages_; ++i) {
        manages_ = ManagerAnnounced(x);
        // An exited child is reaped here and pid_ cleared, so the destructor never signals a pid
        // that may have been reused.
        if (!manages_ && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        if (manages_ || pid_ <= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XCloseDisplay(x);
}

XWindowManager::~XWindowManager()
{
    // Nothing to stop when the spawn failed or the child has already been reaped.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

} // namespace vlxtest
