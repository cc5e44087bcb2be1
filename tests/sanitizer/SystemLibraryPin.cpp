// Sanitizer builds only. Some system libraries keep blocks for the life of the
// process: the GL driver, whose libraries are unloaded when the last GL window
// closes, and libraries that a module's own libraries bring in and that leave
// with the module (the media module's decoders bring the OpenMP runtime and
// pixman; under an X server the D-Bus client comes too). Unloaded, they leave
// the leak check at exit blocks from an unknown module, which no suppression
// can name. They stay mapped instead, so that their blocks stay reachable, or
// are named by lsan-suppressions.txt.
#include <dlfcn.h>
#include <link.h>
#include <cstring>

namespace {

const char* const kKeptLibraries[] = {"_dri.so", "libEGL", "libGL", "libglapi", "libgomp", "libpixman-1", "libdbus-1"};

bool IsKeptLibrary(const char* path)
{
    if (!path) return false;
    for (const char* name : kKeptLibraries) {
        if (std::strstr(path, name)) return true;
    }
    return false;
}

bool IsKeptHandle(void* handle)
{
    link_map* map = nullptr;
    return handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && IsKeptLibrary(map->l_name);
}

// The kept libraries found among those loaded, to be marked once the walk,
// which holds the loader's lock, is over.
struct KeptPaths {
    static constexpr int kCapacity = 32;
    const char* paths[kCapacity];
    int count;
};

int FindKept(dl_phdr_info* info, size_t, void* data)
{
    auto* kept = static_cast<KeptPaths*>(data);
    if (kept->count < KeptPaths::kCapacity && IsKeptLibrary(info->dlpi_name)) kept->paths[kept->count++] = info->dlpi_name;
    return 0;
}

// A library marked this way stays loaded when the library that brought it in goes.
void KeepLoadedLibraries()
{
    KeptPaths kept{};
    dl_iterate_phdr(FindKept, &kept);
    for (int i = 0; i < kept.count; ++i) dlopen(kept.paths[i], RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace

extern "C" int dlclose(void* handle)
{
    if (IsKeptHandle(handle)) return 0;
    KeepLoadedLibraries();
    using CloseFunction = int (*)(void*);
    static const CloseFunction close = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "dlclose"));
    return close ? close(handle) : -1;
}
