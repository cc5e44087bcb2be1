#pragma once
// Replacing a file in one step, for saves that must never leave a half-written
// file behind. Paths are native (UTF-8, '/').
#include <string>

namespace vlos {

// Pushes the file's data to the disk. False when it cannot be opened or synced.
bool FlushFile(const std::string& nativePath);
// Renames `nativeFrom` to `nativeTo`, replacing `nativeTo` when it exists, then
// syncs the folder so that the new name survives a crash. The path cache of
// both folders is invalidated. False when the rename failed; then nothing changed.
bool RenameFile(const std::string& nativeFrom, const std::string& nativeTo);

} // namespace vlos
