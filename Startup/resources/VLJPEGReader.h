#pragma once
// Reader of JPEG files through the JPEG decoder; colour images only.
#include <memory>
#include "VLImageReaderBase.h"
#include "VLJpegHandle.h"

namespace vlx {

class VLJPEGReader : public VLImageReaderBase {
public:
    // 1 for every failure.
    int Open(const std::string& path, VLReaderHandle* out) override;
    int Close(VLReaderHandle handle) override;
    // Writes at most size bytes; 1 for greyscale or a decoder error.
    int Read(VLReaderHandle handle, void* pixels, u32 size) override;
    bool AcceptsExtension(const std::string& extension) override;
    int GetImageInfo(VLReaderHandle handle, VLImageInfo* out) override;

    // Reads the header from stream and starts the decoding: a new handle, or
    // null, with *problem set when a bound of this engine refused the image.
    static VLJpegHandle* Begin(std::unique_ptr<VLJpegStream> stream, const std::string& path, std::string* problem);
    // Writes the pixels, top row first, stopping at size bytes or at the end
    // of the image, whichever comes first.
    static int ReadPixels(VLJpegHandle* handle, u8* pixels, u32 size);
};

} // namespace vlx
