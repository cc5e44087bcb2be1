#pragma once
// The message pump: platform events turned into the window messages the host handles.
#include <cstdint>

#include "OsVirtualKey.h"

namespace vlos {

constexpr unsigned OS_WM_ACTIVATE = 0x0006;
constexpr unsigned OS_WM_CLOSE = 0x0010;
constexpr unsigned OS_WM_QUIT = 0x0012;
constexpr unsigned OS_WM_ACTIVATEAPP = 0x001C;
constexpr unsigned OS_WM_KEYDOWN = 0x0100;
constexpr unsigned OS_WM_KEYUP = 0x0101;
constexpr unsigned OS_WM_SYSKEYDOWN = 0x0104;
constexpr unsigned OS_WM_SYSKEYUP = 0x0105;
constexpr unsigned OS_WM_MOUSEMOVE = 0x0200;
constexpr unsigned OS_WM_LBUTTONDOWN = 0x0201;
constexpr unsigned OS_WM_LBUTTONUP = 0x0202;
constexpr unsigned OS_WM_RBUTTONDOWN = 0x0204;
constexpr unsigned OS_WM_RBUTTONUP = 0x0205;
constexpr unsigned OS_WM_MBUTTONDOWN = 0x0207;
constexpr unsigned OS_WM_MBUTTONUP = 0x0208;
constexpr unsigned OS_WM_MOUSEWHEEL = 0x020A;
constexpr unsigned OS_WM_XBUTTONDOWN = 0x020B;
constexpr unsigned OS_WM_XBUTTONUP = 0x020C;
constexpr unsigned OS_WM_POWERBROADCAST = 0x0218;
constexpr unsigned OS_WM_APP = 0x8000;
constexpr unsigned OS_WA_INACTIVE = 0;
constexpr unsigned OS_WA_ACTIVE = 1;
constexpr int OS_WHEEL_DELTA = 120;
constexpr unsigned OS_PBT_APMSUSPEND = 4;
constexpr unsigned OS_PBT_APMRESUMESUSPEND = 7;

struct OsMessage {
    void* window = nullptr; // OsWindow*
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

typedef std::intptr_t (*OsWindowProc)(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

// The window procedure that DispatchMessage calls.
void SetWindowProc(OsWindowProc proc);
// PeekMessage(PM_REMOVE): true and *out filled when a message was waiting.
// Platform events without a message equivalent are consumed silently. The
// hooks of a message's window (OsWindow::AddMessageHook) see every platform
// event and every posted message as it is taken, in the vocabulary of window
// messages, those the host is not handed included.
bool PeekMessage(OsMessage* out);
void TranslateMessage(const OsMessage& msg);
std::intptr_t DispatchMessage(const OsMessage& msg);
// Default processing: Alt+F4 (WM_SYSKEYDOWN with VK_F4) posts WM_CLOSE.
std::intptr_t DefWindowProc(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
// Queues a message for the next PeekMessage (used by DefWindowProc and tests).
void PostMessage(const OsMessage& msg);
void PostQuitMessage(int code);

} // namespace vlos
