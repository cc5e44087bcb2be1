/*
 * Serves reads of pack entries and passes everything else to the file system found below at
 * start-up. Init stage 1 fetches that file system and the serialize, log and quit services. Stage
 * 2 mounts the packs folder, fixes the lower-case root for path normalising and registers the
 * script library; Release unmounts and, at stage 3, unregisters it. Every handle is a VLPakHandle:
 * with a pack it reads the entry through its own open copy of the pack file, without one it wraps
 * a handle from below, and each method branches on that.
 */
#include "VLPakInterface.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLSerialize.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"

namespace vlx {

namespace {

VLPakHandle* AsHandle(VLFileHandle handle) { return static_cast<VLPakHandle*>(handle); }

} // namespace

// Unmounting comes first because RemoveSlot moves every live search, so the searches must still
// exist. Searches never closed are then closed below and freed.
VLPakInterface::~VLPakInterface()
{
    UnmountAll();
    for (VLPakSearch* search : searches_) {
        if (search->below && below_) below_->FindClose(search->below);
        delete search;
    }
}

// Each answer casts to its own base, so the pointer handed out addresses the IVLFile or IVLPakFile
// part of this multiply inherited object; any other id clears `out`.
int VLPakInterface::QueryInterface(const u64* id, void** out)
{
    if (!id || !out) return VL_BADARGUMENT;
    if (AnswerInterface<IVLFile>(id, out, static_cast<IVLFile*>(this))) return VL_OK;
    if (AnswerInterface<IVLPakFile>(id, out, static_cast<IVLPakFile*>(this))) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLPakInterface::Init(int stage)
{
    if (stage == 1) {
        // The file system below the whole module chain, not this module's own face.
        void* out = nullptr;
        const u64 id = IVLFile::IID;
        IVLCore* core = QueryInterfaceT<IVLCore>(core_);
        // When the core is missing or the query fails, below_ is null, and every forwarding method
        // then answers with failure.
        below_ = core && core->QueryInterfaceBelow(&id, &out, kOrder - 1) == VL_OK ? static_cast<IVLFile*>(out) : nullptr;
        serialize_ = QueryInterfaceT<IVLSerialize>(core_);
        log_ = QueryInterfaceT<IVLLog>(core_);
        quit_ = QueryInterfaceT<IVLQuitState>(core_);
        return 0;
    }
    if (stage == 2) {
        MountAllPacks();
        std::string main;
        if (serialize_) serialize_->GetMainDirectory(&main);
        for (char& c : main)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // root_ is the lower-cased main directory, handed to NormalisePath for every lookup in
        // packs.
        root_ = main;
        if (IVLLua* lua = QueryInterfaceT<IVLLua>(core_)) lua->RegisterLibrary("VLPak", this);
    }
    return 0;
}

int VLPakInterface::Release(int stage)
{
    // Unmounting at stage 2 and again at 3 does no harm: with no slots left, UnmountAll only
    // clears an empty vector.
    if (stage == 2 || stage == 3) UnmountAll();
    // The script binding outlives this module: a project loaded next would
    // open the library of an object, and code, that are gone.
    if (stage == 3)
        if (IVLLua* lua = QueryInterfaceT<IVLLua>(core_)) lua->UnregisterLibrary("VLPak");
    return 0;
}

u64 VLPakInterface::GetModuleKey() { return kModuleKey; }

// Another file in the pack's place would be read at the offsets of the mounted one.
bool VLPakInterface::PackStillMounted(const Found& found, const std::string& path) const
{
    if (found.slot->pack->IsTheMountedFile()) return true;
    Log("Unable to open " + path + " in " + found.slot->pack->Path() + ": the pack file changed since it was mounted");
    return false;
}

void VLPakInterface::Log(const std::string& text) const
{
    if (log_) log_->Write(text.c_str(), VL_LOG_ERROR, 0);
}

// ---------------------------------------------------------------- IVLFile

int VLPakInterface::Open(const std::string& path, int mode, VLFileHandle* out)
{
    if (!out) return VL_BADARGUMENT;
    *out = nullptr;
    // Only reads look in packs. A write, or a read of a path no mounted pack holds, goes below.
    if (mode == VL_FILE_READ) {
        const Found found = FindFile(path);
        if (found.entry) {
            // The pack's own file, for this handle alone: it is open only while the handle is.
            VLFileHandle packFile = nullptr;
            if (!below_ || below_->Open(found.slot->pack->Path(), VL_FILE_READ, &packFile) != VL_OK || !packFile) {
                Log("Unable to open " + path + " in " + found.slot->pack->Path() + ": the pack file does not open");
                return VL_E_OPENREAD;
            }
            // The check runs after the open, so the freshly opened pack file is closed again when
            // the file now there is not the mounted one.
            if (!PackStillMounted(found, path)) {
                below_->Close(packFile);
                return VL_E_OPENREAD;
            }
            *out = new VLPakHandle{found.slot->pack, found.entry, 0, packFile};
            return VL_OK;
        }
    }
    if (!below_) return mode == VL_FILE_READ ? VL_E_OPENREAD : VL_E_OPENWRITE;
    VLFileHandle below = nullptr;
    const int result = below_->Open(path, mode, &below);
    // Below's error code passes back unchanged, and *out stays null.
    if (result != VL_OK || !below) return result;
    *out = new VLPakHandle{nullptr, nullptr, 0, below};
    return result;
}

int VLPakInterface::Close(VLFileHandle handle)
{
    VLPakHandle* h = AsHandle(handle);
    if (!h) return VL_FAILED;
    // Both kinds hold a below handle, the pack file's own or the wrapped one, so both close it.
    const int result = below_ ? below_->Close(h->below) : VL_OK;
    delete h;
    return result;
}

int VLPakInterface::Read(VLFileHandle handle, void* buffer, u32 size, u32* count)
{
    VLPakHandle* h = AsHandle(handle);
    if (!h) return VL_BADARGUMENT;
    if (!h->pack) return below_ ? below_->Read(h->below, buffer, size, count) : VL_E_READ;
    if (!buffer && size > 0) return VL_BADARGUMENT;
    const u32 entrySize = h->entry->dataSize;
    // The request is cut to what is left of the entry. With 100 bytes, position 90 and size 50 it
    // asks for 10; at or past the end it asks for 0, which still returns VL_OK with count 0.
    u32 wanted = h->position >= entrySize ? 0 : entrySize - h->position;
    if (wanted > size) wanted = size;
    // Reads at the entry-relative position from this handle's own pack file, passing key_; the
    // position advances only by the bytes actually got.
    const u32 got = h->pack->Read(h->below, *h->entry, h->position, buffer, wanted, key_);
    h->position += got;
    if (count) *count = got;
    return VL_OK;
}

int VLPakInterface::Write(VLFileHandle handle, const void* data, u32 size, u32* count)
{
    VLPakHandle* h = AsHandle(handle);
    if (!h) return VL_BADARGUMENT;
    // Pack entries are read-only, so writing them fails with a zero count.
    if (!h->pack && below_) return below_->Write(h->below, data, size, count);
    if (count) *count = 0;
    return VL_FAILED;
}

int VLPakInterface::Tell(VLFileHandle handle, u32* position)
{
    VLPakHandle* h = AsHandle(handle);
    if (!h || !position) return VL_BADARGUMENT;
    if (!h->pack) return below_ ? below_->Tell(h->below, position) : VL_FAILED;
    *position = h->position;
    return VL_OK;
}

int VLPakInterface::Seek(VLFileHandle handle, s32 offset, int origin)
{
    VLPakHandle* h = AsHandle(handle);
    if (!h) return VL_BADARGUMENT;
    if (!h->pack) return below_ ? below_->Seek(h->below, offset, origin) : VL_FAILED;
    // The offset is taken as unsigned, so at origin 1 a negative offset still moves back by
    // wraparound: -4 adds 0xFFFFFFFC, which takes the position back 4. A position past the entry
    // is kept, and Read then returns nothing.
    const u32 delta = static_cast<u32>(offset);
    if (origin == 1)
        h->position += delta;
    else if (origin == 2)
        h->position = h->entry->dataSize - delta;
    else
        h->position = delta;
    return VL_OK;
}

bool VLPakInterface::IsEndOfFile(VLFileHandle handle)
{
    VLPakHandle* h = AsHandle(handle);
    if (!h) return true;
    if (!h->pack) return below_ ? below_->IsEndOfFile(h->below) : true;
    // At or past the end: a position sought beyond the entry reads nothing either.
    return h->position >= h->entry->dataSize;
}

int VLPakInterface::GetSize(VLFileHandle handle, u32* size)
{
    VLPakHandle* h = AsHandle(handle);
    if (!h || !size) return VL_BADARGUMENT;
    if (!h->pack) return below_ ? below_->GetSize(h->below, size) : VL_FAILED;
    *size = h->entry->dataSize;
    return VL_OK;
}

// Goes through Open, so a pack entry's size wins over a file of that path below. If the path does
// not open, *size stays 0 and VL_FAILED is returned.
int VLPakInterface::GetFileSize(const std::string& path, u32* size)
{
    if (!size) return VL_BADARGUMENT;
    *size = 0;
    VLFileHandle handle = nullptr;
    if (Open(path, VL_FILE_READ, &handle) != VL_OK) return VL_FAILED;
    GetSize(handle, size);
    Close(handle);
    return VL_OK;
}

// True only when the path opens for reading. A pack entry whose pack file no longer opens, or was
// replaced, counts as absent.
bool VLPakInterface::FileExists(const std::string& path)
{
    VLFileHandle handle = nullptr;
    if (Open(path, VL_FILE_READ, &handle) != VL_OK) return false;
    Close(handle);
    return true;
}

// From here every call goes below unchanged. A folder or file that exists only inside a pack gets
// no attributes, time or directory answer from these methods.
int VLPakInterface::GetCurrentDirectory(std::string* out)
{
    return below_ ? below_->GetCurrentDirectory(out) : VL_FAILED;
}

int VLPakInterface::SetCurrentDirectory(const std::string& path)
{
    return below_ ? below_->SetCurrentDirectory(path) : VL_FAILED;
}

int VLPakInterface::GetFileAttributes(const std::string& path, u32* out)
{
    return below_ ? below_->GetFileAttributes(path, out) : VL_FAILED;
}

int VLPakInterface::GetFileTime(const std::string& path, VLFileTime* out)
{
    return below_ ? below_->GetFileTime(path, out) : VL_FAILED;
}

int VLPakInterface::Execute(const std::string& command, const std::string& directory)
{
    return below_ ? below_->Execute(command, directory) : VL_FAILED;
}

bool VLPakInterface::IsDirectory(const std::string& path) { return below_ && below_->IsDirectory(path); }

int VLPakInterface::CreateDirectory(const std::string& path)
{
    return below_ ? below_->CreateDirectory(path) : VL_FAILED;
}

int VLPakInterface::GetStartDirectory(std::string* out) { return below_ ? below_->GetStartDirectory(out) : VL_FAILED; }

int VLPakInterface::GetSpecialDirectory(int kind, std::string* out)
{
    return below_ ? below_->GetSpecialDirectory(kind, out) : VL_FAILED;
}

// Without a file system below, a path counts as not absolute (0).
int VLPakInterface::IsAbsolutePath(const std::string& path) { return below_ ? below_->IsAbsolutePath(path) : 0; }

int VLPakInterface::DeleteFile(const std::string& path) { return below_ ? below_->DeleteFile(path) : VL_FAILED; }

int VLPakInterface::RemoveDirectory(const std::string& path)
{
    return below_ ? below_->RemoveDirectory(path) : VL_FAILED;
}

int VLPakInterface::GetDriveType(const std::string& path, int* type)
{
    return below_ ? below_->GetDriveType(path, type) : VL_FAILED;
}

int VLPakInterface::GetDriveLabel(const std::string& path, std::string* label)
{
    return below_ ? below_->GetDriveLabel(path, label) : VL_FAILED;
}

} // namespace vlx

// The allocator is installed before the module may be constructed. A module still alive from an
// earlier load is kept and only given the new core and allocator.
VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    if (!info) return nullptr;
    vlx::InstallAllocator(info->allocator);
    vlx::VLPakInterface* module = vlx::VLPakInterface::Instance();
    if (!module)
        module = new vlx::VLPakInterface(info->core, info->allocator);
    else
        module->SetCore(info->core, info->allocator);
    return module;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    // Deletes the singleton; when none is alive, deleting null does nothing.
    delete vlx::VLPakInterface::Instance();
    return 0;
}
