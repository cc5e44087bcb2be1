#pragma once
// The one resolver from engine paths to native paths.
//
// Engine paths are Windows-1252 texts with '\' (or '/') separators. The Linux
// root is the one drive "C:\"; a path without a drive is relative to the
// process's current directory; a path that begins with '\' is on drive C:.
// Each component is matched without regard to ASCII case (an exact match
// first). Native paths are UTF-8 with '/'.
#include <string>

namespace vlos {

// The native path for an engine path. Components that do not exist are kept
// as given (converted to UTF-8), so the result can name a file to create.
std::string ResolvePath(const std::string& enginePath);
// The engine path of a native absolute path ("/home/a" gives "C:\home\a").
std::string ToEnginePath(const std::string& nativePath);
// True when the engine path names a drive other than C:.
bool IsForeignDrive(const std::string& enginePath);
// Forgets cached directory listings below the native directory (after writes).
void InvalidatePathCache(const std::string& nativeDirectory);

} // namespace vlos
