#include "OsProcess.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#ifndef VELMORA_VERSION_MAJOR
#define VELMORA_VERSION_MAJOR 0
#endif
#ifndef VELMORA_VERSION_MINOR
#define VELMORA_VERSION_MINOR 9
#endif
#ifndef VELMORA_VERSION_PATCH
#define VELMORA_VERSION_PATCH 1
#endif
#ifndef VELMORA_VERSION_BUILD
#define VELMORA_VERSION_BUILD 39
#endif

namespace vlos {

namespace {

// Nice values for the Windows priority classes; false for an unknown class.
bool NiceOfPriorityClass(int priorityClass, int* nice)
{
    switch (priorityClass) {
    case 0x40: *nice = 19; return true;    // idle
    case 0x4000: *nice = 10; return true;  // below normal
    case 0x20: *nice = 0; return true;     // normal
    case 0x8000: *nice = -5; return true;  // above normal
    case 0x80: *nice = -10; return true;   // high
    case 0x100: *nice = -15; return true;  // real time
    default: return false;
    }
}

} // namespace

std::string GetCurrentDirectoryNative()
{
    std::vector<char> buffer(256);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    std::string path = buffer.data();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool SetPriorityClass(int priorityClass)
{
    int nice = 0;
    if (!NiceOfPriorityClass(priorityClass, &nice)) return false;
    // Linux keeps a nice value per thread; a priority class covers the whole
    // process, so every thread that already runs gets it. Later threads
    // inherit it from the thread that makes them.
    bool ok = setpriority(PRIO_PROCESS, 0, nice) == 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            char* end = nullptr;
            const long tid = std::strtol(entry->d_name, &end, 10);
            if (tid > 0 && end && *end == '\0') setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
        }
        closedir(tasks);
    }
    return ok;
}

void GetProgramVersion(unsigned parts[4])
{
    parts[0] = VELMORA_VERSION_MAJOR & 0xFFFFu;
    parts[1] = VELMORA_VERSION_MINOR & 0xFFFFu;
    parts[2] = VELMORA_VERSION_PATCH & 0xFFFFu;
    parts[3] = VELMORA_VERSION_BUILD & 0xFFFFu;
}

} // namespace vlos
