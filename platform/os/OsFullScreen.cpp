#include "OsFullScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <cstdio>
#include <vector>

namespace vlos {

namespace {

// Set on a window that covers the display without SDL's full screen.
constexpr const char* kCoveringKey = "vlos.OsFullScreen.covering";

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The values of a window property of type ATOM or WINDOW (32-bit items,
// which Xlib hands out as longs).
bool ReadProperty(Display* display, Window window, const char* name, Atom type, unsigned long* items,
                  unsigned long capacity, unsigned long* count)
{
    Atom actualType = None;
    int format = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    *count = 0;
    const int result = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, long(capacity),
                                          False, type, &actualType, &format, count, &remaining, &data);
    if (result != Success || actualType != type || format != 32) {
        if (data) XFree(data);
        *count = 0;
        return false;
    }
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < *count && i < capacity; ++i) items[i] = values[i];
    XFree(data);
    return true;
}

// A window manager that follows the desktop conventions names a window of
// its own on the root window, and that window names itself; a name left by a
// manager that has gone points to a window that no longer exists.
bool WindowManagerRuns(Display* display, Window root)
{
    unsigned long check = 0;
    unsigned long count = 0;
    if (!ReadProperty(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check, 1, &count) || count != 1)
        return false;
    XSync(display, False);
    const auto previous = XSetErrorHandler(IgnoreXError);
    unsigned long self = 0;
    const bool named = ReadProperty(display, Window(check), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &self, 1, &count);
    XSync(display, False);
    XSetErrorHandler(previous);
    return named && count == 1 && self == check;
}

bool WindowManagerDoesFullScreen(Display* display)
{
    const Window root = DefaultRootWindow(display);
    if (!WindowManagerRuns(display, root)) return false;
    constexpr unsigned long kMaxAtoms = 1024;
    std::vector<unsigned long> supported(kMaxAtoms);
    unsigned long count = 0;
    if (!ReadProperty(display, root, "_NET_SUPPORTED", XA_ATOM, supported.data(), kMaxAtoms, &count)) return false;
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    for (unsigned long i = 0; i < count && i < kMaxAtoms; ++i)
        if (supported[i] == fullScreen) return true;
    return false;
}

// Other video drivers make windows full screen themselves.
bool DisplayDoesFullScreen(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    return WindowManagerDoesFullScreen(info.info.x11.display);
}

int DisplayOf(SDL_Window* window)
{
    const int display = SDL_GetWindowDisplayIndex(window);
    return display < 0 ? 0 : display;
}

void CoverDisplay(SDL_Window* window)
{
    SDL_Rect bounds = {};
    SDL_GetDisplayBounds(DisplayOf(window), &bounds);
    static bool said = false;
    if (!said) {
        std::fprintf(stderr,
                     "vlos: the display's window manager does not make windows full screen; the window covers "
                     "the display (%dx%d) instead\n",
                     bounds.w, bounds.h);
        said = true;
    }
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    SDL_SetWindowData(window, kCoveringKey, window);
}

// In the back buffer's own display mode when the display lists it, else over
// the display as it is (Present stretches the back buffer over it).
void SwitchToFullScreen(SDL_Window* window, int width, int height)
{
    const int display = DisplayOf(window);
    SDL_DisplayMode wanted = {};
    SDL_GetDesktopDisplayMode(display, &wanted);
    wanted.w = width;
    wanted.h = height;
    wanted.refresh_rate = 0;
    SDL_DisplayMode mode = {};
    const bool listed =
        SDL_GetClosestDisplayMode(display, &wanted, &mode) && mode.w == width && mode.h == height;
    if (listed) {
        SDL_SetWindowSize(window, width, height);
        SDL_SetWindowDisplayMode(window, &mode);
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0) return;
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

} // namespace

void OsFullScreen::Enter(void* sdlWindow, int width, int height)
{
    SDL_Window* window = static_cast<SDL_Window*>(sdlWindow);
    if (DisplayDoesFullScreen(window))
        SwitchToFullScreen(window, width, height);
    else
        CoverDisplay(window);
}

void OsFullScreen::Leave(void* sdlWindow, int width, int height)
{
    SDL_Window* window = static_cast<SDL_Window*>(sdlWindow);
    const bool sdlFullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (!sdlFullScreen && !SDL_GetWindowData(window, kCoveringKey)) return;
    if (sdlFullScreen) SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowData(window, kCoveringKey, nullptr);
    SDL_SetWindowSize(window, width, height);
}

} // namespace vlos
