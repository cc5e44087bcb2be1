/*
 * Declares the disk-backed IVLFile. Each file handle is a C stdio stream opened through the
 * platform layer, and each search handle owns every match taken at FindFirst, handed out in turn
 * by FindNext and freed by FindClose. Sizes and positions are 32-bit, so Open refuses files of 4
 * GiB or more and Write stops short of that bound.
 */
#pragma once
// The disk file system: the bottom of the IVLFile chain, the first manager the
// core makes. Engine paths are resolved to native ones on every call.
#include <string>
#include "vlx/IVLFile.h"
#include "vlx/IVLModule.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLFile : public IVLFile, public IVLModule, public Singleton<VLFile> {
public:
    VLFile() = default;
    ~VLFile() override = default;

    // IVLUnknown: answers IVLFile only.
    int QueryInterface(const u64* id, void** out) override;

    // IVLModule: stage 0 records the start directory.
    int Init(int stage) override;
    // Release and Update return 0 at every stage: the only state is the start directory text,
    // which needs no teardown.
    int Release(int stage) override { return 0; }
    int Update(float dt) override { return 0; }

    // IVLFile
    int Open(const std::string& path, int mode, VLFileHandle* out) override;
    int Close(VLFileHandle handle) override;
    int Read(VLFileHandle handle, void* buffer, u32 size, u32* count) override;
    int Write(VLFileHandle handle, const void* data, u32 size, u32* count) override;
    int Tell(VLFileHandle handle, u32* position) override;
    // Only SEEK_SET, SEEK_CUR and SEEK_END are taken; any other origin fails.
    int Seek(VLFileHandle handle, s32 offset, int origin) override;
    int GetCurrentDirectory(std::string* out) override;
    int SetCurrentDirectory(const std::string& path) override;
    // Returns null when nothing matches. Otherwise the first match is already in out, so the
    // caller uses it before calling FindNext.
    VLSearchHandle FindFirst(const std::string& pattern, VLFindEntry* out) override;
    int FindNext(VLSearchHandle search, VLFindEntry* out) override;
    int FindClose(VLSearchHandle search) override;
    int GetFileAttributes(const std::string& path, u32* out) override;
    bool IsEndOfFile(VLFileHandle handle) override;
    int GetFileTime(const std::string& path, VLFileTime* out) override;
    int Execute(const std::string& command, const std::string& directory) override;
    int GetSize(VLFileHandle handle, u32* size) override;
    int GetFileSize(const std::string& path, u32* size) override;
    bool Exists(const std::string& path) override;
    bool IsDirectory(const std::string& path) override;
    int CreateDirectory(const std::string& path) override;
    int GetStartDirectory(std::string* out) override;
    int GetSpecialDirectory(int kind, std::string* out) override;
    int IsAbsolutePath(const std::string& path) override;
    int DeleteFile(const std::string& path) override;
    int RemoveDirectory(const std::string& path) override;
    int GetDriveType(const std::string& path, int* type) override;
    int GetDriveLabel(const std::string& path, std::string* label) override;

private:
    // Set at Init stage 0 from the current directory, in engine form with a closing backslash. It
    // stays empty before that stage.
    std::string startDirectory_;
};

} // namespace vlx
