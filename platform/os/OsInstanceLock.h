#pragma once
// Single-instance check: an exclusive lock on a file named after the window class.
#include <string>

namespace vlos {

// True when this process now holds the lock for the name (kept until
// ReleaseInstanceLock or exit); false when another process holds it.
bool AcquireInstanceLock(const std::string& className);
void ReleaseInstanceLock();

} // namespace vlos
