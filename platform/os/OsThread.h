#pragma once
// Threads, auto-reset events and re-entrant critical sections.
#include <cstdint>

namespace vlos {

constexpr unsigned OS_STILL_ACTIVE = 259;
constexpr unsigned OS_WAIT_TIMEOUT = 0x102;
constexpr unsigned OS_INFINITE = 0xFFFFFFFFu;

typedef struct OsThreadObject* OsThreadHandle;
typedef struct OsEventObject* OsEventHandle;
typedef struct OsCriticalSectionObject* OsCriticalSection;

typedef unsigned (*OsThreadStart)(void* argument);

OsThreadHandle CreateThread(OsThreadStart start, void* argument);
// OS_STILL_ACTIVE while the thread runs, then its exit code.
unsigned GetExitCodeThread(OsThreadHandle thread);
// Win32 levels: -15 idle, -2, -1, 0 normal, 1, 2, 15 time critical. Best effort.
void SetThreadPriority(OsThreadHandle thread, int level);
int GetThreadPriority(OsThreadHandle thread);
// Joins (when ended) and frees the handle.
void CloseThread(OsThreadHandle thread);

OsEventHandle CreateEvent(); // auto-reset, not signalled
void SetEvent(OsEventHandle event);
void CloseEvent(OsEventHandle event);
// Waits for any of count events (first has preference); returns the index of
// the event that fired (and resets it), or OS_WAIT_TIMEOUT.
unsigned WaitForMultipleEvents(unsigned count, OsEventHandle const* events, unsigned milliseconds);

OsCriticalSection CreateCriticalSection();
void EnterCriticalSection(OsCriticalSection section);
void LeaveCriticalSection(OsCriticalSection section);
void DeleteCriticalSection(OsCriticalSection section);

} // namespace vlos
