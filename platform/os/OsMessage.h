#pragma once
// The message pump: platform events turned into the window messages the host handles.
#include <cstdint>

namespace vlos {

constexpr unsigned OS_WM_CLOSE = 0x0010;
constexpr unsigned OS_WM_QUIT = 0x0012;
constexpr unsigned OS_WM_ACTIVATEAPP = 0x001C;
constexpr unsigned OS_WM_SYSKEYDOWN = 0x0104;
constexpr unsigned OS_WM_POWERBROADCAST = 0x0218;
constexpr unsigned OS_VK_F4 = 0x73;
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
// Platform events without a message equivalent are consumed silently.
bool PeekMessage(OsMessage* out);
void TranslateMessage(const OsMessage& msg);
std::intptr_t DispatchMessage(const OsMessage& msg);
// Default processing: Alt+F4 (WM_SYSKEYDOWN with VK_F4) posts WM_CLOSE.
std::intptr_t DefWindowProc(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
// Queues a message for the next PeekMessage (used by DefWindowProc and tests).
void PostMessage(const OsMessage& msg);
void PostQuitMessage(int code);

} // namespace vlos
