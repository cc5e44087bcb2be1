#pragma once
// One mounted pack file: its open handle in the file system below, its
// directory and its scrambled flag. Handles opened on its entries share the
// record, so a pack unmounted while files of it are open keeps its file until
// the last of them closes.
#include <mutex>
#include <string>
#include <vector>
#include "VLPakEntry.h"
#include "vlx/IVLFile.h"

namespace vlx {

class VLPakRecord {
public:
    VLPakRecord(IVLFile* below, VLFileHandle file, std::string path, bool scrambled, std::vector<VLPakEntry> entries);
    ~VLPakRecord();
    VLPakRecord(const VLPakRecord&) = delete;
    VLPakRecord& operator=(const VLPakRecord&) = delete;

    const std::string& Path() const { return path_; }
    bool Scrambled() const { return scrambled_; }
    const std::vector<VLPakEntry>& Entries() const { return entries_; }

    // Reads up to `count` bytes of an entry from `position` on, plain; the
    // number of bytes read.
    u32 Read(const VLPakEntry& entry, u32 position, void* buffer, u32 count, const u8 key[7]);

private:
    // Seek takes a signed offset: positions beyond 2 GiB are reached in two steps.
    void SeekBelow(u32 position);

    IVLFile* below_;
    VLFileHandle file_;
    std::string path_;
    bool scrambled_;
    std::vector<VLPakEntry> entries_;
    // Every entry is read through the one file handle of the pack, and streams
    // read on worker threads: a seek and its read must not be split.
    std::mutex lock_;
};

} // namespace vlx
