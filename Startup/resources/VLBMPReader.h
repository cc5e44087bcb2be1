#pragma once
// Reader of uncompressed 24- and 32-bit BMP files, stored either way up.
#include "VLBmpHandle.h"
#include "VLImageReaderBase.h"

namespace vlx {

class VLBMPReader : public VLImageReaderBase {
public:
    // File header and the 40-byte information header.
    static constexpr size_t kHeaderSize = 54;

    int Open(const std::string& path, VLReaderHandle* out) override;
    int Close(VLReaderHandle handle) override;
    // 1 when size is smaller than the image.
    int Read(VLReaderHandle handle, void* pixels, u32 size) override;
    bool AcceptsExtension(const std::string& extension) override;
    int GetImageInfo(VLReaderHandle handle, VLImageInfo* out) override;

    // Fills the description from the first 54 bytes of a file of fileSize
    // bytes: 0, or 1 for a file this reader does not take, with *problem set
    // when its size is refused.
    static int ParseHeader(const u8* header, size_t size, u32 fileSize, VLBmpHandle* handle, std::string* problem);
    // Bytes of one stored row, filled up to a multiple of 4.
    static size_t RowStride(const VLBmpHandle& handle);
    // Decodes the rows from the data offset on into byteSize bytes of pixels,
    // all of which it writes. False when the data ended before the image was full.
    static bool DecodePixels(const VLBmpHandle& handle, const u8* data, size_t size, u8* pixels);
};

} // namespace vlx
