/*
 * Stands in for the core's file service, with files kept as strings in a map keyed by exact path:
 * a test seeds files, runs the code under test, then reads back the files and the log of opens.
 * Open hands out a heap-allocated handle holding a path and a byte position. Read, Write, Seek,
 * Tell and GetSize find that handle by pointer and work on the map entry for its path. Directory,
 * search, time and execute calls return fixed results and change nothing.
 */
#pragma once
// An IVLFile over an in-memory map of paths to bytes, for the tests of the
// managers that read and write files through the core.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "vlx/IVLFile.h"

namespace vlxtest {

class MemoryFileSystem : public vlx::IVLFile {
public:
    std::map<std::string, std::string> files;
    // Appended before the mode is checked, so invalid modes and refused opens are logged too.
    std::vector<std::pair<std::string, int>> opens; // every Open: path and mode
    std::string startDirectory = "C:\\velmora\\";
    bool failOpens = false;   // every Open fails as the disk would
    // Zero means no limit; 1 makes every Read return at most one byte, which exercises callers
    // that must loop.
    vlx::u32 readChunk = 0;   // when set, Read hands out at most this many bytes

    bool Has(const std::string& path) const { return files.count(path) != 0; }
    std::string Text(const std::string& path) const
    {
        auto it = files.find(path);
        return it == files.end() ? std::string() : it->second;
    }
    size_t OpenHandles() const { return handles_.size(); }
    // Drops every file and the record of opens, so that a host serving many
    // inputs in turn holds nothing of the earlier ones.
    void Forget()
    {
        // Swapping with an empty container releases storage, where clear() would keep the
        // capacity. Open handles are kept, and a later Read or Write through one of them recreates
        // its path as an empty entry.
        std::map<std::string, std::string>().swap(files);
        std::vector<std::pair<std::string, int>>().swap(opens);
    }

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLFile>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }

    int Open(const std::string& path, int mode, vlx::VLFileHandle* out) override
    {
        *out = nullptr;
        opens.emplace_back(path, mode);
        if (mode < 0 || mode > 2) return 3;
        // Mode 0 fails with a different code from modes 1 and 2, both when failOpens is set and
        // when the file is missing.
        const int failure = mode == 0 ? 0xC0000 : 0xC0001;
        if (failOpens) return failure;
        // Mode 1 creates the file or truncates it to empty; modes 0 and 2 require it to exist
        // already.
        if (mode == 1) {
            files[path].clear();
        } else if (!Has(path)) {
            return failure;
        }
        // Each handle sits in its own heap block, so the raw pointer given out stays valid while
        // handles_ grows; only Close frees it.
        handles_.push_back(std::make_unique<Handle>(Handle{path, 0}));
        *out = handles_.back().get();
        return 0;
    }

    int Close(vlx::VLFileHandle handle) override
    {
        auto it = Find(handle);
        // A handle never opened here, or already closed, gets 3.
        if (it == handles_.end()) return 3;
        handles_.erase(it);
        return 0;
    }

    int Read(vlx::VLFileHandle handle, void* buffer, vlx::u32 size, vlx::u32* count) override
    {
        Handle* h = Get(handle);
        if (!h) return 3;
        const std::string& bytes = files[h->path];
        // The bytes left from the position, or none once it is at or past the end. Example: a
        // 5-byte file at position 3 with size 10 gives n = 2; with readChunk 1 it gives 1.
        size_t n = h->pos < bytes.size() ? std::min<size_t>(size, bytes.size() - h->pos) : 0;
        if (readChunk) n = std::min<size_t>(n, readChunk);
        if (n) std::memcpy(buffer, bytes.data() + h->pos, n);
        h->pos += n;
        if (count) *count = static_cast<vlx::u32>(n);
        // Reading nothing, at the end or with size 0, returns a nonzero code with *count set to 0.
        return n ? 0 : 0xC0002;
    }

    int Write(vlx::VLFileHandle handle, const void* data, vlx::u32 size, vlx::u32* count) override
    {
        Handle* h = Get(handle);
        if (!h) return 3;
        std::string& bytes = files[h->path];
        // Writing past the end grows the string and leaves zero bytes in the gap: writing 4 bytes
        // at position 10 of a 6-byte file makes it 14 bytes, with bytes 6 to 9 zero.
        if (bytes.size() < h->pos + size) bytes.resize(h->pos + size);
        if (size) std::memcpy(&bytes[h->pos], data, size);
        h->pos += size;
        if (count) *count = size;
        return size ? 0 : 0xC0003;
    }

