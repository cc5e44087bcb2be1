#pragma once
// Input for the started engine's window, pushed into SDL's queue as the
// window system would deliver it: the engine reads it at its next frame.
#include <SDL.h>

#include "SdlInputEvents.h"

namespace vlxtest {

class WindowInput {
public:
    // The engine's window: the one its GL context draws in, else the one with the keyboard.
    WindowInput() : window_(SDL_GL_GetCurrentWindow() ? SDL_GL_GetCurrentWindow() : SDL_GetKeyboardFocus()) {}

    SDL_Window* Window() const { return window_; }

    // False without a window or when the queue refuses the event.
    bool Send(SDL_Event event) const
    {
        if (!window_) return false;
        event.window.windowID = SDL_GetWindowID(window_);
        return SDL_PeepEvents(&event, 1, SDL_ADDEVENT, 0, 0) == 1;
    }

    bool Move(int x, int y, int dx = 0, int dy = 0, Uint32 time = 0) const
    {
        return Send(MouseMotionEvent(x, y, dx, dy, time));
    }

    // The button down, then up, at the same place and time.
    bool Click(Uint8 button, int x, int y, Uint32 time) const
    {
        return Send(MouseButtonEvent(button, true, time, x, y)) && Send(MouseButtonEvent(button, false, time, x, y));
    }

    // The key down, then up.
    bool Press(SDL_Scancode scancode) const { return Send(KeyEvent(scancode, true)) && Send(KeyEvent(scancode, false)); }

private:
    SDL_Window* window_;
};

} // namespace vlxtest
