/*
 * Wraps the engine's file service for one file kind. The resource manager picks the reader by
 * extension, then opens, reads and closes through it. Register must run before any file call,
 * since every call fails while no file service is kept.
 */
#include "VL3DFileReader.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLResourceManager.h"

namespace vlx {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

int VL3DFileReader::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VL3DFileReader::Open(const std::string& path, VLReaderHandle* out)
{
    *out = nullptr;
    if (!files_) return VL_FAILED;
    VLFileHandle handle = nullptr;
    const int result = files_->Open(path, VL_FILE_READ, &handle);
    // The handle is passed out only on success; otherwise *out stays null and the service's code
    // is returned.
    if (result == 0) *out = handle;
    return result;
}

int VL3DFileReader::Close(VLReaderHandle handle) { return files_ ? files_->Close(handle) : VL_FAILED; }

int VL3DFileReader::Read(VLReaderHandle handle, void* buffer, u32 size)
{
    u32 count = 0;
    if (!files_ || files_->Read(handle, buffer, size, &count) != 0) return VL_FAILED;
    // A read that returns fewer bytes than asked counts as a failure.
    return count == size ? VL_OK : VL_FAILED;
}

bool VL3DFileReader::AcceptsExtension(const std::string& extension)
{
    // The lengths must be equal first, then the bytes are compared one by one, so "VLMESH" matches
    // "vlmesh" but "vlmeshx" does not.
    if (extension.size() != extension_.size()) return false;
    for (std::size_t i = 0; i < extension.size(); ++i)
        if (LowerAscii(extension[i]) != LowerAscii(extension_[i])) return false;
    return true;
}

int VL3DFileReader::Seek(VLReaderHandle handle, u32 offset)
{
    return files_ ? files_->Seek(handle, static_cast<s32>(offset), 0) : VL_FAILED;
}

void VL3DFileReader::Register(IVLResourceManager* resources, IVLFile* files)
{
    files_ = files;
    if (resources) resources->RegisterReader(this);
}

bool VL3DFileReader::ReadWholeFile(const std::string& path, std::vector<u8>* out)
{
    VLReaderHandle handle = nullptr;
    if (Open(path, &handle) != 0) return false;
    u32 size = 0;
    // files_ is set here, since Open fails without it.
    bool ok = files_->GetSize(handle, &size) == 0;
    if (ok) {
        out->assign(size, 0);
        // An empty file gives an empty buffer and true, without a read.
        ok = size == 0 || Read(handle, out->data(), size) == VL_OK;
    }
    // After a successful open, the handle is closed on every path.
    Close(handle);
    return ok;
}

} // namespace vlx
