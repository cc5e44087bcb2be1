/*
 * Presents the sprite pack as one layer of the file chain: nearly every call goes to the layer
 * below, fetched from the owner through Below() on each call, and returns a failure code or a
 * neutral answer when nothing is below. Only QueryInterface and the three search calls go to the
 * owner, and Exists also says yes for any path the owner accepts. Listing and existence therefore
 * reflect the pack, while opening and reading stay with the layer below.
 */
#include "VLSpritePakFiles.h"
#include "VLSpritePakInterface.h"

namespace vlx {

IVLFile* VLSpritePakFiles::Below() const { return owner_.Below(); }

int VLSpritePakFiles::QueryInterface(const u64* id, void** out) { return owner_.QueryInterface(id, out); }

// With nothing below no file opens: the handle is nulled when out is given, and the error follows
// the mode, VL_E_OPENREAD for reading and VL_E_OPENWRITE for any other mode.
int VLSpritePakFiles::Open(const std::string& path, int mode, VLFileHandle* out)
{
    if (!Below()) {
        if (out) *out = nullptr;
        return mode == VL_FILE_READ ? VL_E_OPENREAD : VL_E_OPENWRITE;
    }
    return Below()->Open(path, mode, out);
}

int VLSpritePakFiles::Close(VLFileHandle handle) { return Below() ? Below()->Close(handle) : VL_FAILED; }

// A missing layer gives the read error rather than the VL_FAILED most other forwarders return.
int VLSpritePakFiles::Read(VLFileHandle handle, void* buffer, u32 size, u32* count)
{
    return Below() ? Below()->Read(handle, buffer, size, count) : VL_E_READ;
}

int VLSpritePakFiles::Write(VLFileHandle handle, const void* data, u32 size, u32* count)
{
    return Below() ? Below()->Write(handle, data, size, count) : VL_FAILED;
}

int VLSpritePakFiles::Tell(VLFileHandle handle, u32* position)
{
    return Below() ? Below()->Tell(handle, position) : VL_FAILED;
}

int VLSpritePakFiles::Seek(VLFileHandle handle, s32 offset, int origin)
{
    return Below() ? Below()->Seek(handle, offset, origin) : VL_FAILED;
}

int VLSpritePakFiles::GetCurrentDirectory(std::string* out)
{
    return Below() ? Below()->GetCurrentDirectory(out) : VL_FAILED;
}

int VLSpritePakFiles::SetCurrentDirectory(const std::string& path)
{
    return Below() ? Below()->SetCurrentDirectory(path) : VL_FAILED;
}

// Searches go to the owner, which is asked even when no layer is below.
VLSearchHandle VLSpritePakFiles::FindFirst(const std::string& pattern, VLFindEntry* out)
{
    return owner_.FindFirst(pattern, out);
}

int VLSpritePakFiles::FindNext(VLSearchHandle search, VLFindEntry* out) { return owner_.FindNext(search, out); }

int VLSpritePakFiles::FindClose(VLSearchHandle search) { return owner_.FindClose(search); }

int VLSpritePakFiles::GetFileAttributes(const std::string& path, u32* out)
{
    return Below() ? Below()->GetFileAttributes(path, out) : VL_FAILED;
}

// With no layer below, any handle reads as at its end, so read loops stop.
bool VLSpritePakFiles::IsEndOfFile(VLFileHandle handle) { return Below() ? Below()->IsEndOfFile(handle) : true; }

int VLSpritePakFiles::GetFileTime(const std::string& path, VLFileTime* out)
{
    return Below() ? Below()->GetFileTime(path, out) : VL_FAILED;
}

int VLSpritePakFiles::Execute(const std::string& command, const std::string& directory)
{
    return Below() ? Below()->Execute(command, directory) : VL_FAILED;
}

int VLSpritePakFiles::GetSize(VLFileHandle handle, u32* size)
{
    return Below() ? Below()->GetSize(handle, size) : VL_FAILED;
}

int VLSpritePakFiles::GetFileSize(const std::string& path, u32* size)
{
    return Below() ? Below()->GetFileSize(path, size) : VL_FAILED;
}

// A path the owner accepts exists without asking below; otherwise the layer below decides, and
// with none the answer is false.
bool VLSpritePakFiles::Exists(const std::string& path)
{
    return owner_.AcceptsPath(path) || (Below() && Below()->Exists(path));
}

// Pack names never count as folders here; only the layer below can answer true.
bool VLSpritePakFiles::IsDirectory(const std::string& path) { return Below() && Below()->IsDirectory(path); }

int VLSpritePakFiles::CreateDirectory(const std::string& path)
{
    return Below() ? Below()->CreateDirectory(path) : VL_FAILED;
}

int VLSpritePakFiles::GetStartDirectory(std::string* out)
{
    return Below() ? Below()->GetStartDirectory(out) : VL_FAILED;
}

int VLSpritePakFiles::GetSpecialDirectory(int kind, std::string* out)
{
    return Below() ? Below()->GetSpecialDirectory(kind, out) : VL_FAILED;
}

int VLSpritePakFiles::IsAbsolutePath(const std::string& path) { return Below() ? Below()->IsAbsolutePath(path) : 0; }

int VLSpritePakFiles::DeleteFile(const std::string& path) { return Below() ? Below()->DeleteFile(path) : VL_FAILED; }

int VLSpritePakFiles::RemoveDirectory(const std::string& path)
{
    return Below() ? Below()->RemoveDirectory(path) : VL_FAILED;
}

int VLSpritePakFiles::GetDriveType(const std::string& path, int* type)
{
    return Below() ? Below()->GetDriveType(path, type) : VL_FAILED;
}

int VLSpritePakFiles::GetDriveLabel(const std::string& path, std::string* label)
{
    return Below() ? Below()->GetDriveLabel(path, label) : VL_FAILED;
}

} // namespace vlx
