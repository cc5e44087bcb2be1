// Writes the seed corpora of the image reader fuzz targets from our own image
// generator. Run from the source root:
//   c++ -std=c++17 -I. tools/MakeImageCorpus.cpp -ljpeg -o /tmp/make-image-corpus && /tmp/make-image-corpus
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include "tests/support/ImageFixtures.h"

namespace fs = std::filesystem;
using namespace vlxtest;

namespace {

void Put(const std::string& folder, const std::string& name, const std::string& bytes)
{
    // The path is relative to the working directory, and write failures are not reported.
    const fs::path dir = fs::path("fuzz/corpus") / folder;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Least significant byte first: 0xFFFF with count 2 writes FF FF. at+count must lie within bytes.
void SetLE(std::string& bytes, size_t at, long long value, int count)
{
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

int main()
{
    const TestImage plain = PatternImage(7, 5, false);
    const TestImage alpha = PatternImage(6, 3, true);
    const TestImage striped = StripedImage(40, 6, true);

    Put("tga-reader", "raw24-bottom-up.tga", MakeTga(plain, {24, false, false}));
    Put("tga-reader", "raw32-top-down-id.tga", MakeTga(alpha, {32, false, true, 4}));
    Put("tga-reader", "rle24.tga", MakeTga(striped, {24, true, false}));
    Put("tga-reader", "rle32-top-down.tga", MakeTga(striped, {32, true, true}));
    const std::string rle = MakeTga(striped, {32, true, false});
    // Half an RLE file, so the reader runs out of data mid-stream.
    Put("tga-reader", "rle32-cut.tga", rle.substr(0, rle.size() / 2));
    // Only the 18-byte TGA header of a 2x2 image is kept; eight fixed bytes follow it in place of
    // the pixel data.
    std::string overrun = MakeTga(TestImage{2, 2, {0, 0, 0, 0}}, {24, true, true}).substr(0, 18);
    overrun += std::string("\x82\x01\x02\x03\x7F\x0A\x0B\x0C", 8);
    Put("tga-reader", "rle-overrun.tga", overrun);
    std::string huge = MakeTga(plain, {24, false, false});
    // Offsets 12 and 14 are the TGA width and height, both set to 65535, while the pixel data
    // stays 7x5.
    SetLE(huge, 12, 0xFFFF, 2);
    SetLE(huge, 14, 0xFFFF, 2);
    Put("tga-reader", "huge.tga", huge);

    Put("bmp-reader", "rgb24-padded.bmp", MakeBmp(PatternImage(5, 3, false), {24, false}));
    Put("bmp-reader", "rgb32-top-down.bmp", MakeBmp(alpha, {32, true}));
    Put("bmp-reader", "v5-header.bmp", MakeBmp(plain, {24, false, 124}));
    const std::string bmp = MakeBmp(plain, {24, false});
    Put("bmp-reader", "cut.bmp", bmp.substr(0, 70));
    std::string intMin = bmp;
    // Offset 22 holds the BMP info header's height, set here to INT_MIN.
    SetLE(intMin, 22, INT_MIN, 4);
    Put("bmp-reader", "height-int-min.bmp", intMin);
    std::string farOffset = bmp;
    // Offset 10 is the BMP pixel-data offset, pointed far past the end of this small file.
    SetLE(farOffset, 10, 0x7FFFFFF0, 4);
    Put("bmp-reader", "offset-past-end.bmp", farOffset);

    Put("jpeg-reader", "baseline.jpg", MakeJpeg(plain, 3, 85));
    Put("jpeg-reader", "progressive.jpg", MakeJpeg(striped, 3, 75, true));
    Put("jpeg-reader", "grey.jpg", MakeJpeg(plain, 1, 90));
    const std::string jpeg = MakeJpeg(striped, 3, 90);
    // The first two thirds of a baseline JPEG.
    Put("jpeg-reader", "cut.jpg", jpeg.substr(0, jpeg.size() * 2 / 3));
    std::string hugeJpeg = jpeg;
    // A copy of the complete JPEG is passed to PatchJpegSize with 65000 by 65000.
    PatchJpegSize(hugeJpeg, 65000, 65000);
    Put("jpeg-reader", "huge.jpg", hugeJpeg);
    return 0;
}
