#pragma once
// Where the JPEG decoder takes its compressed bytes from.

namespace vlx {

class VLJpegStream {
public:
    virtual ~VLJpegStream() = default;
    // Up to maximum bytes into buffer: the number given, -1 when there is no
    // input. *end is set once the input is exhausted.
    virtual int Read(void* buffer, int maximum, bool* end) = 0;
};

} // namespace vlx
