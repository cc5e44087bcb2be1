#include "OsLibrary.h"

#include <dlfcn.h>

#include "OsPath.h"

namespace vlos {

namespace {

thread_local std::string t_lastError;

bool EndsWithDll(const std::string& path)
{
    if (path.size() < 4) return false;
    const std::string tail = path.substr(path.size() - 4);
    return tail[0] == '.' && (tail[1] == 'd' || tail[1] == 'D') && (tail[2] == 'l' || tail[2] == 'L') &&
           (tail[3] == 'l' || tail[3] == 'L');
}

bool HasDrive(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The file dlopen is given. Engine paths (a '\', a drive or a Windows library
// name) go through the path resolver, so a ".dll" matches its ".so" without
// regard to case. dlopen searches the system folders for a bare name, which
// LoadLibrary would look for beside the program first: such a name is made
// explicitly relative.
std::string NativeLibraryPath(const std::string& path)
{
    const bool dll = EndsWithDll(path);
    if (!dll && path.find('\\') == std::string::npos && !HasDrive(path)) return path;
    std::string enginePath = path;
    if (dll) enginePath.replace(enginePath.size() - 4, 4, ".so");
    std::string native = ResolvePath(enginePath);
    if (native.find('/') == std::string::npos) native = "./" + native;
    return native;
}

} // namespace

OsLibraryHandle LoadLibrary(const std::string& path)
{
    const std::string native = NativeLibraryPath(path);
    void* library = native.empty() ? nullptr : dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        t_lastError = error ? error : native + ": cannot be loaded";
    }
    return library;
}

void* GetProcAddress(OsLibraryHandle library, const char* name)
{
    if (!library || !name) return nullptr;
    dlerror();
    void* symbol = dlsym(library, name);
    if (!symbol) {
        const char* error = dlerror();
        t_lastError = error ? error : std::string(name) + ": no such symbol";
    }
    return symbol;
}

void FreeLibrary(OsLibraryHandle library)
{
    if (library) dlclose(library);
}

std::string LastLibraryError()
{
    return t_lastError;
}

} // namespace vlos
