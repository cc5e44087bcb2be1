#pragma once
// The JPEG decoder's input from a file opened through IVLFile.
#include <string>
#include "VLJpegStream.h"
#include "vlx/IVLFile.h"

namespace vlx {

class VLJpegFileDecoder : public VLJpegStream {
public:
    // Asks the core for IVLFile.
    VLJpegFileDecoder();
    ~VLJpegFileDecoder() override;

    // 0, or the error of IVLFile::Open (1 without a file system).
    int Open(const std::string& path);
    void Close();
    int Read(void* buffer, int maximum, bool* end) override;

private:
    VLFileHandle handle_ = nullptr;
    IVLFile* file_ = nullptr;
    bool atEnd_ = false;
};

} // namespace vlx
