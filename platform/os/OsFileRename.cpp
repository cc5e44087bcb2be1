#include "OsFileRename.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include "OsPath.h"

namespace vlos {

namespace {

std::string FolderOf(const std::string& nativePath)
{
    const std::string::size_type slash = nativePath.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return nativePath.substr(0, slash);
}

bool SyncPath(const std::string& nativePath, int flags)
{
    const int fd = ::open(nativePath.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace

bool FlushFile(const std::string& nativePath)
{
    return SyncPath(nativePath, O_RDONLY);
}

bool RenameFile(const std::string& nativeFrom, const std::string& nativeTo)
{
    if (std::rename(nativeFrom.c_str(), nativeTo.c_str()) != 0) return false;
    const std::string toFolder = FolderOf(nativeTo);
    const std::string fromFolder = FolderOf(nativeFrom);
    InvalidatePathCache(toFolder);
    if (fromFolder != toFolder) InvalidatePathCache(fromFolder);
    // The rename is done; a folder that cannot be synced (some file systems
    // refuse fsync on directories) does not undo it.
    SyncPath(toFolder, O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace vlos
