#pragma once
// The resource manager: one object per lower-cased path, picked reader,
// notifier around each load, use counts and ages; frees video-memory data that
// was not used lately and reloads it at the next use. Files below the
// project's resources directory are also found by their bare name.
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#include "VLResourceEntry.h"
#include "VLResourceFileRecord.h"
#include "VLSlotTable.h"
#include "VLUnmanagedEntry.h"
#include "vlx/IVLModule.h"
#include "vlx/IVLResourceManager.h"
#include "vlx/Singleton.h"

namespace vlos {
struct OsFileIdentity;
}

namespace vlx {

class IVLFile;
class VLBMPReader;
class VLJPEGReader;
class VLTGAReader;

class VLResources : public IVLModule, public IVLResourceManager, public Singleton<VLResources> {
public:
    VLResources();
    ~VLResources() override;

    // IVLUnknown: answers IVLResourceManager only.
    int QueryInterface(const u64* id, void** out) override;

    // IVLModule
    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float dt) override { return 0; }

    // IVLResourceManager
    int GetResource(const std::string& path, IVLResourceProducer* producer, IVLResourceNotifier* notifier,
                    IVLResource** out) override;
    int ReleaseResource(IVLResource* res) override;
    int RegisterReader(IVLResourceReader* reader) override;
    int RegisterPathReader(IVLPathReader* reader) override;
    IVLResource* FindResource(const std::string& path) override;
    int UseResource(IVLResource* res) override;
    int FreeLeastRecentlyUsed(int type) override;
    int FreeResourcesOfType(int type) override;
    int UnloadResourcesOfType(int type) override;
    int AddUnmanagedResource(IVLResource* res) override;
    IVLResourceReader* FindReader(const std::string& path) override;

    // Once per presented frame: every managed entry grows one frame older.
    void AgeResources();

    // ASCII only, whatever the locale.
    static std::string ToLower(const std::string& text);

    const VLSlotTable<VLResourceEntry>& Managed() const { return managed_; }
    const VLSlotTable<VLUnmanagedEntry>& Unmanaged() const { return unmanaged_; }
    const std::vector<VLResourceFileRecord>& FileIndex() const { return fileIndex_; }

    static constexpr u64 kResourcesDirectoryPropertyId = 0x001AD016E6A37137ull;
    static constexpr u64 kLogPropertyId = 0x00205C29835940ACull;

private:
    // The load steps; entry is -1 for a first load, else the entry reloaded in
    // place. written is the path as the user knows it, for reports.
    int Load(const std::string& path, const std::string& written, IVLResourceProducer* producer,
             IVLResourceNotifier* notifier, IVLResource** res, s32 entry);
    int ReportFailure(const std::string& path, const std::string& written, const char* reason);
    void ReloadEntry(s32 index);
    void FreeEntry(s32 index);
    // The managed entry of res, -1 when the cache does not hold it there.
    s32 ManagedIndexOf(IVLResource* res) const;
    s32 UnmanagedIndexOf(IVLResource* res) const;
    void RegisterProperties();
    void RebuildFileIndex();
    void ScanDirectory(const std::string& base, std::set<vlos::OsFileIdentity>* entered, bool linked);
    void LogInfo(const std::string& text);
    // The managed entry shared under key, -1 when none.
    s32 FindEntry(const std::string& key) const;
    void RemoveEntry(s32 index);

    VLSlotTable<VLResourceEntry> managed_;
    VLSlotTable<VLUnmanagedEntry> unmanaged_;
    std::vector<IVLResourceReader*> readers_;
    std::vector<IVLPathReader*> pathReaders_;
    std::string resourcesDirectory_ = "resources";
    IVLFile* file_ = nullptr;
    std::vector<VLResourceFileRecord> fileIndex_;
    // Lookups by name among thousands of entries and files would otherwise
    // walk them all: the managed entries by name, and the first path of each
    // file name in scan order.
    std::unordered_map<std::string, s32> entryByName_;
    std::unordered_map<std::string, std::string> pathByFileName_;
    bool rescanPending_ = false;
    bool log_ = false;

    std::unique_ptr<VLTGAReader> tgaReader_;
    std::unique_ptr<VLBMPReader> bmpReader_;
    std::unique_ptr<VLJPEGReader> jpegReader_;
};

} // namespace vlx
