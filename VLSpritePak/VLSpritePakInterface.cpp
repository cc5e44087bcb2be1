/*
 * Implements the sprite-pack module. Init stage 1 finds the file system below this module and the
 * serializer. Stage 2 registers the module as a path reader and runs ListPacks, which scans the
 * SprPaks folder; AddPack then reads each pack's header and entries into one shared directory.
 * Open loads a pack's page set on first use and hands out heap handles that share it. Close counts
 * those handles down, and the pack drops its pages when the count reaches zero. The two exported
 * functions create and delete the singleton.
 */
#include "VLSpritePakInterface.h"
#include <vector>
#include "VLSpritePakHandle.h"
#include "VLSpritePakReader.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLResourceManager.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLTextureLimits.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"
#include "vlx/VLPackPaths.h"

namespace vlx {

namespace {

// Reads exactly `size` bytes; false when the file has fewer.
bool ReadExact(IVLFile* file, VLFileHandle handle, void* buffer, u32 size)
{
    // A zero size succeeds without calling Read at all.
    u32 got = 0;
    return size == 0 || (file->Read(handle, buffer, size, &got) == VL_OK && got == size);
}

} // namespace

VLSpritePakInterface::~VLSpritePakInterface() = default;

int VLSpritePakInterface::QueryInterface(const u64* id, void** out)
{
    if (!id || !out) return VL_BADARGUMENT;
    // A request for IVLFile is answered with the files_ face, so whoever asks the module for files
    // also sees the packed names.
    if (AnswerInterface<IVLFile>(id, out, static_cast<IVLFile*>(&files_))) return VL_OK;
    if (AnswerInterface<IVLSpritePak>(id, out, static_cast<IVLSpritePak*>(this))) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLSpritePakInterface::Init(int stage)
{
    if (stage == 1) {
        // The file system below this module, not this module's own face.
        void* out = nullptr;
        const u64 id = IVLFile::IID;
        IVLCore* core = QueryInterfaceT<IVLCore>(core_);
        // Querying below this module's own order avoids getting files_ back, which would make the
        // module list its packs through itself.
        below_ = core && core->QueryInterfaceBelow(&id, &out, kOrder - 1) == VL_OK ? static_cast<IVLFile*>(out) : nullptr;
        serialize_ = QueryInterfaceT<IVLSerialize>(core_);
        maskKind_ = 0;
        return 0;
    }
    if (stage == 2) {
        // The resource manager forgets its readers at each of its own stage 2,
        // which runs before the modules': a reloaded project needs us again.
        if (IVLResourceManager* resources = QueryInterfaceT<IVLResourceManager>(core_))
            resources->RegisterPathReader(this);
        ListPacks();
        std::string main;
        if (serialize_) serialize_->GetMainDirectory(&main);
        // Normalise joins names to root_, so names looked up before stage 2 are joined to an empty
        // root.
        root_ = NormalisePackPath(main, std::string());
    }
    return 0;
}

int VLSpritePakInterface::Release(int) { return 0; }

u64 VLSpritePakInterface::GetModuleKey() { return kModuleKey; }

std::string VLSpritePakInterface::Normalise(const std::string& name) const { return NormalisePackPath(name, root_); }

void VLSpritePakInterface::ListPacks()
{
    packs_.clear();
    // A handle keeps the listing number it was opened under; raising it here makes Close leave the
    // rebuilt packs_ alone, because the same indexes may now name other packs.
    ++listing_;
    directory_.Clear();
    // Without a serializer or a file system below, the directory stays empty.
    if (!serialize_ || !below_) return;
    std::string main;
    serialize_->GetMainDirectory(&main);
    const std::string folder = main + "SprPaks\\";
    std::vector<std::string> found;
    VLFindEntry entry;
    VLSearchHandle search = below_->FindFirst(folder + "*.sprvlk", &entry);
    if (!search) return;
    do
        found.push_back(folder + entry.name);
    while (below_->FindNext(search, &entry) == VL_OK);
    below_->FindClose(search);
    // The paths are collected first, so the search below is closed before AddPack opens each pack
    // through the same file system.
    for (const std::string& path : found) AddPack(path);
}

void VLSpritePakInterface::AddPack(const std::string& path)
{
    // The record is pushed before any check, so each pack index matches its place in packs_. A
    // pack that cannot be read keeps an empty record that no directory value points to.
    packs_.emplace_back();
    const u32 packIndex = static_cast<u32>(packs_.size() - 1);
    if (!below_) return;
    VLFileHandle handle = nullptr;
    if (below_->Open(path, VL_FILE_READ, &handle) != VL_OK || !handle) return;
    u32 fileSize = 0;
    below_->GetSize(handle, &fileSize);
    u8 head[VLSpritePakHeader::kSize];
    VLSpritePakHeader header;
    // Before the device is made its limit is unknown: the pages' texture
    // creation refuses what it cannot make.
    const int deviceSide = QueryMaxTextureSide(core_);
    // A device side of zero or less means the limit is not yet known.
    const u32 maxSide = deviceSide > 0 ? static_cast<u32>(deviceSide) : VLSpritePakReader::kLargestSide;
    if (!ReadExact(below_, handle, head, sizeof head) ||
        !VLSpritePakReader::ReadHeader(head, sizeof head, fileSize, maxSide, &header)) {
        below_->Close(handle);
        return;
    }
    packs_[packIndex].header = header;
    packs_[packIndex].path = path;
    u64 position = VLSpritePakHeader::kSize;
    std::vector<u8> body;
    // The first unreadable or oversized entry ends the directory, and the entries already read are
    // kept.
    for (u32 i = 0; i < header.entryCount; ++i) {
        u8 word[4];
        if (!ReadExact(below_, handle, word, 4)) break;
        const u32 nameLength = u32(word[0]) | u32(word[1]) << 8 | u32(word[2]) << 16 | u32(word[3]) << 24;
        position += 4;
        // For example, a name length of 10 gives a body of 34 bytes: the name plus the 24-byte
        // record.
        const u64 bodySize = u64(nameLength) + VLSpritePakReader::kRecordSize;
        // A length past the file or past any real name ends the directory.
        if (nameLength > VLSpritePakReader::kMaxNameLength || position + bodySize > fileSize) break;
        body.resize(static_cast<std::size_t>(bodySize));
        if (!ReadExact(below_, handle, body.data(), static_cast<u32>(bodySize))) break;
        position += bodySize;
        VLSpritePakEntry parsed;
        // An entry with a bad rectangle is skipped, not fatal: its whole body has been read, so
        // the next length word is still in place.
        if (!VLSpritePakReader::ReadEntry(header, body.data(), body.size(), nameLength, &parsed)) continue;
        VLSpritePakValue value{parsed.left, parsed.top, parsed.right, parsed.bottom, parsed.page, packIndex, 0};
        directory_.Insert(parsed.name, value);
        value.directory = 1;
        // Each parent prefix is added as a folder with the same value. For example, "ui\\btn\\ok"
        // also inserts "ui" and "ui\\btn", so listings and existence tests see the folders.
        for (std::size_t at = parsed.name.find('\\'); at != std::string::npos; at = parsed.name.find('\\', at + 1))
            directory_.Insert(parsed.name.substr(0, at), value);
    }
    u32 tell = 0;
    below_->Tell(handle, &tell);
    // The page table is taken to begin where reading stopped; LoadPages seeks to this offset.
    packs_[packIndex].pageTableOffset = tell;
    below_->Close(handle);
}

bool VLSpritePakInterface::AcceptsPath(const std::string& name) { return directory_.Holds(Normalise(name)); }

int VLSpritePakInterface::SetTarget(int maskKind, u32 threshold)
{
    // The new target only affects pages loaded later; sets that are already loaded keep their mask
    // kind.
    maskKind_ = maskKind;
    threshold_ = threshold;
    return 0;
}

int VLSpritePakInterface::Open(const std::string& name, VLReaderHandle* out)
{
    if (!out) return VL_BADARGUMENT;
    *out = nullptr;
    const VLSpritePakValue* value = directory_.FindSprite(Normalise(name));
    if (!value) return VL_FAILED;
    VLSpritePakRecord& pack = packs_[value->pack];
    // A pack that failed is not tried again until ListPacks rebuilds packs_.
    if (pack.failed) return VL_FAILED;
    // Pages loaded for a smaller mask kind stay with the handles that hold them.
    if (!pack.pages || pack.pages->MaskKind() < maskKind_) {
        std::shared_ptr<VLSpritePakPageSet> pages = LoadPages(pack);
        if (!pages) {
            pack.failed = true;
            pack.pages.reset();
            return VL_FAILED;
        }
        pack.pages = pages;
    }
    ++pack.users;
    *out = new VLSpritePakHandle{*value, pack.pages, pack.header.pixelFormat != 0, pack.header.WidthOf(value->page),
                                 listing_};
    return VL_OK;
}

int VLSpritePakInterface::Close(VLReaderHandle handle)
{
    VLSpritePakHandle* opened = static_cast<VLSpritePakHandle*>(handle);
    if (!opened) return VL_BADARGUMENT;
    if (opened->listing == listing_ && opened->value.pack < packs_.size()) {
        VLSpritePakRecord& pack = packs_[opened->value.pack];
        // The last handle of this listing lets the pack's pages go, and the next Open loads them
        // again.
        if (pack.users > 0 && --pack.users == 0) pack.pages.reset();
    }
    delete opened;
    return VL_OK;
}

int VLSpritePakInterface::GetSpriteInfo(VLReaderHandle handle, IVLTexture** page, VLRect* rect, bool* hasAlpha)
{
    const VLSpritePakHandle* opened = static_cast<const VLSpritePakHandle*>(handle);
    if (!opened || !opened->pages) return VL_BADARGUMENT;
    const VLSpritePakValue& value = opened->value;
    if (page) *page = opened->pages->Page(value.page);
    if (rect) {
        // These casts fit: ReadEntry keeps each edge within its page, whose side ReadHeader limits
        // to maxSide.
        rect->left = static_cast<s32>(value.left);
        rect->top = static_cast<s32>(value.top);
        rect->right = static_cast<s32>(value.right);
        rect->bottom = static_cast<s32>(value.bottom);
    }
    if (hasAlpha) *hasAlpha = opened->hasAlpha;
    return VL_OK;
}

int VLSpritePakInterface::GetPixels(VLReaderHandle handle, const u8** address, s32* pitch)
{
    const VLSpritePakHandle* opened = static_cast<const VLSpritePakHandle*>(handle);
    if (!opened || !address || !opened->pages) return VL_BADARGUMENT;
    const VLSpritePakValue& value = opened->value;
    *address = nullptr;
    const u32 rowLength = opened->rowLength;
    // The pitch is given in pixels for every mask kind; it is not scaled the way the offset is.
    if (pitch) *pitch = static_cast<s32>(rowLength);
    const std::vector<u8>* mask = opened->pages->Mask(value.page);
    // With mask kind 0, or with no decompressor, no mask is built: the result is success with a
    // null address.
    if (!mask) return VL_OK;
    // For example, with top 2, left 8 and a row of 64 pixels, the offset is pixel 136. That is
    // byte 17 for kind 1, byte 544 for kind 3, and byte 136 for kind 2.
    u64 offset = u64(value.top) * rowLength + value.left;
    if (opened->pages->MaskKind() == 1) offset /= 8;
    if (opened->pages->MaskKind() == 3) offset *= 4;
    // An empty rectangle on a page's last row or column begins past the mask.
    if (offset >= mask->size()) return VL_OK;
    *address = mask->data() + offset;
    return VL_OK;
}

} // namespace vlx

VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    if (!info) return nullptr;
    vlx::InstallAllocator(info->allocator);
    // A second create reuses the existing singleton and only replaces its core and allocator.
    vlx::VLSpritePakInterface* module = vlx::VLSpritePakInterface::Instance();
    if (!module)
        module = new vlx::VLSpritePakInterface(info->core, info->allocator);
    else
        module->SetCore(info->core, info->allocator);
    return module;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    delete vlx::VLSpritePakInterface::Instance();
    return 0;
}
