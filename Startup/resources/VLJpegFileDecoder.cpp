/*
 * Feeds the JPEG decoder bytes from a file opened through IVLFile. Open closes any file already
 * open. Read treats a short or failed read as the end and returns 0 on every later call.
 */
#include "VLJpegFileDecoder.h"
#include "core/HostCore.h"

namespace vlx {

VLJpegFileDecoder::VLJpegFileDecoder() : file_(HostQuery<IVLFile>()) {}

VLJpegFileDecoder::~VLJpegFileDecoder()
{
    Close();
}

int VLJpegFileDecoder::Open(const std::string& path)
{
    Close();
    atEnd_ = false;
    if (!file_) return 1;
    const int error = file_->Open(path, VL_FILE_READ, &handle_);
    // A null handle makes Close skip the file and Read return -1.
    if (error != 0) handle_ = nullptr;
    return error;
}

void VLJpegFileDecoder::Close()
{
    if (handle_) file_->Close(handle_);
    handle_ = nullptr;
}

int VLJpegFileDecoder::Read(void* buffer, int maximum, bool* end)
{
    if (!handle_) return -1;
    if (atEnd_ || maximum <= 0) {
        *end = atEnd_;
        return 0;
    }
    u32 count = 0;
    if (file_->Read(handle_, buffer, static_cast<u32>(maximum), &count) != 0) count = 0;
    if (count > static_cast<u32>(maximum)) count = static_cast<u32>(maximum);
    if (count < static_cast<u32>(maximum)) {
        atEnd_ = true;
        *end = true;
    }
    return static_cast<int>(count);
}

} // namespace vlx
