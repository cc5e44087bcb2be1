/*
 * Image reader for JPEG files built on VLJpegDecoder. Open wraps the path in a file stream and
 * passes it to Begin, which reads the header, checks the size bound and starts decoding. The
 * handle then owns stream and decoder together, and Close frees all three at once. Read hands the
 * caller's buffer to ReadPixels, which pulls decoded rows one at a time and writes them as
 * four-byte pixels.
 */
#include "VLJPEGReader.h"
#include <algorithm>
#include <cstring>
#include "VLJpegFileDecoder.h"

namespace vlx {

VLJpegHandle* VLJPEGReader::Begin(std::unique_ptr<VLJpegStream> stream, const std::string& path, std::string* problem)
{
    // Held by the unique_ptr until success, so every early return frees the handle with its
    // decoder and stream.
    std::unique_ptr<VLJpegHandle> handle(new VLJpegHandle);
    handle->path = path;
    handle->stream = std::move(stream);
    handle->decoder.reset(new VLJpegDecoder(handle->stream.get()));
    VLJpegDecoder& decoder = *handle->decoder;
    if (!decoder.ReadHeader()) return nullptr;
    VLImageInfo& info = handle->info;
    // Checked before the decoder allocates anything for the image.
    if (!SizeAllowed(decoder.Width(), decoder.Height(), &info.byteSize)) {
        // A zero side fails quietly; only a real size over the bound is named and so logged.
        if (decoder.Width() != 0 && decoder.Height() != 0)
            *problem =
                "unsupported image size " + std::to_string(decoder.Width()) + "x" + std::to_string(decoder.Height());
        return nullptr;
    }
    if (!decoder.Start()) {
        // Other start failures leave *problem empty and go unlogged.
        if (decoder.TooManyScans()) *problem = "too many scans for its size";
        return nullptr;
    }
    info.format = VL_IMAGE_BGRA;
    info.width = decoder.Width();
    info.height = decoder.Height();
    info.hasAlpha = false;
    return handle.release();
}

int VLJPEGReader::ReadPixels(VLJpegHandle* handle, u8* pixels, u32 size)
{
    VLJpegDecoder& decoder = *handle->decoder;
    // Example: a 100 x 50 image has byteSize 20,000; a 30,000-byte buffer still gets 20,000, a
    // 10,000-byte one gets the first 25 rows and answers 0.
    const size_t limit = std::min(size, handle->info.byteSize);
    size_t written = 0;
    while (written < limit) {
        const u8* line = nullptr;
        u32 length = 0;
        // NextLine also fails past the last row, so running out before limit answers 1.
        if (!decoder.NextLine(&line, &length)) return 1;
        const int bytesPerPixel = decoder.BytesPerPixel();
        if (bytesPerPixel != 3 && bytesPerPixel != 4) return 1;
        if (decoder.DeliversBGRA()) {
            const size_t count = std::min<size_t>(length, limit - written);
            std::memcpy(pixels + written, line, count);
            written += count;
            continue;
        }
        // Other three- or four-byte rows have their first three bytes reversed and alpha made
        // opaque; a fourth stored byte is dropped. The last pixel may be cut short at limit.
        for (u32 x = 0; x + bytesPerPixel <= length && written < limit; x += bytesPerPixel) {
            const u8 bgra[4] = {line[x + 2], line[x + 1], line[x], 0xFF};
            const size_t count = std::min<size_t>(4, limit - written);
            std::memcpy(pixels + written, bgra, count);
            written += count;
        }
    }
    return 0;
}

int VLJPEGReader::Open(const std::string& path, VLReaderHandle* out)
{
    *out = nullptr;
    std::unique_ptr<VLJpegFileDecoder> stream(new VLJpegFileDecoder);
    if (stream->Open(path) != 0) return 1;
    std::string problem;
    VLJpegHandle* handle = Begin(std::move(stream), path, &problem);
    if (!handle) {
        if (!problem.empty()) LogProblem(path, problem);
        return 1;
    }
    *out = handle;
    return 0;
}

int VLJPEGReader::Close(VLReaderHandle handle)
{
    delete static_cast<VLJpegHandle*>(handle);
    return 0;
}

int VLJPEGReader::Read(VLReaderHandle handle, void* pixels, u32 size)
{
    auto* jpeg = static_cast<VLJpegHandle*>(handle);
    if (!jpeg || !pixels) return 1;
    return ReadPixels(jpeg, static_cast<u8*>(pixels), size);
}

bool VLJPEGReader::AcceptsExtension(const std::string& extension)
{
    return SameExtension(extension, "jpg") || SameExtension(extension, "jpeg");
}

int VLJPEGReader::GetImageInfo(VLReaderHandle handle, VLImageInfo* out)
{
    *out = static_cast<VLJpegHandle*>(handle)->info;
    return 0;
}

} // namespace vlx
