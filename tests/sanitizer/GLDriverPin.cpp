// Sanitizer builds only. The GL driver keeps blocks for the life of the
// process, and its libraries are unloaded when the last GL window closes: the
// leak check at exit would then report those blocks from an unknown module,
// which no suppression can name. Its libraries stay mapped instead, so that
// its blocks stay reachable, or are named by lsan-suppressions.txt.
#include <dlfcn.h>
#include <link.h>
#include <cstring>

namespace {

const char* const kDriverLibraries[] = {"_dri.so", "libEGL", "libGL", "libglapi"};

bool IsDriverLibrary(void* handle)
{
    link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return false;
    for (const char* name : kDriverLibraries) {
        if (std::strstr(map->l_name, name)) return true;
    }
    return false;
}

} // namespace

extern "C" int dlclose(void* handle)
{
    if (IsDriverLibrary(handle)) return 0;
    using CloseFunction = int (*)(void*);
    static const CloseFunction close = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "dlclose"));
    return close ? close(handle) : -1;
}
