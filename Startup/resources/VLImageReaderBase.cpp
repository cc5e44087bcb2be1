/*
 * Shared steps of the image readers: the interface answer, the decode size bound, the extension
 * test, warnings, and bounded reading through the host's IVLFile. OpenFile fills a handle and
 * reads its header with ReadBlock. ReadPixelData later seeks to that handle's data offset and
 * reads the rest the same way, so it needs OpenFile to have run first.
 */
#include "VLImageReaderBase.h"
#include <algorithm>
#include <cstring>
#include "core/HostCore.h"
#include "vlx/IVLLog.h"

namespace vlx {

int VLImageReaderBase::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLImageReader>(id, out, this)) return 0;
    *out = nullptr;
    // Any other id leaves *out null and answers 2.
    return 2;
}

bool VLImageReaderBase::SizeAllowed(u64 width, u64 height, u32* byteSize)
{
    *byteSize = 0;
    if (width == 0 || height == 0 || width > 0xFFFFFFFFull || height > 0xFFFFFFFFull) return false;
    // Example: 8192 x 8192 gives 268,435,456 bytes, exactly kMaxImageBytes, and passes; 8192 x
    // 8193 is refused.
    const u64 bytes = width * height * 4;
    if (bytes > kMaxImageBytes) return false;
    *byteSize = static_cast<u32>(bytes);
    return true;
}

bool VLImageReaderBase::SameExtension(const std::string& extension, const char* name)
{
    size_t i = 0;
    // Compares against name, which must already be lower case: "BMP" matches "bmp", while "bm" and
    // "bmpx" fail the length test below.
    for (; i < extension.size() && name[i]; ++i) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    return i == extension.size() && name[i] == 0;
}

void VLImageReaderBase::LogProblem(const std::string& path, const std::string& problem)
{
    if (IVLLog* log = HostQuery<IVLLog>()) log->Write((path + " : " + problem).c_str(), VL_LOG_WARN, 0);
}

std::unique_ptr<u8[]> VLImageReaderBase::ReadBlock(IVLFile* file, VLFileHandle handle, size_t count, size_t* read)
{
    // At least one byte is allocated so the pointer is never null, even for count 0.
    std::unique_ptr<u8[]> block(new u8[count ? count : 1]);
    size_t done = 0;
    while (done < count) {
        // Each request is capped at 1 GiB to fit the u32 count of Read; an error or a zero-byte
        // read ends the loop with what arrived.
        const u32 ask = static_cast<u32>(std::min<size_t>(count - done, 0x40000000));
        u32 got = 0;
        if (file->Read(handle, block.get() + done, ask, &got) != 0 || got == 0) break;
        done += std::min<size_t>(got, ask);
    }
    *read = done;
    return block;
}

int VLImageReaderBase::OpenFile(const std::string& path, size_t headerSize, VLImageFileHandle* handle,
                                std::unique_ptr<u8[]>* header, size_t* read)
{
    handle->path = path;
    handle->file = HostQuery<IVLFile>();
    if (!handle->file) return 1;
    const int error = handle->file->Open(path, VL_FILE_READ, &handle->fileHandle);
    if (error != 0) return error;
    handle->file->GetSize(handle->fileHandle, &handle->fileSize);
    *header = ReadBlock(handle->file, handle->fileHandle, headerSize, read);
    return 0;
}

std::unique_ptr<u8[]> VLImageReaderBase::ReadPixelData(const VLImageFileHandle& handle, size_t limit, size_t* read)
{
    // An offset past the end leaves nothing; limit stops a long file being read beyond the image.
    size_t available = handle.fileSize > handle.dataOffset ? handle.fileSize - handle.dataOffset : 0;
    if (available > limit) available = limit;
    *read = 0;
    if (handle.file->Seek(handle.fileHandle, static_cast<s32>(handle.dataOffset), 0) != 0)
        return std::unique_ptr<u8[]>(new u8[1]);
    return ReadBlock(handle.file, handle.fileHandle, available, read);
}

void VLImageReaderBase::CopyRowAsBGRA(const u8* from, size_t width, u32 bytesPerPixel, u8* to)
{
    if (bytesPerPixel == 4) {
        std::memcpy(to, from, width * 4);
        return;
    }
    for (size_t x = 0; x < width; ++x, from += 3, to += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = 0xFF;
    }
}

} // namespace vlx
