#include "VLFile.h"

#include <cstdio>
#include <vector>

#include "core/HostCore.h"
#include "platform/os/OsFileSystem.h"
#include "platform/os/OsPath.h"
#include "platform/os/OsProcess.h"
#include "platform/os/OsText.h"
#include "vlx/IVLSerialize.h"

namespace vlx {

namespace {

// Positions and sizes are 32-bit in IVLFile: files are kept below 4 GiB so
// that Tell and GetSize never wrap.
constexpr long kMaxPosition = 0xFFFFFFFFL;
const char* const kOpenModes[] = {"rb", "wb", "rb+"};

// The record behind a search handle: every match, taken when the search
// starts, and the next one to deliver.
struct SearchRecord {
    std::vector<VLFindEntry> entries;
    std::size_t next = 0;
};

std::FILE* Stream(VLFileHandle handle) { return static_cast<std::FILE*>(handle); }

std::string ParentOf(std::string nativePath)
{
    while (nativePath.size() > 1 && nativePath.back() == '/') nativePath.pop_back();
    const std::size_t slash = nativePath.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : nativePath.substr(0, slash);
}

std::string WithBackslash(std::string path)
{
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

std::string CurrentEngineDirectory()
{
    return WithBackslash(vlos::ToEnginePath(vlos::GetCurrentDirectoryNative()));
}

VLFileTime ToFileTime(const vlos::OsFileTime& time)
{
    VLFileTime out;
    out.year = time.year;
    out.month = static_cast<u8>(time.month);
    out.day = static_cast<u8>(time.day);
    out.hour = static_cast<u8>(time.hour);
    out.minute = static_cast<u8>(time.minute);
    out.second = static_cast<u8>(time.second);
    out.milliseconds = time.milliseconds;
    return out;
}

u32 ToAttributes(const vlos::OsFileStatus& status)
{
    return (status.readOnly ? VL_FILE_READONLY : 0u) | (status.directory ? VL_FILE_DIRECTORY : 0u);
}

// The matches of an engine search pattern: the directory part is resolved,
// the last part is the pattern matched against that directory's names.
std::vector<vlos::OsFindMatch> FindPattern(const std::string& pattern)
{
    std::string directory;
    std::string name = pattern;
    const std::size_t separator = pattern.find_last_of("\\/");
    if (separator != std::string::npos) {
        directory = pattern.substr(0, separator + 1);
        name = pattern.substr(separator + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        directory = pattern.substr(0, 2);
        name = pattern.substr(2);
    }
    // A bare pattern searches the current directory.
    return vlos::FindMatches(vlos::ResolvePath(directory.empty() ? "." : directory), vlos::AnsiToUtf8(name));
}

// The program of a command line: a path is resolved like every engine path;
// a bare name is looked up in $PATH. A Windows program named "x.exe" is
// started from "x" when only that exists, as modules named ".dll" load ".so".
std::string ProgramPath(const std::string& program)
{
    if (program.find_first_of("\\/:") == std::string::npos) return vlos::AnsiToUtf8(program);
    const std::string native = vlos::ResolvePath(program);
    vlos::OsFileStatus status;
    const std::size_t n = program.size();
    const bool exe = n > 4 && program[n - 4] == '.' && (program[n - 3] | 0x20) == 'e' &&
                     (program[n - 2] | 0x20) == 'x' && (program[n - 1] | 0x20) == 'e';
    if (exe && !vlos::GetFileStatus(native, &status)) return vlos::ResolvePath(program.substr(0, n - 4));
    return native;
}

} // namespace

int VLFile::QueryInterface(const u64* id, void** out)
{
    *out = nullptr;
    if (AnswerInterface<IVLFile>(id, out, static_cast<IVLFile*>(this))) return 0;
    return 2;
}

int VLFile::Init(int stage)
{
    if (stage == 0) startDirectory_ = CurrentEngineDirectory();
    return 0;
}

int VLFile::Open(const std::string& path, int mode, VLFileHandle* out)
{
    if (!out) return VL_BADARGUMENT;
    *out = nullptr;
    if (mode < VL_FILE_READ || mode > VL_FILE_UPDATE) return VL_BADARGUMENT;
    const int failure = mode == VL_FILE_READ ? VL_E_OPENREAD : VL_E_OPENWRITE;
    const std::string native = vlos::ResolvePath(path);
    std::FILE* stream = vlos::OpenFile(native, kOpenModes[mode]);
    if (!stream) return failure;
    if (mode == VL_FILE_WRITE) vlos::InvalidatePathCache(ParentOf(native));
    std::uint64_t size = 0;
    if (!vlos::GetStreamSize(stream, &size) || size > static_cast<std::uint64_t>(kMaxPosition)) {
        std::fclose(stream);
        return failure;
    }
    *out = stream;
    return VL_OK;
}

// A buffered stream hands its last bytes to the system only here, so a full
// disk often shows first at the close: it must not pass for a finished file.
int VLFile::Close(VLFileHandle handle)
{
    if (!handle) return VL_BADARGUMENT;
    std::FILE* stream = Stream(handle);
    const bool failedBefore = std::ferror(stream) != 0;
    const bool failedNow = std::fclose(stream) != 0;
    return failedBefore || failedNow ? VL_E_WRITE : VL_OK;
}

int VLFile::Read(VLFileHandle handle, void* buffer, u32 size, u32* count)
{
    if (!handle || (!buffer && size > 0)) return VL_BADARGUMENT;
    const std::size_t read = size > 0 ? std::fread(buffer, 1, size, Stream(handle)) : 0;
    if (count) *count = static_cast<u32>(read);
    return read > 0 ? VL_OK : VL_E_READ;
}

int VLFile::Write(VLFileHandle handle, const void* data, u32 size, u32* count)
{
    if (!handle || (!data && size > 0)) return VL_BADARGUMENT;
    std::FILE* stream = Stream(handle);
    const long position = std::ftell(stream);
    std::size_t allowed = 0;
    if (position >= 0 && position <= kMaxPosition) {
        allowed = static_cast<std::size_t>(kMaxPosition - position);
        if (allowed > size) allowed = size;
    }
    const std::size_t written = allowed > 0 ? std::fwrite(data, 1, allowed, stream) : 0;
    if (count) *count = static_cast<u32>(written);
    // The stream keeps its error once the system refused a buffer it wrote
    // out: bytes it had counted as written earlier are lost, so this write and
    // every later one fail.
    if (std::ferror(stream)) return VL_E_WRITE;
    return written > 0 ? VL_OK : VL_E_WRITE;
}

int VLFile::Tell(VLFileHandle handle, u32* position)
{
    if (!handle || !position) return VL_BADARGUMENT;
    const long at = std::ftell(Stream(handle));
    if (at < 0 || at > kMaxPosition) return VL_FAILED;
    *position = static_cast<u32>(at);
    return VL_OK;
}

// A move that cannot be made leaves the position as it was and fails; so does
// one whose flush of buffered bytes the system refused (the writer patches
// chunk sizes with a seek, and must learn that what it wrote is gone).
int VLFile::Seek(VLFileHandle handle, s32 offset, int origin)
{
    if (!handle) return VL_BADARGUMENT;
    std::FILE* stream = Stream(handle);
    if (origin == SEEK_CUR && offset == 0) return VL_OK;
    const long current = std::ftell(stream);
    if (current < 0) return VL_FAILED;
    if (origin == SEEK_SET || origin == SEEK_CUR) {
        const long target = (origin == SEEK_SET ? 0 : current) + static_cast<long>(offset);
        if (target == current && origin == SEEK_SET) return VL_OK;
        if (target < 0 || target > kMaxPosition) return VL_FAILED;
        return std::fseek(stream, target, SEEK_SET) == 0 ? VL_OK : VL_FAILED;
    }
    if (origin != SEEK_END || std::fseek(stream, offset, SEEK_END) != 0) return VL_FAILED;
    const long end = std::ftell(stream);
    if (end >= 0 && end <= kMaxPosition) return VL_OK;
    std::fseek(stream, current, SEEK_SET);
    return VL_FAILED;
}

int VLFile::GetCurrentDirectory(std::string* out)
{
    if (!out) return VL_BADARGUMENT;
    *out = CurrentEngineDirectory();
    return out->empty() ? VL_FAILED : VL_OK;
}

int VLFile::SetCurrentDirectory(const std::string& path)
{
    return vlos::ChangeDirectory(vlos::ResolvePath(path)) ? VL_OK : VL_FAILED;
}

VLSearchHandle VLFile::FindFirst(const std::string& pattern, VLFindEntry* out)
{
    if (!out) return nullptr;
    const std::vector<vlos::OsFindMatch> matches = FindPattern(pattern);
    if (matches.empty()) return nullptr;
    auto* record = new SearchRecord;
    record->entries.reserve(matches.size());
    for (const vlos::OsFindMatch& match : matches) {
        VLFindEntry entry;
        entry.name = vlos::Utf8ToAnsi(match.name);
        entry.attributes = ToAttributes(match.status);
        entry.lastWrite = ToFileTime(match.status.lastWrite);
        entry.size = static_cast<u32>(match.status.size);
        record->entries.push_back(entry);
    }
    FindNext(record, out);
    return record;
}

int VLFile::FindNext(VLSearchHandle search, VLFindEntry* out)
{
    auto* record = static_cast<SearchRecord*>(search);
    if (!record || record->next >= record->entries.size()) return VL_FAILED;
    if (!out) return VL_BADARGUMENT;
    *out = record->entries[record->next++];
    return VL_OK;
}

int VLFile::FindClose(VLSearchHandle search)
{
    delete static_cast<SearchRecord*>(search);
    return VL_OK;
}

int VLFile::GetFileAttributes(const std::string& path, u32* out)
{
    if (!out) return VL_BADARGUMENT;
    *out = 0;
    vlos::OsFileStatus status;
    if (!vlos::GetFileStatus(vlos::ResolvePath(path), &status)) return VL_FAILED;
    *out = ToAttributes(status);
    return VL_OK;
}

bool VLFile::IsEndOfFile(VLFileHandle handle)
{
    return !handle || std::feof(Stream(handle)) != 0;
}

int VLFile::GetFileTime(const std::string& path, VLFileTime* out)
{
    if (!out) return VL_BADARGUMENT;
    vlos::OsFileTime time;
    if (!vlos::GetOpenableFileTime(vlos::ResolvePath(path), &time)) return VL_FAILED;
    *out = ToFileTime(time);
    return VL_OK;
}

int VLFile::Execute(const std::string& command, const std::string& directory)
{
    std::string absoluteCommand = command;
    std::string absoluteDirectory = directory;
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) {
        serialize->GetAbsolutePath(-1, command, &absoluteCommand);
        if (!directory.empty()) serialize->GetAbsolutePath(-1, directory, &absoluteDirectory);
    }
    // Never through a shell: the text often comes from scripts, and a shell
    // would run whatever else it was made to hold.
    std::vector<std::string> argv = vlos::SplitCommandLine(absoluteCommand);
    if (argv.empty()) return VL_OK;
    argv[0] = ProgramPath(argv[0]);
    for (std::size_t i = 1; i < argv.size(); ++i) argv[i] = vlos::AnsiToUtf8(argv[i]);
    const std::string nativeDirectory = absoluteDirectory.empty() ? std::string() : vlos::ResolvePath(absoluteDirectory);
    vlos::SpawnProcess(argv, nativeDirectory);
    return VL_OK;
}

int VLFile::GetSize(VLFileHandle handle, u32* size)
{
    if (!handle || !size) return VL_BADARGUMENT;
    // Straight on the stream rather than through Seek: a position above 2 GiB
    // does not fit Seek's signed offset, and the position must come back.
    std::FILE* stream = Stream(handle);
    const long position = std::ftell(stream);
    if (position < 0 || std::fseek(stream, 0, SEEK_END) != 0) return VL_FAILED;
    const long end = std::ftell(stream);
    std::fseek(stream, position, SEEK_SET);
    if (end < 0 || end > kMaxPosition) return VL_FAILED;
    *size = static_cast<u32>(end);
    return VL_OK;
}

int VLFile::GetFileSize(const std::string& path, u32* size)
{
    if (!size) return VL_BADARGUMENT;
    *size = 0;
    VLFileHandle handle = nullptr;
    const int result = Open(path, VL_FILE_READ, &handle);
    if (result != VL_OK) return result;
    GetSize(handle, size);
    Close(handle);
    return VL_OK;
}

bool VLFile::Exists(const std::string& path)
{
    std::FILE* stream = vlos::OpenFile(vlos::ResolvePath(path), "rb");
    if (!stream) return false;
    std::fclose(stream);
    return true;
}

bool VLFile::IsDirectory(const std::string& path)
{
    const std::vector<vlos::OsFindMatch> matches = FindPattern(path);
    return !matches.empty() && matches.front().status.directory;
}

int VLFile::CreateDirectory(const std::string& path)
{
    const std::string native = vlos::ResolvePath(path);
    if (!vlos::MakeDirectory(native)) return VL_FAILED;
    vlos::InvalidatePathCache(ParentOf(native));
    return VL_OK;
}

int VLFile::GetStartDirectory(std::string* out)
{
    if (!out) return VL_BADARGUMENT;
    *out = startDirectory_;
    return VL_OK;
}

int VLFile::GetSpecialDirectory(int kind, std::string* out)
{
    if (!out) return VL_BADARGUMENT;
    out->clear();
    if (kind != 0) return VL_FAILED;
    const std::string documents = vlos::GetDocumentsDirectory();
    if (documents.empty()) return VL_NOTFOUND;
    *out = vlos::ToEnginePath(documents);
    return VL_OK;
}

int VLFile::IsAbsolutePath(const std::string& path)
{
    return path.size() > 1 && path[1] == ':' ? 1 : 0;
}

int VLFile::DeleteFile(const std::string& path)
{
    const std::string native = vlos::ResolvePath(path);
    if (!vlos::RemoveFile(native)) return VL_FAILED;
    vlos::InvalidatePathCache(ParentOf(native));
    return VL_OK;
}

int VLFile::RemoveDirectory(const std::string& path)
{
    const std::string native = vlos::ResolvePath(path);
    if (!vlos::RemoveEmptyDirectory(native)) return VL_FAILED;
    vlos::InvalidatePathCache(ParentOf(native));
    return VL_OK;
}

int VLFile::GetDriveType(const std::string& path, int* type)
{
    if (!type) return VL_BADARGUMENT;
    *type = 0;
    // The one drive is C:, and only its root names it ("C:\", "\").
    if (path.empty() || vlos::ResolvePath(path) != "/") return VL_NOTFOUND;
    switch (vlos::GetDriveKind("/")) {
    case vlos::OS_DRIVE_UNKNOWN: return VL_NOTFOUND;
    case vlos::OS_DRIVE_FIXED: *type = 1; break;
    case vlos::OS_DRIVE_CDROM: *type = 2; break;
    case vlos::OS_DRIVE_NETWORK: break;
    }
    return VL_OK;
}

int VLFile::GetDriveLabel(const std::string& path, std::string* label)
{
    if (!label) return VL_BADARGUMENT;
    if (path.empty() || vlos::ResolvePath(path) != "/") return VL_FAILED;
    return vlos::GetDriveLabel("/", label) ? VL_OK : VL_FAILED;
}

} // namespace vlx