    int Tell(vlx::VLFileHandle handle, vlx::u32* position) override
    {
        Handle* h = Get(handle);
        if (!h) return 3;
        *position = static_cast<vlx::u32>(h->pos);
        return 0;
    }

    int Seek(vlx::VLFileHandle handle, vlx::s32 offset, int origin) override
    {
        Handle* h = Get(handle);
        if (!h) return 3;
        // Origin 0 counts from the start, 1 from the current position, and any other value from
        // the end of the file.
        const long long base = origin == 0 ? 0 : origin == 1 ? static_cast<long long>(h->pos)
                                                            : static_cast<long long>(files[h->path].size());
        // A target before the start leaves the position unchanged and still returns 0. A target
        // past the end is kept, and a later Read there reads nothing.
        if (base + offset >= 0) h->pos = static_cast<size_t>(base + offset);
        return 0;
    }

    int GetSize(vlx::VLFileHandle handle, vlx::u32* size) override
    {
        Handle* h = Get(handle);
        if (!h) return 3;
        *size = static_cast<vlx::u32>(files[h->path].size());
        return 0;
    }

    int GetStartDirectory(std::string* out) override
    {
        *out = startDirectory;
        return 0;
    }

    bool Exists(const std::string& path) override { return Has(path); }
    bool IsEndOfFile(vlx::VLFileHandle handle) override { return true; }
    int GetCurrentDirectory(std::string* out) override { return GetStartDirectory(out); }
    int SetCurrentDirectory(const std::string&) override { return 1; }
    vlx::VLSearchHandle FindFirst(const std::string&, vlx::VLFindEntry*) override { return nullptr; }
    int FindNext(vlx::VLSearchHandle, vlx::VLFindEntry*) override { return 1; }
    int FindClose(vlx::VLSearchHandle) override { return 0; }
    int GetFileAttributes(const std::string& path, vlx::u32* out) override
    {
        *out = 0;
        return Has(path) ? 0 : 1;
    }
    int GetFileTime(const std::string&, vlx::VLFileTime*) override { return 1; }
    int Execute(const std::string&, const std::string&) override { return 1; }
    int GetFileSize(const std::string& path, vlx::u32* size) override
    {
        *size = static_cast<vlx::u32>(Text(path).size());
        return Has(path) ? 0 : 0xC0000;
    }
    bool IsDirectory(const std::string&) override { return false; }
    int CreateDirectory(const std::string&) override { return 1; }
    int GetSpecialDirectory(int, std::string* out) override { return GetStartDirectory(out); }
    // Only the drive-letter form counts: "C:\\x" gives 1, while "\\\\share\\x" and "x" give 0.
    int IsAbsolutePath(const std::string& path) override { return path.size() > 1 && path[1] == ':'; }
    // Succeeds only when an entry for that exact path was removed.
    int DeleteFile(const std::string& path) override { return files.erase(path) ? 0 : 1; }
    int RemoveDirectory(const std::string&) override { return 1; }
    int GetDriveType(const std::string&, int* type) override
    {
        *type = 3;
        return 0;
    }
    int GetDriveLabel(const std::string&, std::string* label) override
    {
        label->clear();
        return 0;
    }

private:
    // One open file: its path and the byte offset for the next Read or Write, which may lie past
    // the file's end after Seek.
    struct Handle {
        std::string path;
        size_t pos;
    };

    std::vector<std::unique_ptr<Handle>>::iterator Find(vlx::VLFileHandle handle)
    {
        return std::find_if(handles_.begin(), handles_.end(),
                            [handle](const std::unique_ptr<Handle>& h) { return h.get() == handle; });
    }
    Handle* Get(vlx::VLFileHandle handle)
    {
        auto it = Find(handle);
        return it == handles_.end() ? nullptr : it->get();
    }

    std::vector<std::unique_ptr<Handle>> handles_;
};

} // namespace vlxtest
