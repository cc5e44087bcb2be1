#pragma once
// One mounted pack file: its path, its directory and its scrambled flag. The
// pack holds no file open: every handle on one of its entries opens the pack
// file below for itself, so mounted packs cost no descriptors and reads on
// different handles never share a file position. The directory holds only for
// the file that was mounted, so the record keeps that file's version on disk
// to tell it from a file put in its place. Handles share the record, so a pack
// unmounted while files of it are open keeps its directory until the last of
// them closes.
#include <string>
#include <vector>
#include "VLPakEntry.h"
#include "platform/os/OsFileSystem.h"
#include "vlx/IVLFile.h"

namespace vlx {

class VLPakRecord {
public:
    VLPakRecord(IVLFile* below, std::string path, bool scrambled, std::vector<VLPakEntry> entries);

    const std::string& Path() const { return path_; }
    bool Scrambled() const { return scrambled_; }
    const std::vector<VLPakEntry>& Entries() const { return entries_; }
    // False when the file at the pack's path is no longer the one mounted
    // (replaced, written over or gone); a pack that is no file on the disk
    // has nothing to compare and stays true.
    bool IsTheMountedFile() const;

    // Reads up to `count` bytes of an entry from `position` on, plain, through
    // `file`, the pack file opened below; the number of bytes read.
    u32 Read(VLFileHandle file, const VLPakEntry& entry, u32 position, void* buffer, u32 count, const u8 key[7]);

private:
    // Seek takes a signed offset: positions beyond 2 GiB are reached in two steps.
    void SeekBelow(VLFileHandle file, u32 position);

    IVLFile* below_;
    std::string path_;
    bool scrambled_;
    std::vector<VLPakEntry> entries_;
    std::string native_;
    vlos::OsFileVersion mounted_;
    bool onDisk_ = false;
};

} // namespace vlx
