/*
 * Shared pieces of the image readers. They answer the reader interface and check a decoded size
 * before anything is allocated. They also compare extensions without case, log a problem as a
 * warning and read a file in bounded steps.
 */
#include "VLImageReaderBase.h"
#include <algorithm>
#include "HostCore.h"
#include "vlx/IVLLog.h"

namespace vlx {

int VLImageReaderBase::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLImageReader>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

bool VLImageReaderBase::SizeAllowed(u64 width, u64 height, u32* byteSize)
{
    *byteSize = 0;
    // Each side is kept to 32 bits, so the product with 4 cannot overflow. For example, 8192 x
    // 8192 x 4 is exactly kMaxImageBytes and is allowed; 8192 x 8193 is refused.
    if (width == 0 || height == 0 || width > 0xFFFFFFFFull || height > 0xFFFFFFFFull) return false;
    const u64 bytes = width * height * 4;
    if (bytes > kMaxImageBytes) return false;
    *byteSize = static_cast<u32>(bytes);
    return true;
}

bool VLImageReaderBase::SameExtension(const std::string& extension, const char* name)
{
    size_t i = 0;
    for (; i < extension.size() && name[i]; ++i) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Only extension is lowered, so name must be lower case; both must end together, so "pn"
        // against "png" is false.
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
    // At least one byte is allocated, so a count of 0 still returns a block, with *read 0.
    std::unique_ptr<u8[]> block(new u8[count ? count : 1]);
    size_t done = 0;
    while (done < count) {
        // Each Read asks for at most 1 GiB to fit its 32-bit size. An error or a zero read stops
        // the loop, leaving a short count in *read.
        const u32 ask = static_cast<u32>(std::min<size_t>(count - done, 0x40000000));
        u32 got = 0;
        if (file->Read(handle, block.get() + done, ask, &got) != 0 || got == 0) break;
        done += std::min<size_t>(got, ask);
    }
    *read = done;
    return block;
}

} // namespace vlx
