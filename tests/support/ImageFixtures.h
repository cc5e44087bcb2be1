/*
 * Builds small test images in memory and encodes them as TGA, BMP or JPEG byte strings. TestImage
 * holds 0xAARRGGBB words, top row first; PatternImage fills it and StripedImage overwrites part of
 * that pattern with repeats. MakeTga and MakeBmp lay out headers and pixels through PutLE and
 * PutPixel, which append the low bytes of a value least significant first, so a 24-bit pixel comes
 * out as B, G, R and its alpha byte is dropped. MakeJpeg encodes through libjpeg's memory
 * destination, and PatchJpegSize can then overwrite the size declared in the encoded file.
 */
#pragma once
// Our own generator of small image files for the reader tests, the fuzz seed
// corpora and the benchmarks: TGA and BMP written byte by byte, JPEG through
// the JPEG library's encoder.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <jpeglib.h>
#include "vlx/VLTypes.h"

namespace vlxtest {

// Pixels as 0xAARRGGBB words, top row first.
struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<vlx::u32> pixels;

    // Has no bounds check: x must lie in [0, width) and y in [0, height). The row offset is
    // computed in size_t, not int.
    vlx::u32 At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A pattern in which every pixel differs from its neighbours and rows differ.
inline TestImage PatternImage(int width, int height, bool withAlpha)
{
    TestImage image{width, height, std::vector<vlx::u32>(size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Worked example for pixel (1, 0): r = 37 (0x25), g = 7 (0x07), b = 29 + 100 = 129
            // (0x81). Without alpha that gives 0xFF250781; with alpha, a = 1 * 19 = 0x13, giving
            // 0x13250781.
            const vlx::u32 r = (x * 37 + y * 11) & 0xFF, g = (y * 53 + 7) & 0xFF, b = (x * 29 + y * 3 + 100) & 0xFF;
            const vlx::u32 a = withAlpha ? ((x + y * 5) * 19 & 0xFF) : 0xFF;
            image.pixels[size_t(y) * width + x] = a << 24 | r << 16 | g << 8 | b;
        }
    return image;
}

// Runs of equal pixels, so that run-length packets of both kinds occur.
inline TestImage StripedImage(int width, int height, bool withAlpha)
{
    TestImage image = PatternImage(width, height, withAlpha);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x / 3) % 2 == 0) image.pixels[size_t(y) * width + x] = image.At(x - x % 3, y);
    return image;
}

