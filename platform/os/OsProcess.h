#pragma once
// Process-level stand-ins: current directory, priority class, program version.
#include <string>

namespace vlos {

// The current directory as a native path (no trailing slash).
std::string GetCurrentDirectoryNative();
// SetPriorityClass on the current process; best effort, the result is ignored by callers.
bool SetPriorityClass(int priorityClass);
// The version compiled into the program: four 16-bit parts.
void GetProgramVersion(unsigned parts[4]);

} // namespace vlos
