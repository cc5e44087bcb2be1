#include "OsInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace vlos {

namespace {

std::mutex g_lockMutex;
int g_lockFd = -1;
pid_t g_lockOwner = 0;
std::string g_lockName;

std::string LockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return runtime;
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    return ec ? std::string("/tmp") : temp.string();
}

std::string LockFileName(const std::string& className)
{
    std::string name = className;
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name + ".lock";
}

void CloseHeldLock()
{
    if (g_lockFd >= 0) close(g_lockFd);
    g_lockFd = -1;
    g_lockOwner = 0;
    g_lockName.clear();
}

} // namespace

bool AcquireInstanceLock(const std::string& className)
{
    std::lock_guard<std::mutex> guard(g_lockMutex);
    // A forked child inherits the variables but not the right to the lock.
    if (g_lockFd >= 0 && g_lockOwner == getpid() && g_lockName == className) return true;
    CloseHeldLock();
    const std::string path = LockFolder() + "/" + LockFileName(className);
    // Close-on-exec: a program the game starts must not keep the lock alive.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without a lock file the check cannot be made; refusing to start would
    // wrongly claim that another copy is running.
    if (fd < 0) return true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        return error != EWOULDBLOCK;
    }
    g_lockFd = fd;
    g_lockOwner = getpid();
    g_lockName = className;
    return true;
}

void ReleaseInstanceLock()
{
    std::lock_guard<std::mutex> guard(g_lockMutex);
    CloseHeldLock();
}

} // namespace vlos
