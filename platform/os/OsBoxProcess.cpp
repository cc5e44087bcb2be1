#include "OsBoxProcess.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>

namespace vlos {

namespace {

// Shared with the forked process, so that a stop and a fork cannot miss each
// other: the child publishes its id before it looks for a stop, the handler
// sets the stop before it looks for a child.
struct SharedState {
    std::atomic<bool> stopped{false};
    std::atomic<pid_t> child{0};
};

std::atomic<SharedState*> g_shared{nullptr};
std::atomic<bool> g_showing{false};
pthread_t g_thread;
pid_t g_program = 0;

// Runs in every forked child, so only async-signal-safe calls. Other
// threads' forks are not the box's.
void OnForkedChild()
{
    if (!g_showing.load() || !pthread_equal(pthread_self(), g_thread)) return;
    SharedState* shared = g_shared.load();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    shared->child.store(getpid());
    // A stop that came while forking, or a program that ended before the
    // death signal was asked for.
    if (shared->stopped.load() || getppid() != g_program) _exit(1);
}

SharedState* Shared()
{
    static std::once_flag made;
    std::call_once(made, [] {
        void* page = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return;
        g_shared.store(new (page) SharedState);
        pthread_atfork(nullptr, nullptr, OnForkedChild);
    });
    return g_shared.load();
}

} // namespace

void OsBoxProcess::Reset()
{
    if (SharedState* shared = Shared()) shared->stopped.store(false);
}

void OsBoxProcess::Stop()
{
    SharedState* shared = g_shared.load();
    if (!shared) return;
    shared->stopped.store(true);
    const pid_t child = shared->child.load();
    if (child > 0) kill(child, SIGKILL);
}

bool OsBoxProcess::Begin()
{
    SharedState* shared = Shared();
    if (!shared) return true;
    g_thread = pthread_self();
    g_program = getpid();
    g_showing.store(true);
    if (!shared->stopped.load()) return true;
    End();
    return false;
}

void OsBoxProcess::End()
{
    // The box's process has been waited for: its id may be anyone's now.
    if (SharedState* shared = g_shared.load()) shared->child.store(0);
    g_showing.store(false);
}

} // namespace vlos
