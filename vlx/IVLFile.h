/*
 * Declares the file-system interface that the engine's file and directory work goes through, plus
 * the opaque handle types and open modes it uses. Open yields a VLFileHandle that Read, Write,
 * Tell, Seek, GetSize and IsEndOfFile take until Close. FindFirst starts a search that FindNext
 * continues and FindClose ends. Path-based queries need no handle.
 */
#pragma once
#include <string>
#include "IVLUnknown.h"
#include "VLIds.h"
#include "VLFindEntry.h"

namespace vlx {

// Opaque handles: callers only pass back what Open or FindFirst returned.
typedef void* VLFileHandle;
typedef void* VLSearchHandle;

// The values Open's int mode takes.
enum VLFileMode : int { VL_FILE_READ = 0, VL_FILE_WRITE = 1, VL_FILE_UPDATE = 2 };

// Every file and directory access of the engine. Paths are engine paths
// (Windows-1252, '\' separators, drive C:).
class IVLFile : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLFile;

    virtual int Open(const std::string& path, int mode, VLFileHandle* out) = 0;
    virtual int Close(VLFileHandle handle) = 0;
    virtual int Read(VLFileHandle handle, void* buffer, u32 size, u32* count) = 0;
    virtual int Write(VLFileHandle handle, const void* data, u32 size, u32* count) = 0;
    virtual int Tell(VLFileHandle handle, u32* position) = 0;
    virtual int Seek(VLFileHandle handle, s32 offset, int origin) = 0;
    virtual int GetCurrentDirectory(std::string* out) = 0;
    virtual int SetCurrentDirectory(const std::string& path) = 0;
    // The returned handle is the one to pass to FindNext and then to FindClose.
    virtual VLSearchHandle FindFirst(const std::string& pattern, VLFindEntry* out) = 0;
    virtual int FindNext(VLSearchHandle search, VLFindEntry* out) = 0;
    virtual int FindClose(VLSearchHandle search) = 0;
    virtual int GetFileAttributes(const std::string& path, u32* out) = 0;
    virtual bool IsEndOfFile(VLFileHandle handle) = 0;
    virtual int GetFileTime(const std::string& path, VLFileTime* out) = 0;
    virtual int Execute(const std::string& command, const std::string& directory) = 0;
    virtual int GetSize(VLFileHandle handle, u32* size) = 0;
    virtual int GetFileSize(const std::string& path, u32* size) = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual bool IsDirectory(const std::string& path) = 0;
    virtual int CreateDirectory(const std::string& path) = 0;
    virtual int GetStartDirectory(std::string* out) = 0;
    virtual int GetSpecialDirectory(int kind, std::string* out) = 0;
    virtual int IsAbsolutePath(const std::string& path) = 0;
    virtual int DeleteFile(const std::string& path) = 0;
    virtual int RemoveDirectory(const std::string& path) = 0;
    virtual int GetDriveType(const std::string& path, int* type) = 0;
    virtual int GetDriveLabel(const std::string& path, std::string* label) = 0;

protected:
    // A protected non-virtual destructor keeps callers from deleting the implementation through
    // this interface.
    ~IVLFile() = default;
};

} // namespace vlx
