#include "OsMessage.h"

#include <SDL.h>

#include <deque>
#include <mutex>

#include "OsWindow.h"

namespace vlos {

namespace {

std::mutex g_queueMutex;
std::deque<OsMessage> g_posted;
OsWindowProc g_windowProc = nullptr;

// Keystroke flags of WM_SYSKEYDOWN's lParam: repeat count 1, Alt held
// (context code), and the previous key state for auto-repeat.
constexpr std::intptr_t kRepeatCountOne = 1;
constexpr std::intptr_t kContextCode = std::intptr_t(1) << 29;
constexpr std::intptr_t kPreviousKeyDown = std::intptr_t(1) << 30;

// Windows virtual-key codes of the keys that can reach WM_SYSKEYDOWN; 0 for
// keys without one.
unsigned VirtualKeyOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<unsigned>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<unsigned>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + static_cast<unsigned>(key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + static_cast<unsigned>(key - SDLK_KP_1);
    switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_PRINTSCREEN: return 0x2C;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_KP_0: return 0x60;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    default: return 0;
    }
}

OsWindow* WindowOf(Uint32 windowId)
{
    return OsWindow::FromNativeHandle(SDL_GetWindowFromID(windowId));
}

// The message an SDL event stands for; false for events without one.
bool Translate(const SDL_Event& event, OsMessage* out)
{
    *out = OsMessage();
    switch (event.type) {
    case SDL_QUIT:
        out->message = OS_WM_CLOSE;
        return true;
    case SDL_WINDOWEVENT:
        out->window = WindowOf(event.window.windowID);
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out->message = OS_WM_CLOSE;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out->message = OS_WM_ACTIVATEAPP;
            out->wParam = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;
            return true;
        default:
            return false;
        }
    case SDL_KEYDOWN:
        // With Ctrl also held (AltGr on many layouts) Windows sends a plain key.
        if (!(event.key.keysym.mod & KMOD_ALT) || (event.key.keysym.mod & KMOD_CTRL)) return false;
        out->window = WindowOf(event.key.windowID);
        out->message = OS_WM_SYSKEYDOWN;
        out->wParam = VirtualKeyOf(event.key.keysym.sym);
        out->lParam = kRepeatCountOne | kContextCode | (event.key.repeat ? kPreviousKeyDown : 0);
        return true;
    default:
        return false;
    }
}

bool TakePosted(OsMessage* out)
{
    std::lock_guard<std::mutex> lock(g_queueMutex);
    if (g_posted.empty()) return false;
    *out = g_posted.front();
    g_posted.pop_front();
    return true;
}

} // namespace

void SetWindowProc(OsWindowProc proc)
{
    g_windowProc = proc;
}

bool PeekMessage(OsMessage* out)
{
    if (!out) return false;
    if (TakePosted(out)) return true;
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (Translate(event, out)) return true;
    }
    return false;
}

void TranslateMessage(const OsMessage&)
{
    // Character messages are not used: text input is read by the input module.
}

std::intptr_t DispatchMessage(const OsMessage& msg)
{
    if (g_windowProc) return g_windowProc(msg.window, msg.message, msg.wParam, msg.lParam);
    return DefWindowProc(msg.window, msg.message, msg.wParam, msg.lParam);
}

std::intptr_t DefWindowProc(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t)
{
    if (message == OS_WM_SYSKEYDOWN && wParam == OS_VK_F4) {
        OsMessage close;
        close.window = window;
        close.message = OS_WM_CLOSE;
        PostMessage(close);
    }
    return 0;
}

void PostMessage(const OsMessage& msg)
{
    std::lock_guard<std::mutex> lock(g_queueMutex);
    g_posted.push_back(msg);
}

void PostQuitMessage(int code)
{
    OsMessage quit;
    quit.message = OS_WM_QUIT;
    quit.wParam = static_cast<std::uintptr_t>(code);
    PostMessage(quit);
}

} // namespace vlos
