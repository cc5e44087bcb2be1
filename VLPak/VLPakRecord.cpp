/*
 * Serves reads of one mounted pack's entries. It seeks the caller's already opened pack file to
 * the entry's offset plus the position, reads, then unscrambles when the pack is scrambled. The
 * file version recorded at construction lets IsTheMountedFile tell whether the file on disk is
 * still the one mounted.
 */
#include "VLPakRecord.h"
#include "VLPakReader.h"
#include "platform/os/OsPath.h"

namespace vlx {

namespace {

constexpr u32 kMaxSeek = 0x7FFFFFFFu;
constexpr int kSeekSet = 0;
constexpr int kSeekCurrent = 1;

} // namespace

VLPakRecord::VLPakRecord(IVLFile* below, std::string path, bool scrambled, std::vector<VLPakEntry> entries)
    : below_(below), path_(std::move(path)), scrambled_(scrambled), entries_(std::move(entries))
{
    // The name is resolved once: a file renamed into place keeps it.
    native_ = vlos::ResolvePath(path_);
    // OnDisk_ stays false when no version can be read, and IsTheMountedFile then answers true.
    onDisk_ = vlos::GetFileVersion(native_, &mounted_);
}

bool VLPakRecord::IsTheMountedFile() const
{
    if (!onDisk_) return true;
    vlos::OsFileVersion now;
    return vlos::GetFileVersion(native_, &now) && now == mounted_;
}

void VLPakRecord::SeekBelow(VLFileHandle file, u32 position)
{
    if (position <= kMaxSeek) {
        below_->Seek(file, static_cast<s32>(position), kSeekSet);
        return;
    }
    // For example, 0x80000010 is reached by seeking from the start to 0x7FFFFFFF and then 0x11
    // onward from there.
    below_->Seek(file, static_cast<s32>(kMaxSeek), kSeekSet);
    below_->Seek(file, static_cast<s32>(position - kMaxSeek), kSeekCurrent);
}

u32 VLPakRecord::Read(VLFileHandle file, const VLPakEntry& entry, u32 position, void* buffer, u32 count,
                      const u8 key[7])
{
    if (count == 0) return 0;
    u32 got = 0;
    SeekBelow(file, entry.dataOffset + position);
    if (below_->Read(file, buffer, count, &got) != VL_OK) got = 0;
    if (got > count) got = count;
    // The key phase comes from the position within the entry, so reads split at any size
    // unscramble alike.
    if (scrambled_) VLPakReader::Unscramble(static_cast<u8*>(buffer), got, position, key);
    return got;
}

} // namespace vlx
