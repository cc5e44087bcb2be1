// Ends a program started by a test the way the desktop does, with SIGTERM,
// and gives it a minute to exit by itself before it is killed.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace vlxtest {

// True when the program exited by itself; *status is its wait status.
inline bool TerminateAndWait(pid_t pid, int* status)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 600; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waitpid(pid, status, WNOHANG) == pid) return true;
    }
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return false;
}

} // namespace vlxtest
