#pragma once
// The module object of VLPak: a read-only file system over the pack files of
// the packs folder and of packs mounted on request, standing in front of the
// file system below it; every request it does not serve goes below unchanged.
#include <memory>
#include <string>
#include <vector>
#include "VLPakFileFace.h"
#include "VLPakFileSystemFace.h"
#include "VLPakHandle.h"
#include "VLPakHeader.h"
#include "VLPakSearch.h"
#include "VLPakSlot.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/IVLQuitState.h"
#include "vlx/Singleton.h"
#include "vlx/VLAllocator.h"
#include "vlx/VLLuaLibrary.h"

namespace vlx {

class IVLLog;
class IVLSerialize;

class VLPakInterface : public IVLModuleExt,
                       public VLPakFileSystemFace,
                       public VLPakFileFace,
                       public VLLuaLibrary,
                       public Singleton<VLPakInterface> {
public:
    static constexpr u64 kModuleId = 0x00454F5605295DA8ull;
    static constexpr s32 kOrder = -1;

    VLPakInterface(IVLUnknown* core, const VLAllocator* allocator) : core_(core), allocator_(allocator) {}
    ~VLPakInterface() override;

    void SetCore(IVLUnknown* core, const VLAllocator* allocator)
    {
        core_ = core;
        allocator_ = allocator;
    }

    // Path rules shared by every lookup in packs.
    static std::string NormalisePath(const std::string& path, const std::string& root);
    static bool MatchPattern(const std::string& pattern, const std::string& name);

    // IVLUnknown
    int QueryInterface(const u64* id, void** out) override;

    // IVLModuleExt
    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float) override { return 0; }
    u64 GetModuleId() override { return kModuleId; }
    s32 GetOrder() override { return kOrder; }
    u64 GetModuleKey() override;

    // IVLFile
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
    bool FileExists(const std::string& path) override;
    bool IsDirectory(const std::string& path) override;
    int CreateDirectory(const std::string& path) override;
    int GetStartDirectory(std::string* out) override;
    int GetSpecialDirectory(int kind, std::string* out) override;
    int IsAbsolutePath(const std::string& path) override;
    int DeleteFile(const std::string& path) override;
    int RemoveDirectory(const std::string& path) override;
    int GetDriveType(const std::string& path, int* type) override;
    int GetDriveLabel(const std::string& path, std::string* label) override;

    // IVLPakFile
    bool PackHolds(const std::string& path) override;
    int GetEntryOffset(const std::string& path, u32* out) override;
    int GetPackPath(const std::string& path, std::string* out) override;
    int GetEntryInfo(const std::string& path, VLPakEntryInfo* out) override;
    int SetScrambleKey(const char key[7]) override;
    int Mount(const std::string& packPath) override;
    int Unmount(int handle) override;

    // VLLuaLibrary ("VLPak")
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // Mounts every pack of the main project's packs folder, in listing order.
    void MountAllPacks();
    void UnmountAll();
    // "LoadInCache": reads a mounted pack once through the whole file chain.
    int LoadInCache(lua_State* L);

private:
    struct Found {
        const VLPakSlot* slot = nullptr;
        const VLPakEntry* entry = nullptr;
    };

    Found FindFile(const std::string& path) const;
    // False, with one log line, when another file stands where the entry's
    // pack was mounted: its offsets are no longer the mounted pack's.
    bool PackStillMounted(const Found& found, const std::string& path) const;
    u32 AddSlot(bool caseSensitive, bool onRequest);
    void RemoveSlot(u32 index);
    // False with the reason when the pack is refused.
    bool MountPack(u32 slot, const std::string& path, std::string* why);
    bool ReadPackDirectory(VLFileHandle file, VLPakHeader* header, std::vector<VLPakEntry>* entries,
                           std::string* why) const;
    void Log(const std::string& text) const;
    // The slot after `slot` in mounting order, or VLPakSearch::kPacksDone.
    u32 NextSlot(u32 slot) const;
    void PlaceSearch(VLPakSearch* search, u32 slot) const;
    bool NextPackMatch(VLPakSearch* search, VLFindEntry* out);

    IVLUnknown* core_;
    const VLAllocator* allocator_;
    IVLFile* below_ = nullptr;
    IVLSerialize* serialize_ = nullptr;
    IVLLog* log_ = nullptr;
    IVLQuitState* quit_ = nullptr;
    std::string root_;
    u8 key_[7] = {};
    std::vector<VLPakSlot> slots_;
    std::vector<u32> order_;               // slot indexes in mounting order
    std::vector<VLPakSearch*> searches_;   // live searches, moved on when their slot goes
};

} // namespace vlx
