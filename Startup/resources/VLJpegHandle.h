#pragma once
#include <memory>
#include <string>
#include "VLJpegDecoder.h"
#include "VLJpegStream.h"
#include "vlx/VLImageInfo.h"

namespace vlx {

// One open JPEG file: its input and the decoder reading it.
struct VLJpegHandle {
    std::unique_ptr<VLJpegStream> stream;
    std::unique_ptr<VLJpegDecoder> decoder; // reads from stream: destroyed first
    VLImageInfo info;
    std::string path;
};

} // namespace vlx
