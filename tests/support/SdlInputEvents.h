#pragma once
// Input events as the window system delivers them, for tests that push them
// into SDL's queue and let the engine's message pump read them.
#include <SDL.h>

namespace vlxtest {

inline SDL_Event MouseMotionEvent(int x, int y, int dx = 0, int dy = 0, Uint32 time = 0)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.common.timestamp = time;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

inline SDL_Event MouseButtonEvent(Uint8 button, bool down, Uint32 time, int x, int y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.common.timestamp = time;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event KeyEvent(SDL_Scancode scancode, bool down, Uint16 mod = KMOD_NONE)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    e.key.keysym.mod = mod;
    return e;
}

} // namespace vlxtest
