#pragma once
#include <string>
#include "IVLUnknown.h"
#include "VLIds.h"
#include "VLPakEntryInfo.h"

namespace vlx {

// The pack-file module's own face: pack details for the parties that need
// them (the host hands over the scramble key, the game module mounts its item
// packs, the movie module reads entries straight from the pack file).
class IVLPakFile : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLPakFile;

    // True when a mounted pack holds the file; the disk is not asked.
    virtual bool Exists(const std::string& path) = 0;
    // 0 with the entry's data offset in its pack file; 4 with 0xFFFFFFFF when no pack holds it.
    virtual int GetEntryOffset(const std::string& path, u32* out) = 0;
    // 0 with the path of the pack file that holds the file; 4 when none does.
    virtual int GetPackPath(const std::string& path, std::string* out) = 0;
    virtual int SetScrambleKey(const char key[7]) = 0;
    // A handle for Unmount, or 0 when the pack does not mount.
    virtual int Mount(const std::string& packPath) = 0;
    virtual int Unmount(int handle) = 0;
    // 0 with where a mounted pack stores the file and how to read it back
    // plain; 4 when no pack holds it. A movie is read this way straight from
    // the pack file, so that it plays on after its pack is unmounted.
    virtual int GetEntryInfo(const std::string& path, VLPakEntryInfo* out) = 0;

protected:
    ~IVLPakFile() = default;
};

} // namespace vlx
