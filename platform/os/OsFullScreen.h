#pragma once
// Full screen for the window a graphic device presents to.

namespace vlos {

class OsFullScreen {
public:
    // Shows the SDL window full screen for a back buffer of width x height:
    // in that display mode when the display offers it, else over the display
    // as it is. On an X display whose window manager does not do full-screen
    // windows (none at all, or one without the request), SDL would take the
    // window for full screen while it keeps its size; the window is moved and
    // sized over the whole display instead, and one line says so.
    static void Enter(void* sdlWindow, int width, int height);
    // A window of width x height again, when Enter made it full screen.
    static void Leave(void* sdlWindow, int width, int height);
};

} // namespace vlos
