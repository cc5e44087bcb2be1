/*
 * Reads uncompressed 24-bit and 32-bit BMP images into BGRA buffers of four bytes per pixel. Open
 * fetches the file interface, opens the file and reads the header block. ParseHeader then fills a
 * VLBmpHandle with the size, orientation, pixel size and data offset, and GetImageInfo, Read and
 * Close all take this handle. Read seeks to the data offset, reads at most the padded rows the
 * image needs and hands them to DecodePixels, which flips bottom-up files and expands 24-bit
 * pixels. When opening fails, the handle is freed before returning.
 */
#include "VLBMPReader.h"
#include <cstring>
#include "HostCore.h"
#include "vlx/VLByteReader.h"

namespace vlx {

int VLBMPReader::ParseHeader(const u8* header, size_t size, u32 fileSize, VLBmpHandle* handle, std::string* problem)
{
    VLByteReader reader(header, size);
    const u16 magic = reader.ReadU16();
    reader.Skip(8);
    const u32 dataOffset = reader.ReadU32();
    reader.Skip(4);
    const s32 width = reader.ReadS32();
    const s32 height = reader.ReadS32();
    reader.Skip(2);
    const u16 bitCount = reader.ReadU16();
    const u32 compression = reader.ReadU32();
    if (reader.Failed() || size < kHeaderSize) {
        *problem = "file too short for a BMP header";
        return 1;
    }
    // The value compared is the two-byte BMP signature, read little-endian.
    if (magic != 0x4D42) {
        *problem = "not a BMP file";
        return 1;
    }
    if (compression != 0 || (bitCount != 24 && bitCount != 32)) {
        *problem = "unsupported BMP format (compression " + std::to_string(compression) + ", " +
                   std::to_string(bitCount) + " bits)";
        return 1;
    }
    // In 64 bits: the height may be INT_MIN, whose negation does not fit.
    const s64 rows = height < 0 ? -s64(height) : s64(height);
    VLImageInfo& info = handle->info;
    // The width must be positive. The row count is the absolute height, so a height of -100 gives
    // 100 rows stored top-down.
    if (width <= 0 || !SizeAllowed(u64(width), u64(rows), &info.byteSize)) {
        *problem = "unsupported image size " + std::to_string(width) + "x" + std::to_string(height);
        return 1;
    }
    info.format = VL_IMAGE_BGRA;
    info.width = static_cast<u32>(width);
    info.height = static_cast<u32>(rows);
    info.hasAlpha = bitCount == 32;
    handle->bytesPerPixel = bitCount / 8;
    // A positive height means the first stored row is the bottom one; a negative height stores the
    // rows top-down.
    handle->bottomUp = height > 0;
    // Later information headers (V4, V5) are longer: their pixels begin where
    // the file header says. An offset that points nowhere falls back to 54.
    const bool offsetUsable = dataOffset >= kHeaderSize && dataOffset < fileSize && dataOffset <= 0x7FFFFFFF;
    // Example: in a 1000-byte file, an offset of 40 is below the 54-byte header and an offset of
    // 2000 is past the end, so in both cases the pixels are read from 54.
    handle->dataOffset = offsetUsable ? dataOffset : static_cast<u32>(kHeaderSize);
    return 0;
}

size_t VLBMPReader::RowStride(const VLBmpHandle& handle)
{
    // Rows are padded to a multiple of four bytes: a width of 5 at 3 bytes per pixel is 15 bytes,
    // rounded up to 16.
    return (size_t(handle.info.width) * handle.bytesPerPixel + 3) & ~size_t(3);
}

bool VLBMPReader::DecodePixels(const VLBmpHandle& handle, const u8* data, size_t size, u8* pixels)
{
    const size_t width = handle.info.width;
    const size_t height = handle.info.height;
    const size_t stride = RowStride(handle);
    const size_t rowBytes = width * handle.bytesPerPixel;
    bool complete = true;
    for (size_t row = 0; row < height; ++row) {
        // Output row 0 is the top row, so for bottom-up files it comes from the last stored row.
        const size_t fileRow = handle.bottomUp ? height - 1 - row : row;
        u8* to = pixels + row * width * 4;
        const size_t start = fileRow * stride;
        // A row is copied only when it fits entirely within the bytes read; a partly present row
        // is zeroed as well.
        if (start + rowBytes > size) {
            // Rows the file does not hold are zero.
            std::memset(to, 0, width * 4);
            complete = false;
            continue;
        }
        const u8* from = data + start;
        if (handle.bytesPerPixel == 4) {
            std::memcpy(to, from, width * 4);
            continue;
        }
        for (size_t x = 0; x < width; ++x, from += 3, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 0xFF;
        }
    }
    return complete;
}

int VLBMPReader::Open(const std::string& path, VLReaderHandle* out)
{
    *out = nullptr;
    auto* handle = new VLBmpHandle;
    handle->path = path;
    handle->file = HostQuery<IVLFile>();
    if (!handle->file) {
        delete handle;
        return 1;
    }
    const int error = handle->file->Open(path, VL_FILE_READ, &handle->fileHandle);
    if (error != 0) {
        Close(handle);
        return error;
    }
    handle->file->GetSize(handle->fileHandle, &handle->fileSize);
    size_t read = 0;
    std::unique_ptr<u8[]> header = ReadBlock(handle->file, handle->fileHandle, kHeaderSize, &read);
    std::string problem;
    if (ParseHeader(header.get(), read, handle->fileSize, handle, &problem) != 0) {
        LogProblem(path, problem);
        Close(handle);
        return 1;
    }
    *out = handle;
    return 0;
}

int VLBMPReader::Close(VLReaderHandle handle)
{
    auto* bmp = static_cast<VLBmpHandle*>(handle);
    if (!bmp) return 0;
    if (bmp->fileHandle) bmp->file->Close(bmp->fileHandle);
    delete bmp;
    return 0;
}

int VLBMPReader::Read(VLReaderHandle handle, void* pixels, u32 size)
{
    auto* bmp = static_cast<VLBmpHandle*>(handle);
    if (!bmp || !pixels) return 1;
    // The caller's buffer must hold the whole BGRA image, as sized by ParseHeader.
    if (size < bmp->info.byteSize) {
        LogProblem(bmp->path, "buffer smaller than the image");
        return 1;
    }
    const size_t needed = RowStride(*bmp) * bmp->info.height;
    size_t available = bmp->fileSize > bmp->dataOffset ? bmp->fileSize - bmp->dataOffset : 0;
    // No more than the padded pixel rows are read, and nothing at all when the offset is at or
    // past the end of the file.
    if (available > needed) available = needed;
    size_t read = 0;
    std::unique_ptr<u8[]> data;
    if (bmp->file->Seek(bmp->fileHandle, static_cast<s32>(bmp->dataOffset), 0) == 0)
        data = ReadBlock(bmp->file, bmp->fileHandle, available, &read);
    else
        data.reset(new u8[1]);
    if (!DecodePixels(*bmp, data.get(), read, static_cast<u8*>(pixels)))
        LogProblem(bmp->path, "pixel data ends before the image is complete");
    return 0;
}

bool VLBMPReader::AcceptsExtension(const std::string& extension)
{
    return SameExtension(extension, "bmp");
}

int VLBMPReader::GetImageInfo(VLReaderHandle handle, VLImageInfo* out)
{
    *out = static_cast<VLBmpHandle*>(handle)->info;
    return 0;
}

} // namespace vlx