// Example: PutLE(bytes, 0x1234, 2) appends 0x34 and then 0x12.
inline void PutLE(std::string& bytes, vlx::u64 value, int count)
{
    for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void PutPixel(std::string& bytes, vlx::u32 pixel, int bytesPerPixel)
{
    PutLE(bytes, pixel, bytesPerPixel);
}

struct TgaOptions {
    int depth = 24;
    bool runLength = false;
    bool topDown = false;
    int idLength = 0;
    // Any value of 0 or more is written as the type byte as it stands, but the pixel layout still
    // follows runLength alone.
    int imageType = -1; // -1: 2 or 10 from runLength
};

inline std::string MakeTga(const TestImage& image, const TgaOptions& options)
{
    std::string bytes;
    // The header is 18 bytes: ID length, colour-map type 0, image type, a 5-byte colour-map spec,
    // a 4-byte origin, width, height, depth and descriptor. The ID field of idLength 'i' bytes
    // follows it.
    const int type = options.imageType >= 0 ? options.imageType : options.runLength ? 10 : 2;
    PutLE(bytes, options.idLength, 1);
    PutLE(bytes, 0, 1);
    PutLE(bytes, type, 1);
    PutLE(bytes, 0, 5);
    PutLE(bytes, 0, 4);
    PutLE(bytes, image.width, 2);
    PutLE(bytes, image.height, 2);
    PutLE(bytes, options.depth, 1);
    // Descriptor bit 0x20 marks the top row first; the 8 attribute bits are declared only at depth
    // 32.
    PutLE(bytes, (options.topDown ? 0x20 : 0) | (options.depth == 32 ? 8 : 0), 1);
    bytes.append(options.idLength, 'i');
    const int bpp = options.depth / 8;
    std::vector<vlx::u32> order;
    for (int row = 0; row < image.height; ++row) {
        // `order` lists the pixels in file order, which is bottom row first unless topDown is set.
        const int y = options.topDown ? row : image.height - 1 - row;
        for (int x = 0; x < image.width; ++x) order.push_back(image.At(x, y));
    }
    if (!options.runLength) {
        for (vlx::u32 pixel : order) PutPixel(bytes, pixel, bpp);
        return bytes;
    }
    // Both packet kinds hold at most 128 pixels. Example A A A B: a run packet with header 0x82
    // and pixel A, then a raw packet with header 0 and pixel B. Example A B C C: a raw packet with
    // header 2 and pixels A, B, C (it stops before the repeated C), then a raw packet with header
    // 0 and pixel C.
    size_t i = 0;
    while (i < order.size()) {
        size_t run = 1;
        while (i + run < order.size() && run < 128 && order[i + run] == order[i]) ++run;
        if (run > 1) {
            PutLE(bytes, 0x80 | (run - 1), 1);
            PutPixel(bytes, order[i], bpp);
            i += run;
            continue;
        }
        size_t raw = 1;
        while (i + raw < order.size() && raw < 128 && order[i + raw] != order[i + raw - 1]) ++raw;
        PutLE(bytes, raw - 1, 1);
        for (size_t k = 0; k < raw; ++k) PutPixel(bytes, order[i + k], bpp);
        i += raw;
    }
    return bytes;
}

struct BmpOptions {
    int bits = 24;
    bool topDown = false;
    int infoSize = 40;     // 124 for a version 5 information header
    int compression = 0;
};

inline std::string MakeBmp(const TestImage& image, const BmpOptions& options)
{
    const int bpp = options.bits / 8;
    // Each row is padded to a multiple of 4 bytes. Example: width 5 at 24 bits gives 15 bytes,
    // padded to 16.
    const size_t stride = (size_t(image.width) * bpp + 3) & ~size_t(3);
    // The pixels start after the 14-byte file header and the information header.
    const size_t offset = 14 + options.infoSize;
    std::string bytes = "BM";
    PutLE(bytes, offset + stride * image.height, 4);
    PutLE(bytes, 0, 4);
    PutLE(bytes, offset, 4);
    PutLE(bytes, options.infoSize, 4);
    PutLE(bytes, static_cast<vlx::u32>(image.width), 4);
    // A negative height marks a top-down file. Example: height 4 stored as u32 becomes 0xFFFFFFFC.
    PutLE(bytes, static_cast<vlx::u32>(options.topDown ? -image.height : image.height), 4);
    PutLE(bytes, 1, 2);
    PutLE(bytes, options.bits, 2);
    PutLE(bytes, options.compression, 4);
    PutLE(bytes, stride * image.height, 4);
    PutLE(bytes, 2835, 4);
    PutLE(bytes, 2835, 4);
    // These 8 zero bytes fill the colours-used and important-colours fields.
    PutLE(bytes, 0, 8);
    // Zero-fills the fields of an information header larger than 40 bytes, such as the 124-byte
    // one.
    bytes.append(options.infoSize - 40, '\0');
    for (int row = 0; row < image.height; ++row) {
        const int y = options.topDown ? row : image.height - 1 - row;
        const size_t start = bytes.size();
        for (int x = 0; x < image.width; ++x) PutPixel(bytes, image.At(x, y), bpp);
        // Pads the row with zeros up to the stride.
        bytes.append(start + stride - bytes.size(), '\0');
    }
    return bytes;
}

// components 3 (colour) or 1 (greyscale, from the green byte).
inline std::string MakeJpeg(const TestImage& image, int components, int quality, bool progressive = false)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates `buffer` and sets `size` when compression finishes; the buffer is freed
    // after it has been copied.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set before this call.
    // Forcing baseline quantisation (TRUE) keeps the table entries within 8 bits.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Full-resolution colour, so that flat blocks keep their colours exactly.
    for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // One scanline buffer is reused for every row.
    std::vector<unsigned char> row(size_t(image.width) * components);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < image.width; ++x) {
            const vlx::u32 pixel = image.At(x, y);
            if (components == 1) {
                // A greyscale file takes the green byte of each pixel.
                row[x] = (pixel >> 8) & 0xFF;
            } else {
                // For colour, R, G and B are taken from the 0xAARRGGBB word and alpha is dropped.
                row[x * 3] = (pixel >> 16) & 0xFF;
                row[x * 3 + 1] = (pixel >> 8) & 0xFF;
                row[x * 3 + 2] = pixel & 0xFF;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copies the encoded bytes before the libjpeg buffer is freed.
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// Sets the size fields of the first frame header of a JPEG file.
inline void PatchJpegSize(std::string& bytes, int width, int height)
{
    // The search starts after the 2-byte start-of-image marker. It looks for a baseline (C0) or
    // progressive (C2) frame header, laid out as FF Cx, a 2-byte length, a 1-byte precision, then
    // big-endian height and width at offsets 5–8. The bound i + 9 keeps offset 8 inside the
    // string. If no frame header is found, the bytes stay unchanged.
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        const unsigned char marker = static_cast<unsigned char>(bytes[i + 1]);
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            bytes[i + 5] = static_cast<char>(height >> 8);
            bytes[i + 6] = static_cast<char>(height & 0xFF);
            bytes[i + 7] = static_cast<char>(width >> 8);
            bytes[i + 8] = static_cast<char>(width & 0xFF);
            return;
        }
    }
}

} // namespace vlxtest
