/*
 * Writes an image as a top-down, uncompressed 24-bit TGA through the host's IVLFile, storing the
 * low three bytes of each 0xAARRGGBB word in blue, green, red order.
 */
#include "VLTGASerialize.h"
#include <vector>
#include "core/HostCore.h"
#include "vlx/IVLFile.h"

namespace vlx {

int VLTGASerialize::WriteTGA(const std::string& path, const int size[2], const u32* pixels)
{
    // The header holds 16 bits per side: a larger image would not match it.
    if (size[0] < 0 || size[1] < 0 || size[0] > kMaxSide || size[1] > kMaxSide) return 1;
    // An image with a zero side may come without pixels; it is written as a header alone.
    if (size[0] * size[1] != 0 && !pixels) return 1;
    IVLFile* file = HostQuery<IVLFile>();
    if (!file) return 1;
    VLFileHandle handle = nullptr;
    const int error = file->Open(path, VL_FILE_WRITE, &handle);
    if (error != 0) return error;

    // Byte 2 is image type 2, bytes 12 to 15 the width and height low byte first, 16 the depth and
    // 17 bit 0x20 so readers take row 0 as the top row.
    u8 header[18] = {};
    header[2] = 2;
    header[12] = static_cast<u8>(size[0]);
    header[13] = static_cast<u8>(size[0] >> 8);
    header[14] = static_cast<u8>(size[1]);
    header[15] = static_cast<u8>(size[1] >> 8);
    header[16] = 24;
    header[17] = 0x20;
    u32 written = 0;
    // The result of Write is not looked at; once Open succeeded the function returns 0.
    file->Write(handle, header, sizeof header, &written);

    const size_t width = static_cast<size_t>(size[0]);
    std::vector<u8> row(width * 3);
    for (int y = 0; y < size[1]; ++y) {
        // y converts to size_t before the multiply, so 65535 rows of 65535 pixels do not overflow
        // int.
        const u32* from = pixels + y * width;
        for (size_t x = 0; x < width; ++x) {
            row[x * 3] = static_cast<u8>(from[x]);
            row[x * 3 + 1] = static_cast<u8>(from[x] >> 8);
            row[x * 3 + 2] = static_cast<u8>(from[x] >> 16);
        }
        if (!row.empty()) file->Write(handle, row.data(), static_cast<u32>(row.size()), &written);
    }
    file->Close(handle);
    return 0;
}

} // namespace vlx
