#pragma once
// Dynamic libraries in the vocabulary of LoadLibrary/GetProcAddress/FreeLibrary.
#include <string>

namespace vlos {

typedef void* OsLibraryHandle;

// Loads a shared library. A name ending in ".dll" (any case) loads the ".so"
// of the same base name; '\' separators and drive "C:" are engine paths and are
// resolved like every other engine path. Null on failure.
OsLibraryHandle LoadLibrary(const std::string& path);
void* GetProcAddress(OsLibraryHandle library, const char* name);
void FreeLibrary(OsLibraryHandle library);
// The text of the last loader failure, for log lines.
std::string LastLibraryError();

} // namespace vlos
