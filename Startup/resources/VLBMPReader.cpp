#include "VLBMPReader.h"
#include <cstring>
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
    if (size < kHeaderSize || magic != 0x4D42 || compression != 0 || (bitCount != 24 && bitCount != 32))
        return 1;
    // In 64 bits: the height may be INT_MIN, whose negation does not fit.
    const s64 rows = height < 0 ? -s64(height) : s64(height);
    VLImageInfo& info = handle->info;
    // A negative width would be read as a width of four thousand million.
    // An image without pixels is described as one; nothing makes a texture of it.
    info.byteSize = 0;
    if (width < 0 || (width != 0 && rows != 0 && !SizeAllowed(u64(width), u64(rows), &info.byteSize))) {
        *problem = "unsupported image size " + std::to_string(width) + "x" + std::to_string(height);
        return 1;
    }
    info.format = VL_IMAGE_BGRA;
    info.width = static_cast<u32>(width);
    info.height = static_cast<u32>(rows);
    info.hasAlpha = bitCount == 32;
    handle->bytesPerPixel = bitCount / 8;
    handle->bottomUp = height > 0;
    // Later information headers (V4, V5) are longer: their pixels begin where
    // the file header says. An offset that points nowhere falls back to 54.
    const bool offsetUsable = dataOffset >= kHeaderSize && dataOffset < fileSize && dataOffset <= 0x7FFFFFFF;
    handle->dataOffset = offsetUsable ? dataOffset : static_cast<u32>(kHeaderSize);
    return 0;
}

size_t VLBMPReader::RowStride(const VLBmpHandle& handle)
{
    return (size_t(handle.info.width) * handle.bytesPerPixel + 3) & ~size_t(3);
}

bool VLBMPReader::DecodePixels(const VLBmpHandle& handle, const u8* data, size_t size, u8* pixels)
{
    const size_t width = handle.info.width;
    const size_t height = handle.info.height;
    const size_t stride = RowStride(handle);
    const size_t rowBytes = width * handle.bytesPerPixel;
    if (width == 0) return true;
    bool complete = true;
    for (size_t row = 0; row < height; ++row) {
        const size_t fileRow = handle.bottomUp ? height - 1 - row : row;
        u8* to = pixels + row * width * 4;
        const size_t start = fileRow * stride;
        if (start + rowBytes > size) {
            // Rows the file does not hold are zero.
            std::memset(to, 0, width * 4);
            complete = false;
            continue;
        }
        CopyRowAsBGRA(data + start, width, handle.bytesPerPixel, to);
    }
    return complete;
}

int VLBMPReader::Open(const std::string& path, VLReaderHandle* out)
{
    const auto parse = [](const u8* header, size_t size, VLBmpHandle* handle, std::string* problem) {
        return ParseHeader(header, size, handle->fileSize, handle, problem);
    };
    return OpenImage<VLBmpHandle>(path, kHeaderSize, parse, out);
}

int VLBMPReader::Close(VLReaderHandle handle)
{
    return CloseImage<VLBmpHandle>(handle);
}

int VLBMPReader::Read(VLReaderHandle handle, void* pixels, u32 size)
{
    const auto limit = [](const VLBmpHandle& bmp) { return RowStride(bmp) * bmp.info.height; };
    return ReadImage<VLBmpHandle>(handle, pixels, size, limit, DecodePixels);
}

bool VLBMPReader::AcceptsExtension(const std::string& extension)
{
    return SameExtension(extension, "bmp");
}

int VLBMPReader::GetImageInfo(VLReaderHandle handle, VLImageInfo* out)
{
    return ImageInfo<VLBmpHandle>(handle, out);
}

} // namespace vlx
