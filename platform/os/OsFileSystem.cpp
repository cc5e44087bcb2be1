/*
 * Maps Win32-style file calls onto POSIX ones. Stat results become OsFileStatus through
 * ToFileStatus and ToFileTime, and both GetFileStatus and FindMatches go through StatEntry, so a
 * link that leads nowhere still counts as an entry. OpenFile and RemoveFile apply the mode-bit
 * read-only rule through IsReadOnlyMode before changing anything. FindMatches filters one
 * directory with a single OsWildcard and sorts with FindOrder. SpawnProcess starts a child with
 * posix_spawn and hands it to ReapInBackground, so no caller ever waits for it.
 */
#include "OsFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include "OsWildcard.h"

// posix_spawn and posix_spawnp take the environment as an argument; passing environ gives the
// child the process's own.
extern char** environ;

namespace vlos {

namespace {

constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;
constexpr long kNetworkMagics[] = {0x6969 /* NFS */, 0xFF534D42 /* CIFS */, 0xFE534D42 /* SMB2 */, 0x517B /* SMB */};
const char kDriveLabel[] = "Velmora";

// True only when no write bit is set for owner, group or others: mode 0444 gives true, 0644 gives
// false.
bool IsReadOnlyMode(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// gmtime_r makes the fields UTC; if it fails, the default OsFileTime with every field 0 is
// returned. Milliseconds truncate, so 999999999 ns gives 999.
OsFileTime ToFileTime(const struct timespec& when)
{
    OsFileTime out;
    struct tm fields {};
    const time_t seconds = when.tv_sec;
    if (!gmtime_r(&seconds, &fields)) return out;
    out.year = static_cast<unsigned>(fields.tm_year + 1900);
    out.month = static_cast<unsigned>(fields.tm_mon + 1);
    out.day = static_cast<unsigned>(fields.tm_mday);
    out.hour = static_cast<unsigned>(fields.tm_hour);
    out.minute = static_cast<unsigned>(fields.tm_min);
    out.second = static_cast<unsigned>(fields.tm_sec);
    out.milliseconds = static_cast<unsigned>(when.tv_nsec / 1000000);
    return out;
}

OsFileStatus ToFileStatus(const struct stat& st)
{
    OsFileStatus out;
    out.directory = S_ISDIR(st.st_mode);
    out.readOnly = IsReadOnlyMode(st.st_mode);
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.lastWrite = ToFileTime(st.st_mtim);
    return out;
}

// stat, or lstat for a link that leads nowhere: the entry exists all the same.
bool StatEntry(const std::string& path, struct stat* st)
{
    return stat(path.c_str(), st) == 0 || lstat(path.c_str(), st) == 0;
}

// Only A to Z are lowered; bytes of UTF-8 sequences are left as they are.
char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string JoinPath(const std::string& directory, const std::string& name)
{
    // Avoids a doubled slash: "/" and "a" give "/a", and "/tmp" and "a" give "/tmp/a".
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

// A strict weak ordering for std::sort: "." ranks 0, ".." ranks 1, and all other names rank 2.
// Ties go by the folded name, and names equal once folded, such as "Readme" and "readme", fall
// back to a byte comparison, so "Readme" comes first and the order is the same on every run.
bool FindOrder(const OsFindMatch& a, const OsFindMatch& b)
{
    const auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
    if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
    const auto folded = [](const std::string& name) {
        std::string out(name);
        std::transform(out.begin(), out.end(), out.begin(), FoldAscii);
        return out;
    };
    const std::string fa = folded(a.name);
    const std::string fb = folded(b.name);
    if (fa != fb) return fa < fb;
    return a.name < b.name;
}

void ReapInBackground(pid_t child)
{
    try {
        // The detached thread holds only the child id; it blocks in waitpid until the child exits
        // and retries when a signal interrupts the wait.
        std::thread([child] {
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until the engine exits;
        // the program itself runs all the same.
    }
}

} // namespace

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    int flags;
    if (std::strcmp(mode, "rb") == 0) {
        flags = O_RDONLY;
    } else if (std::strcmp(mode, "wb") == 0) {
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    } else if (std::strcmp(mode, "rb+") == 0) {
        flags = O_RDWR;
    } else {
        return nullptr;
    }
    struct stat st {};
    // Checked before open because O_TRUNC in "wb" would empty the file, and root can open it for
    // writing regardless of the mode bits. Only regular files are checked here; other kinds are
    // refused after opening.
    if (flags != O_RDONLY && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode)) {
        return nullptr;
    }
    // Non-blocking only while opening: a pipe would otherwise hang here
    // before it could be refused.
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return nullptr;
    // fstat on the opened descriptor refuses anything that is not a regular file, even if the path
    // changed after the earlier stat. O_NONBLOCK is then cleared, so later reads and writes block
    // normally.
    const int status = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    // On success the stream takes over the descriptor; on failure it is still this function's to
    // close.
    std::FILE* stream = fdopen(fd, mode);
    if (!stream) close(fd);
    return stream;
}

bool GetStreamSize(std::FILE* stream, std::uint64_t* size)
{
    // Flushing first makes bytes still buffered in the stream count toward st_size.
    if (!stream || std::fflush(stream) != 0) return false;
    struct stat st {};
    if (fstat(fileno(stream), &st) != 0) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool GetFileStatus(const std::string& path, OsFileStatus* out)
{
    struct stat st {};
    if (path.empty() || !StatEntry(path, &st)) return false;
    *out = ToFileStatus(st);
    return true;
}

bool GetOpenableFileTime(const std::string& path, OsFileTime* out)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO; a FIFO or a directory opens, but S_ISREG
    // rejects it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    if (ok) *out = ToFileTime(st.st_mtim);
    return ok;
}

bool GetFileIdentity(const std::string& path, OsFileIdentity* out)
{
    struct stat st {};
    // Plain stat, not StatEntry: a link that leads nowhere or loops gives false here.
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    out->device = static_cast<std::uint64_t>(st.st_dev);
    out->inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

bool GetFileVersion(const std::string& path, OsFileVersion* out)
{
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    out->identity.device = static_cast<std::uint64_t>(st.st_dev);
    out->identity.inode = static_cast<std::uint64_t>(st.st_ino);
    out->size = static_cast<std::uint64_t>(st.st_size);
    out->modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    out->modifiedNanoseconds = st.st_mtim.tv_nsec;
    return true;
}

bool IsSymbolicLink(const std::string& path)
{
    struct stat st {};
    return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool ChangeDirectory(const std::string& path)
{
    return !path.empty() && chdir(path.c_str()) == 0;
}

bool MakeDirectory(const std::string& path)
{
    return !path.empty() && mkdir(path.c_str(), 0777) == 0;
}

bool RemoveFile(const std::string& path)
{
    struct stat st {};
    // lstat judges a link by itself, not by its target, so a link to a read-only file can still be
    // removed.
    if (path.empty() || lstat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode))) return false;
    return unlink(path.c_str()) == 0;
}

bool RemoveEmptyDirectory(const std::string& path)
{
    return !path.empty() && rmdir(path.c_str()) == 0;
}

bool MatchPattern(const std::string& name, const std::string& pattern)
{
    return OsWildcard(pattern).Matches(name);
}

std::vector<OsFindMatch> FindMatches(const std::string& directory, const std::string& pattern)
{
    std::vector<OsFindMatch> matches;
    if (directory.empty() || pattern.empty()) return matches;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return matches;
    // Split once for the whole directory: a long pattern costs its length once.
    const OsWildcard wildcard(pattern);
    // readdir lists "." and ".." as well, so they are returned whenever the pattern matches them.
    while (const struct dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!wildcard.Matches(name)) continue;
        struct stat st {};
        // An entry that vanishes between readdir and stat is skipped rather than reported with an
        // empty status.
        if (!StatEntry(JoinPath(directory, name), &st)) continue;
        matches.push_back({name, ToFileStatus(st)});
    }
    closedir(dir);
    std::sort(matches.begin(), matches.end(), FindOrder);
    return matches;
}

std::string GetDocumentsDirectory()
{
    std::string path;
    const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
    const char* home = std::getenv("HOME");
    // A relative value is ignored: XDG_DOCUMENTS_DIR set to "docs" falls back to HOME.
    if (documents && documents[0] == '/') {
        path = documents;
    } else if (home && home[0] == '/') {
        path = JoinPath(home, "Documents");
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    // The command line a "b c" "" gives "a", "b c" and "". A quote only toggles grouping, so ab"c
    // d"e gives the single argument "abc de".
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) args.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) args.push_back(current);
    return args;
}

bool SpawnProcess(const std::vector<std::string>& argv, const std::string& directory)
{
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    // The pointers borrow argv's strings, which outlive the spawn call; the const_cast only fits
    // the spawn signature.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // Closing every descriptor from 3 up leaves the child only the standard three. If this action
    // or the chdir action cannot be added, nothing is spawned.
    bool ready = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    if (ready && !directory.empty()) ready = posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()) == 0;
    pid_t child = 0;
    int error = -1;
    if (ready) {
        const bool searchPath = argv[0].find('/') == std::string::npos;
        error = searchPath ? posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ)
                           : posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
    }
    // The file actions are destroyed on both the success and the failure path, before the result
    // is checked.
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;
    ReapInBackground(child);
    return true;
}

OsDriveKind GetDriveKind(const std::string& root)
{
    struct statfs fs {};
    if (root.empty() || statfs(root.c_str(), &fs) != 0) return OS_DRIVE_UNKNOWN;
    // f_type is compared against the listed type numbers; any type not listed counts as fixed
    // storage.
    const long type = static_cast<long>(fs.f_type);
    if (type == kIso9660Magic || type == kUdfMagic) return OS_DRIVE_CDROM;
    for (long network : kNetworkMagics) {
        if (type == network) return OS_DRIVE_NETWORK;
    }
    return OS_DRIVE_FIXED;
}

bool GetDriveLabel(const std::string& root, std::string* label)
{
    struct statfs fs {};
    if (root.empty() || statfs(root.c_str(), &fs) != 0) return false;
    *label = kDriveLabel;
    return true;
}

} // namespace vlos
