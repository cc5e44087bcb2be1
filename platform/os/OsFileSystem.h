#pragma once
// The file calls behind the engine's disk file system, in the vocabulary of
// the Win32 file functions. Paths here are native (UTF-8, '/'); engine paths
// go through ResolvePath (OsPath.h) first.
//
// Read-only is a matter of the mode bits, as the Windows attribute is: a file
// with no write bit for anyone is read-only even for root, who could
// otherwise write through it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vlos {

// A last-write time in UTC calendar fields.
struct OsFileTime {
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    unsigned milliseconds = 0;
};

struct OsFileStatus {
    bool directory = false;
    bool readOnly = false;
    std::uint64_t size = 0;
    OsFileTime lastWrite;
};

// One entry of a directory that matched a search pattern.
struct OsFindMatch {
    std::string name; // UTF-8, without its directory
    OsFileStatus status;
};

// Which file or directory a path leads to, links followed: every path to it
// gives the same identity, whatever links it goes through.
struct OsFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator<(const OsFileIdentity& other) const
    {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// Which file a path leads to and the state it was last written in: a file
// replaced by another (a rename over it) or written over in place gives
// another version.
struct OsFileVersion {
    OsFileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    bool operator==(const OsFileVersion& other) const
    {
        return identity.device == other.identity.device && identity.inode == other.identity.inode &&
               size == other.size && modifiedSeconds == other.modifiedSeconds &&
               modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

enum OsDriveKind { OS_DRIVE_UNKNOWN, OS_DRIVE_FIXED, OS_DRIVE_CDROM, OS_DRIVE_NETWORK };

// Opens a regular file as a buffered binary stream in mode "rb", "wb" or
// "rb+"; null on failure. Directories, devices and pipes are refused (fopen
// would open a directory for reading), and so is a read-only file in the
// writing modes. The descriptor is not inherited by spawned processes.
std::FILE* OpenFile(const std::string& path, const char* mode);
// The size of the file behind an open stream, whatever its position.
bool GetStreamSize(std::FILE* stream, std::uint64_t* size);

// Attributes, size and last-write time; false when the path does not exist.
bool GetFileStatus(const std::string& path, OsFileStatus* out);
// The last-write time of a regular file that can be opened for reading
// (GetFileTime needs an open handle, which a directory does not give).
bool GetOpenableFileTime(const std::string& path, OsFileTime* out);

// False when the path leads nowhere (a missing file, a link that leads
// nowhere or round in a loop).
bool GetFileIdentity(const std::string& path, OsFileIdentity* out);
// False when the path leads nowhere, as GetFileIdentity.
bool GetFileVersion(const std::string& path, OsFileVersion* out);
// True when the path's last component is a symbolic link, whatever it leads to.
bool IsSymbolicLink(const std::string& path);

bool ChangeDirectory(const std::string& path);
// One directory; its parent must exist. False when it exists already.
bool MakeDirectory(const std::string& path);
// Deletes a file; refuses directories and read-only files, as DeleteFile does.
bool RemoveFile(const std::string& path);
bool RemoveEmptyDirectory(const std::string& path);

// True when name matches the wildcard pattern: '*' any run of characters,
// '?' one character (a UTF-8 sequence counts as one), ASCII letters compared
// without regard to case. A pattern ending in ".*" also matches the name
// without that part ("*.*" matches every name, "readme.*" matches "readme").
bool MatchPattern(const std::string& name, const std::string& pattern);
// The entries of one directory whose names match the pattern, "." and ".."
// included when they match. They come "." first, then "..", then by name
// without regard to case. Empty when the directory cannot be read.
std::vector<OsFindMatch> FindMatches(const std::string& directory, const std::string& pattern);

// The user's documents folder: $XDG_DOCUMENTS_DIR when set, else
// $HOME/Documents; empty when neither can be had. No trailing slash.
std::string GetDocumentsDirectory();

// Splits a command line into arguments: blanks and tabs separate them,
// double quotes group blanks into one argument and are removed ("" gives an
// empty argument). Backslashes are ordinary characters, since engine paths
// are full of them. No other character means anything: nothing is expanded.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// Starts argv[0] with these arguments, without a shell, in directory (the
// process's own current directory when empty), with the process's
// environment and none of its descriptors beyond the three standard ones.
// A program without '/' is looked up in $PATH. The child is reaped in the
// background; the caller keeps nothing of it. False when it did not start.
bool SpawnProcess(const std::vector<std::string>& argv, const std::string& directory);

// The kind of storage a mounted directory lives on: CD-ROM for ISO 9660 and
// UDF file systems, network for NFS and SMB shares, fixed for every other
// one; unknown when it cannot be asked.
OsDriveKind GetDriveKind(const std::string& root);
// Linux volumes carry no label that the engine's single drive could show, so
// the drive is labelled "Velmora" whenever it can be asked at all.
bool GetDriveLabel(const std::string& root, std::string* label);

} // namespace vlos
