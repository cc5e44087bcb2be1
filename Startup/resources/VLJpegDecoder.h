#pragma once
// Baseline and progressive JPEG decoding over a VLJpegStream. Decoder errors
// end the call that met them with a failure; they never end the program.
#include <memory>
#include "vlx/VLTypes.h"

namespace vlx {

class VLJpegStream;

// A progressive image is read scan by scan over the whole image before the
// first line comes out, and nothing in the format bounds its scans: a small
// file that repeats a scan thousands of times keeps the decoder busy for
// minutes. Real images use a dozen scans or so.
class VLJpegDecoder {
public:
    static constexpr u32 kMaxScans = 100;
    // Width x height x scans: an 8192 x 8192 image may have 16 scans.
    static constexpr u64 kMaxScanPixels = u64(1) << 30;

    explicit VLJpegDecoder(VLJpegStream* stream);
    ~VLJpegDecoder();
    VLJpegDecoder(const VLJpegDecoder&) = delete;
    VLJpegDecoder& operator=(const VLJpegDecoder&) = delete;

    // Reads the header: width and height are known afterwards.
    bool ReadHeader();
    // Starts the decoding of the scan lines.
    bool Start();
    u32 Width() const;
    u32 Height() const;
    // True when Start failed because the image holds more scans than it may:
    // kMaxScans at most, and kMaxScanPixels over all scans together.
    bool TooManyScans() const;
    // Bytes per pixel of the lines: 3 or 4 for colour, 1 for greyscale.
    int BytesPerPixel() const;
    // True when the lines already come as blue, green, red, 255; otherwise
    // colour lines hold red, green, blue (and a fourth byte).
    bool DeliversBGRA() const;
    // The next scan line, top first; false when none is left or on an error.
    bool NextLine(const u8** line, u32* length);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vlx
