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

// Keystroke flags of a key message's lParam: repeat count 1, Alt held
// (context code), the previous key state (auto-repeat, release) and the
// transition of a release.
constexpr std::intptr_t kRepeatCountOne = 1;
constexpr std::intptr_t kContextCode = std::intptr_t(1) << 29;
constexpr std::intptr_t kPreviousKeyDown = std::intptr_t(1) << 30;
constexpr std::intptr_t kTransitionUp = std::intptr_t(1) << 31;

OsWindow* WindowOf(Uint32 windowId)
{
    return OsWindow::FromNativeHandle(SDL_GetWindowFromID(windowId));
}

std::intptr_t PointLParam(int x, int y)
{
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                                      ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}

unsigned ButtonMessage(Uint8 button, bool down)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return down ? OS_WM_LBUTTONDOWN : OS_WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT: return down ? OS_WM_RBUTTONDOWN : OS_WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE: return down ? OS_WM_MBUTTONDOWN : OS_WM_MBUTTONUP;
    default: return down ? OS_WM_XBUTTONDOWN : OS_WM_XBUTTONUP;
    }
}

// Alt without Control, or the Alt key itself, makes a key message a system one.
bool IsSystemKey(const SDL_KeyboardEvent& key)
{
    if (key.keysym.mod & KMOD_CTRL) return false;
    return (key.keysym.mod & KMOD_ALT) || key.keysym.scancode == SDL_SCANCODE_LALT ||
           key.keysym.scancode == SDL_SCANCODE_RALT || key.keysym.scancode == SDL_SCANCODE_F10;
}

// The message a window hook sees for an SDL event, and the window it is for;
// null when the event is no window's message.
OsWindow* HookMessageOf(const SDL_Event& event, OsHookMessage* out)
{
    *out = OsHookMessage();
    out->time = event.common.timestamp;
    OsMessage& msg = out->message;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event != SDL_WINDOWEVENT_FOCUS_GAINED && event.window.event != SDL_WINDOWEVENT_FOCUS_LOST)
            return nullptr;
        msg.message = OS_WM_ACTIVATE;
        msg.wParam = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? OS_WA_ACTIVE : OS_WA_INACTIVE;
        msg.window = WindowOf(event.window.windowID);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = event.type == SDL_KEYDOWN;
        const bool system = IsSystemKey(event.key);
        msg.message = down ? (system ? OS_WM_SYSKEYDOWN : OS_WM_KEYDOWN) : (system ? OS_WM_SYSKEYUP : OS_WM_KEYUP);
        msg.wParam = VirtualKeyOf(event.key.keysym.scancode, event.key.keysym.sym);
        msg.lParam = kRepeatCountOne | ((event.key.keysym.mod & KMOD_ALT) ? kContextCode : 0) |
                     (down ? (event.key.repeat ? kPreviousKeyDown : 0) : kPreviousKeyDown | kTransitionUp);
        msg.window = WindowOf(event.key.windowID);
        break;
    }
    case SDL_MOUSEMOTION:
        msg.message = OS_WM_MOUSEMOVE;
        msg.lParam = PointLParam(event.motion.x, event.motion.y);
        out->dx = event.motion.xrel;
        out->dy = event.motion.yrel;
        msg.window = WindowOf(event.motion.windowID);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        msg.message = ButtonMessage(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
        msg.lParam = PointLParam(event.button.x, event.button.y);
        msg.window = WindowOf(event.button.windowID);
        break;
    case SDL_MOUSEWHEEL: {
        const int delta = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        msg.message = OS_WM_MOUSEWHEEL;
        msg.wParam = (static_cast<std::uint32_t>(delta * OS_WHEEL_DELTA) & 0xFFFFu) << 16;
        msg.window = WindowOf(event.wheel.windowID);
        break;
    }
    default:
        return nullptr;
    }
    return static_cast<OsWindow*>(msg.window);
}

// The hooks of the event's window see its message; hooked keeps it for Translate.
void CallHooks(const SDL_Event& event, OsHookMessage* hooked)
{
    if (OsWindow* window = HookMessageOf(event, hooked)) window->CallMessageHooks(*hooked);
}

// The message an SDL event stands for; false for events without one. A key
// message is the one the hooks saw (hooked): only system keys held with Alt
// reach the host.
bool Translate(const SDL_Event& event, const OsHookMessage& hooked, OsMessage* out)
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
        // A bare Alt or F10 is a system key to the hooks, but Windows hands the host no message for it.
        if (hooked.message.message != OS_WM_SYSKEYDOWN || !(event.key.keysym.mod & KMOD_ALT)) return false;
        *out = hooked.message;
        return true;
    default:
        return false;
    }
}

void CallHooks(const OsMessage& posted)
{
    if (!posted.window) return;
    OsHookMessage hooked;
    hooked.message = posted;
    hooked.time = SDL_WasInit(SDL_INIT_EVENTS) ? SDL_GetTicks() : 0;
    static_cast<OsWindow*>(posted.window)->CallMessageHooks(hooked);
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
    if (TakePosted(out)) {
        CallHooks(*out);
        return true;
    }
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        OsHookMessage hooked;
        CallHooks(event, &hooked);
        if (Translate(event, hooked, out)) return true;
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
