#pragma once
// The stand-in for subclassing a window's procedure: a hook sees every message
// of its window as the message pump takes it, before the host's procedure.
#include <cstdint>

#include "OsMessage.h"

namespace vlos {

// A message as a hook sees it: the window message, when it happened, and the
// relative motion of a mouse move, which the mouse device itself would report.
struct OsHookMessage {
    OsMessage message;
    std::uint32_t time = 0; // milliseconds, the clock of the platform's events
    int dx = 0;             // window pixels
    int dy = 0;
};

typedef void (*OsMessageHookProc)(const OsHookMessage& message, void* context);

// One hook on a window. Its owner keeps it alive while it is installed; the
// window only links it (OsWindow::AddMessageHook), so any library that shares
// the window can install one.
struct OsMessageHook {
    OsMessageHookProc proc = nullptr;
    void* context = nullptr;
    OsMessageHook* next = nullptr;
};

} // namespace vlos
