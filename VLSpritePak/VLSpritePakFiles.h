/*
 * Declares the IVLFile object that the sprite-pack module hands out from its QueryInterface as its
 * file-system face. The module keeps one as a member built on itself, so the face and the module
 * it refers to are made and destroyed together. Every file operation is a separate override, and
 * the face keeps no state of its own beyond the reference to its module.
 */
#pragma once
// The sprite-pack module's file-system face: listings show the packed names
// before those of the file system below, Exists knows them too; everything
// else (opening and reading included) goes below unchanged.
#include "vlx/IVLFile.h"

namespace vlx {

class VLSpritePakInterface;

class VLSpritePakFiles final : public IVLFile {
public:
    explicit VLSpritePakFiles(VLSpritePakInterface& owner) : owner_(owner) {}

    int QueryInterface(const u64* id, void** out) override;

    int Open(const std::string& path, int mode, VLFileHandle* out) override;
    int Close(VLFileHandle handle) override;
    int Read(VLFileHandle handle, void* buffer, u32 size, u32* count) override;
    int Write(VLFileHandle handle, const void* data, u32 size, u32* count) override;
    int Tell(VLFileHandle handle, u32* position) override;
    int Seek(VLFileHandle handle, s32 offset, int origin) override;
    int GetCurrentDirectory(std::string* out) override;
    int SetCurrentDirectory(const std::string& path) override;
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
    IVLFile* Below() const;

    // A reference and not a pointer: the face is built once on its module and is never pointed at
    // another one.
    VLSpritePakInterface& owner_;
};

} // namespace vlx
