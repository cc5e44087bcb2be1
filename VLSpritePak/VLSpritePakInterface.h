#pragma once
// The module object of VLSpritePak: sprites stored in the sprite packs of the
// project's SprPaks folder, served to the texture producer as rectangles of
// shared page textures (a path reader), and their names shown to listings
// and existence tests of the file system.
#include <memory>
#include <string>
#include <vector>
#include "VLSpritePakDirectory.h"
#include "VLSpritePakFiles.h"
#include "VLSpritePakRecord.h"
#include "VLSpritePakSearch.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/IVLSpritePak.h"
#include "vlx/Singleton.h"
#include "vlx/VLAllocator.h"

namespace vlx {

class IVLSerialize;

class VLSpritePakInterface final : public IVLModuleExt, public IVLSpritePak, public Singleton<VLSpritePakInterface> {
public:
    static constexpr u64 kModuleId = 0x002C662ABBEA4F40ull;
    static constexpr s32 kOrder = 0;

    VLSpritePakInterface(IVLUnknown* core, const VLAllocator* allocator) : core_(core), allocator_(allocator) {}
    ~VLSpritePakInterface() override;

    void SetCore(IVLUnknown* core, const VLAllocator* allocator)
    {
        core_ = core;
        allocator_ = allocator;
    }
    // What Init 1 looks up, given directly (the fuzz target's core answers
    // only the device and the decompressor).
    void SetServices(IVLFile* below, IVLSerialize* serialize)
    {
        below_ = below;
        serialize_ = serialize;
    }

    // IVLUnknown
    int QueryInterface(const u64* id, void** out) override;

    // IVLModuleExt
    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float) override { return 0; }
    u64 GetModuleId() override { return kModuleId; }
    s32 GetOrder() override { return kOrder; }
    u64 GetModuleKey() override;

    // IVLSpritePak
    int Open(const std::string& name, VLReaderHandle* out) override;
    int Close(VLReaderHandle handle) override;
    int Read(VLReaderHandle, void*, u32) override { return 1; }
    bool AcceptsExtension(const std::string&) override { return false; }
    bool AcceptsPath(const std::string& name) override;
    int SetTarget(int maskKind, u32 threshold) override;
    int GetSpriteInfo(VLReaderHandle handle, IVLTexture** page, VLRect* rect, bool* hasAlpha) override;
    int GetPixels(VLReaderHandle handle, const u8** address, s32* pitch) override;

    // Forgets every pack, then lists <main directory>SprPaks\*.sprvlk below.
    void ListPacks();
    // Reads a pack's directory into the module's; a pack that does not open
    // or is not a sprite pack adds no names.
    void AddPack(const std::string& path);
    // The lower-case name a packed name is looked up by.
    std::string Normalise(const std::string& name) const;

    IVLFile* Below() const { return below_; }
    const VLSpritePakDirectory& Directory() const { return directory_; }
    // Listing for the file face.
    VLSearchHandle FindFirst(const std::string& pattern, VLFindEntry* out);
    int FindNext(VLSearchHandle search, VLFindEntry* out);
    int FindClose(VLSearchHandle search);

private:
    // The pack's pages made and filled for the requested mask kind; null when
    // a page texture cannot be made or the file cannot be read.
    std::shared_ptr<VLSpritePakPageSet> LoadPages(const VLSpritePakRecord& pack);
    void BuildMask(VLSpritePakPageSet& set, const VLSpritePakHeader& header, u32 page, const std::vector<u8>& blocks);
    bool NextPackedName(VLSpritePakSearch* search, VLFindEntry* out);

    IVLUnknown* core_;
    const VLAllocator* allocator_;
    IVLFile* below_ = nullptr;
    IVLSerialize* serialize_ = nullptr;
    VLSpritePakFiles files_{*this};
    std::string root_;
    VLSpritePakDirectory directory_;
    std::vector<VLSpritePakRecord> packs_;
    // Counts the listings, so that a handle outliving its listing leaves the
    // packs listed after it alone.
    u32 listing_ = 0;
    int maskKind_ = 0;
    u32 threshold_ = 0;
};

} // namespace vlx
