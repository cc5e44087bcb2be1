#pragma once
// Reader of true-colour TGA files, 24 or 32 bits, raw or run-length coded,
// stored either way up.
#include "VLImageReaderBase.h"
#include "VLTgaHandle.h"

namespace vlx {

class VLTGAReader : public VLImageReaderBase {
public:
    static constexpr size_t kHeaderSize = 18;

    int Open(const std::string& path, VLReaderHandle* out) override;
    int Close(VLReaderHandle handle) override;
    // 1 when size is smaller than the image.
    int Read(VLReaderHandle handle, void* pixels, u32 size) override;
    bool AcceptsExtension(const std::string& extension) override;
    int GetImageInfo(VLReaderHandle handle, VLImageInfo* out) override;

    // Fills the description from the 18 header bytes: 0, or 1 for a file
    // this reader does not take, with *problem set when its size is refused.
    static int ParseHeader(const u8* header, size_t size, VLTgaHandle* handle, std::string* problem);
    // The most pixel data the image can need from the file.
    static size_t MaxDataSize(const VLTgaHandle& handle);
    // Decodes the file's pixel data into byteSize bytes of pixels, all of
    // which it writes. False when the data ended before the image was full.
    static bool DecodePixels(const VLTgaHandle& handle, const u8* data, size_t size, u8* pixels);
};

} // namespace vlx
