/*
 * Adapts the engine's file chain to the data-resource reader interface for .ttf files. Each call
 * forwards to the bound IVLFile, and while none is bound every call fails (1, or a size of 0).
 * Open hands out the file's own handle as the reader handle, so Close, Read and GetSize pass it
 * straight back to the chain.
 */
#include "VLGUITtfReader.h"
#include "resources/VLImageReaderBase.h"
#include "vlx/IVLFile.h"

namespace vlx {

int VLGUITtfReader::QueryInterface(const u64* id, void** out)
{
    // Only the data-resource reader interface is answered; any other id gets a null pointer and 2.
    if (AnswerInterface<IVLDataResourceReader>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLGUITtfReader::Open(const std::string& path, VLReaderHandle* out)
{
    *out = nullptr;
    if (!file_) return 1;
    VLFileHandle handle = nullptr;
    const int result = file_->Open(path, 0, &handle);
    if (result != 0) return result;
    *out = handle;
    return 0;
}

int VLGUITtfReader::Close(VLReaderHandle handle) { return file_ ? file_->Close(handle) : 1; }

int VLGUITtfReader::Read(VLReaderHandle handle, void* buffer, u32 size)
{
    u32 count = 0;
    if (!file_ || file_->Read(handle, buffer, size, &count) != 0) return 1;
    // A short read counts as failure, so callers get all the bytes they asked for or an error.
    return count == size ? 0 : 1;
}

bool VLGUITtfReader::AcceptsExtension(const std::string& extension)
{
    return VLImageReaderBase::SameExtension(extension, "ttf");
}

u32 VLGUITtfReader::GetSize(VLReaderHandle handle)
{
    u32 size = 0;
    if (!file_ || file_->GetSize(handle, &size) != 0) return 0;
    return size;
}

} // namespace vlx
