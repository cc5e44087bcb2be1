#include "OsThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace vlos {

namespace {

// What the thread and its handle share; it outlives a handle closed while
// the thread still runs.
struct ThreadState {
    std::mutex mutex;
    std::atomic<bool> ended{false};
    unsigned exitCode = 0;
    pid_t tid = 0;
    int baseNice = 0;
    int level = 0;
};

// Nice offsets of the Win32 thread priority levels, relative to the nice
// value the thread started with (the process's priority class).
bool NiceOffsetOfLevel(int level, int* offset)
{
    switch (level) {
    case -15: *offset = 39; return true; // idle: clamped to the lowest priority
    case -2: *offset = 4; return true;
    case -1: *offset = 2; return true;
    case 0: *offset = 0; return true;
    case 1: *offset = -2; return true;
    case 2: *offset = -4; return true;
    case 15: *offset = -10; return true;
    default: return false;
    }
}

// Best effort: raising a priority needs a privilege most users lack.
void ApplyLevel(const ThreadState& state)
{
    int offset = 0;
    if (state.tid == 0 || !NiceOffsetOfLevel(state.level, &offset)) return;
    int nice = state.baseNice + offset;
    if (nice > 19) nice = 19;
    if (nice < -20) nice = -20;
    setpriority(PRIO_PROCESS, static_cast<id_t>(state.tid), nice);
}

// One lock and one condition for every event: a wait on several events then
// needs no registration with each of them.
std::mutex g_eventMutex;
std::condition_variable g_eventSignalled;

} // namespace

struct OsThreadObject {
    std::shared_ptr<ThreadState> state;
    std::thread thread;
};

struct OsEventObject {
    bool signalled = false;
};

struct OsCriticalSectionObject {
    std::recursive_mutex mutex;
};

OsThreadHandle CreateThread(OsThreadStart start, void* argument)
{
    if (!start) return nullptr;
    auto* handle = new OsThreadObject;
    handle->state = std::make_shared<ThreadState>();
    std::shared_ptr<ThreadState> state = handle->state;
    try {
        handle->thread = std::thread([state, start, argument] {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->tid = gettid();
                errno = 0;
                const int nice = getpriority(PRIO_PROCESS, 0);
                state->baseNice = errno == 0 ? nice : 0;
                if (state->level != 0) ApplyLevel(*state);
            }
            const unsigned code = start(argument);
            std::lock_guard<std::mutex> lock(state->mutex);
            state->exitCode = code;
            state->ended.store(true);
        });
    } catch (const std::system_error&) {
        delete handle;
        return nullptr;
    }
    return handle;
}

unsigned GetExitCodeThread(OsThreadHandle thread)
{
    if (!thread) return 0;
    std::lock_guard<std::mutex> lock(thread->state->mutex);
    return thread->state->ended.load() ? thread->state->exitCode : OS_STILL_ACTIVE;
}

void SetThreadPriority(OsThreadHandle thread, int level)
{
    int offset = 0;
    if (!thread || !NiceOffsetOfLevel(level, &offset)) return;
    // Under the lock an unended thread still exists, so its id is not reused.
    std::lock_guard<std::mutex> lock(thread->state->mutex);
    thread->state->level = level;
    if (!thread->state->ended.load()) ApplyLevel(*thread->state);
}

int GetThreadPriority(OsThreadHandle thread)
{
    if (!thread) return 0;
    std::lock_guard<std::mutex> lock(thread->state->mutex);
    return thread->state->level;
}

void CloseThread(OsThreadHandle thread)
{
    if (!thread) return;
    if (thread->thread.joinable()) {
        if (thread->state->ended.load()) thread->thread.join();
        else thread->thread.detach();
    }
    delete thread;
}

OsEventHandle CreateEvent()
{
    return new OsEventObject;
}

void SetEvent(OsEventHandle event)
{
    if (!event) return;
    {
        std::lock_guard<std::mutex> lock(g_eventMutex);
        event->signalled = true;
    }
    g_eventSignalled.notify_all();
}

void CloseEvent(OsEventHandle event)
{
    delete event;
}

unsigned WaitForMultipleEvents(unsigned count, OsEventHandle const* events, unsigned milliseconds)
{
    if (count == 0 || !events) return OS_WAIT_TIMEOUT;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The caller holds g_eventMutex; the lowest index wins, as on Windows.
    auto takeFirstSignalled = [count, events](unsigned* index) {
        for (unsigned i = 0; i < count; ++i) {
            if (events[i] && events[i]->signalled) {
                events[i]->signalled = false;
                *index = i;
                return true;
            }
        }
        return false;
    };
    std::unique_lock<std::mutex> lock(g_eventMutex);
    unsigned index = 0;
    while (!takeFirstSignalled(&index)) {
        if (milliseconds == OS_INFINITE) {
            g_eventSignalled.wait(lock);
        } else if (g_eventSignalled.wait_until(lock, deadline) == std::cv_status::timeout) {
            return takeFirstSignalled(&index) ? index : OS_WAIT_TIMEOUT;
        }
    }
    return index;
}

OsCriticalSection CreateCriticalSection()
{
    return new OsCriticalSectionObject;
}

void EnterCriticalSection(OsCriticalSection section)
{
    if (section) section->mutex.lock();
}

void LeaveCriticalSection(OsCriticalSection section)
{
    if (section) section->mutex.unlock();
}

void DeleteCriticalSection(OsCriticalSection section)
{
    delete section;
}

} // namespace vlos
