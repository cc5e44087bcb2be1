/*
 * Tests the TGA, BMP and JPEG readers, the TGA writer and the image resampler against a fake host
 * that holds an in-memory file system and a recording log. Each decode places bytes under one
 * fixed path, opens them through a reader and compares the reported size, the pixels, the log
 * lines and the handles left open with images built by the fixtures. Cases sit in tables, and
 * SCOPED_TRACE names the row that failed.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>
#include "tests/support/FakeCore.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/RecordingLog.h"
#include "resources/VLBMPReader.h"
#include "resources/VLImageUtils.h"
#include "core/VLQuitRequest.h"
#include "resources/VLJPEGReader.h"
#include "resources/VLJpegDecoder.h"
#include "resources/VLTGAReader.h"
#include "resources/VLTGASerialize.h"

namespace {

using namespace vlxtest;
using vlx::u32;
using vlx::u8;

enum class Format { TGA, BMP, JPEG };

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The code under test looks the file system and log up through the host; without a file
        // system WriteTGA returns 1.
        core.Add(&files);
        core.Add(&log);
    }

    vlx::IVLImageReader& Reader(Format format)
    {
        switch (format) {
        case Format::TGA: return tga;
        case Format::BMP: return bmp;
        // Any other value falls through to the JPEG reader.
        default: return jpeg;
        }
    }

    // Opens, describes, reads and closes; the result of the first failing step.
    int Decode(Format format, const std::string& bytes, vlx::VLImageInfo* info, std::vector<u32>* pixels)
    {
        // Every decode reuses this one path and replaces its bytes; the log lines checked later
        // start with this path.
        files.files["C:\\img"] = bytes;
        vlx::IVLImageReader& reader = Reader(format);
        vlx::VLReaderHandle handle = nullptr;
        const int opened = reader.Open("C:\\img", &handle);
        if (opened != 0) {
            // A failed Open must leave the handle null.
            EXPECT_EQ(handle, nullptr);
            return opened;
        }
        reader.GetImageInfo(handle, info);
        // byteSize / 4 pixels of BGRA, filled with 0xDEADBEEF so a pixel the reader never writes
        // stands out.
        pixels->assign(info->byteSize / 4, 0xDEADBEEF);
        const int read = reader.Read(handle, pixels->data(), info->byteSize);
        // Closed before returning, even when Read failed, so OpenHandles() stays zero between
        // cases.
        reader.Close(handle);
        // The result is Read's; GetImageInfo's result is not checked.
        return read;
    }

    FakeCore core;
    MemoryFileSystem files;
    RecordingLog log;
    vlx::VLTGAReader tga;
    vlx::VLBMPReader bmp;
    vlx::VLJPEGReader jpeg;
};

// The image as a reader without alpha delivers it.
std::vector<u32> Opaque(const TestImage& image)
{
    std::vector<u32> pixels = image.pixels;
    // A reader without alpha puts 0xFF in the top byte, so the expected pixels get it too.
    for (u32& pixel : pixels) pixel |= 0xFF000000;
    return pixels;
}

// A BMP whose file header gives another data offset.
std::string WithDataOffset(std::string bmp, u32 offset)
{
    // Bytes 10 to 13 of the BMP file header hold the data offset, low byte first.
    for (int i = 0; i < 4; ++i) bmp[10 + i] = static_cast<char>(offset >> (8 * i));
    return bmp;
}

TEST_F(ImageTest, LosslessFilesDecodeToTopDownBgra)
{
    const TestImage plain = PatternImage(7, 5, false);
    const TestImage alpha = PatternImage(6, 3, true);
    // A 300-pixel row is longer than one run-length packet can hold (seven bits of count plus one,
    // 128 pixels), so each row needs several packets.
    const TestImage striped = StripedImage(300, 4, true);
    struct Case {
        const char* name;
        Format format;
        std::string bytes;
        const TestImage* image;
        bool hasAlpha;
    } cases[] = {
        {"tga 24 bottom-up", Format::TGA, MakeTga(plain, {24, false, false}), &plain, false},
        {"tga 24 top-down", Format::TGA, MakeTga(plain, {24, false, true}), &plain, false},
        {"tga 24 with id field", Format::TGA, MakeTga(plain, {24, false, false, 9}), &plain, false},
        {"tga 32 bottom-up odd height", Format::TGA, MakeTga(alpha, {32, false, false}), &alpha, true},
        {"tga 32 top-down", Format::TGA, MakeTga(alpha, {32, false, true}), &alpha, true},
        {"tga 24 run-length", Format::TGA, MakeTga(striped, {24, true, false}), &striped, false},
        {"tga 32 run-length top-down", Format::TGA, MakeTga(striped, {32, true, true}), &striped, true},
        {"bmp 24 bottom-up, padded rows", Format::BMP, MakeBmp(plain, {24, false}), &plain, false},
        {"bmp 24 negative height", Format::BMP, MakeBmp(plain, {24, true}), &plain, false},
        {"bmp 32", Format::BMP, MakeBmp(alpha, {32, false}), &alpha, true},
        {"bmp 24 version 5 header", Format::BMP, MakeBmp(plain, {24, false, 124}), &plain, false},
        {"bmp 24 data offset pointing nowhere", Format::BMP, WithDataOffset(MakeBmp(plain, {24, false}), 0), &plain,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlx::VLImageInfo info;
        std::vector<u32> pixels;
        ASSERT_EQ(Decode(c.format, c.bytes, &info, &pixels), 0);
        // Every reader reports format 0, the value ParseHeader stores as VL_IMAGE_BGRA.
        EXPECT_EQ(info.format, 0u);
        EXPECT_EQ(info.width, u32(c.image->width));
        EXPECT_EQ(info.height, u32(c.image->height));
        // Four bytes per pixel whatever the file's depth: 7 x 5 gives 140.
        EXPECT_EQ(info.byteSize, u32(c.image->width * c.image->height * 4));
        EXPECT_EQ(info.hasAlpha, c.hasAlpha);
        EXPECT_EQ(pixels, c.hasAlpha ? c.image->pixels : Opaque(*c.image));
        // A good file writes no log line.
        EXPECT_TRUE(log.lines.empty());
    }
}

TEST_F(ImageTest, JpegDecodesColourCloseToTheSource)
{
    // Flat 8x8 blocks survive the lossy coding almost unchanged.
    TestImage image{24, 16, std::vector<u32>(24 * 16)};
    const u32 colours[] = {0xFF2040C0, 0xFFE0A010, 0xFF10D060};
    // The colour cycles per 8x8 block: blocks (1,0) and (0,1) both take colours[1], block (1,1)
    // takes colours[2].
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) image.pixels[y * 24 + x] = colours[(x / 8 + y / 8) % 3];
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        vlx::VLImageInfo info;
        std::vector<u32> pixels;
        ASSERT_EQ(Decode(Format::JPEG, MakeJpeg(image, 3, 100, progressive), &info, &pixels), 0);
        EXPECT_EQ(info.width, 24u);
        EXPECT_EQ(info.height, 16u);
        EXPECT_FALSE(info.hasAlpha);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Alpha must be opaque before the colour channels are compared.
            ASSERT_EQ(pixels[i] >> 24, 0xFFu) << i;
            for (int shift : {0, 8, 16}) {
                const int got = (pixels[i] >> shift) & 0xFF, want = (image.pixels[i] >> shift) & 0xFF;
                // Each of blue, green and red may differ by at most 6 from the source.
                ASSERT_LE(std::abs(got - want), 6) << "pixel " << i << " shift " << shift;
            }
        }
    }
}

// Files of a kind the readers do not take are refused without a line of
// their own (the resource cache names the failed load); images refused by
// this engine's bounds (more than 256 MiB of pixels, a negative BMP width)
// say why in one warning.
TEST_F(ImageTest, DamagedOrForeignFilesAreRefused)
{
    const TestImage small = PatternImage(4, 4, false);
    // Builds a 1x1 TGA of the given type and depth and then overwrites the width (bytes 12 and 13)
    // and height (14 and 15), so ParseHeader sees sides the pixel data does not match.
    auto tgaOf = [](int width, int height, int type, int depth) {
        TestImage image = PatternImage(1, 1, false);
        std::string bytes = MakeTga(image, {depth, false, false, 0, type});
        bytes[12] = static_cast<char>(width), bytes[13] = static_cast<char>(width >> 8);
        bytes[14] = static_cast<char>(height), bytes[15] = static_cast<char>(height >> 8);
        return bytes;
    };
    // Overwrites the 32-bit width and height at bytes 18 and 22, so negative and oversized sides
    // reach the parser inside an otherwise unchanged file.
    auto bmpOf = [&](vlx::s32 width, vlx::s32 height, int bits, int compression) {
        std::string bytes = MakeBmp(small, {bits, false, 40, compression});
        for (int i = 0; i < 4; ++i) {
            bytes[18 + i] = static_cast<char>(u32(width) >> (8 * i));
            bytes[22 + i] = static_cast<char>(u32(height) >> (8 * i));
        }
        return bytes;
    };
    std::string hugeJpeg = MakeJpeg(small, 3, 90);
    // 65000 x 65000 pixels at 4 bytes is far beyond the 256 MiB bound.
    PatchJpegSize(hugeJpeg, 65000, 65000);
    std::string notBmp = MakeBmp(small, {});
    // Replacing the first byte breaks the magic the BMP reader checks.
    notBmp[0] = 'X';

    struct Case {
        const char* name;
        Format format;
        std::string bytes;
        bool bound;
    } cases[] = {
        {"tga colour-mapped (type 1)", Format::TGA, tgaOf(4, 4, 1, 24), false},
        {"tga grey (type 3)", Format::TGA, tgaOf(4, 4, 3, 24), false},
        {"tga 16 bits", Format::TGA, tgaOf(4, 4, 2, 16), false},
        {"tga zero width", Format::TGA, tgaOf(0, 4, 2, 24), false},
        {"tga zero height", Format::TGA, tgaOf(4, 0, 10, 32), false},
        {"tga beyond the size limit", Format::TGA, tgaOf(65535, 65535, 2, 32), true},
        {"tga short header", Format::TGA, tgaOf(4, 4, 2, 24).substr(0, 17), false},
        {"bmp compression 3", Format::BMP, bmpOf(4, 4, 32, 3), false},
        {"bmp 8 bits", Format::BMP, bmpOf(4, 4, 8, 0), false},
        {"bmp negative width", Format::BMP, bmpOf(-4, 4, 24, 0), true},
        {"bmp height INT_MIN", Format::BMP, bmpOf(4, INT_MIN, 24, 0), true},
        {"bmp product beyond the limit", Format::BMP, bmpOf(100000, 100000, 24, 0), true},
        {"bmp product overflowing 32 bits", Format::BMP, bmpOf(65536, 16384, 24, 0), true},
        {"bmp wrong magic", Format::BMP, notBmp, false},
        {"bmp short header", Format::BMP, MakeBmp(small, {}).substr(0, 40), false},
        {"jpeg garbage", Format::JPEG, std::string(300, '\x5A'), false},
        {"jpeg empty", Format::JPEG, std::string(), false},
        {"jpeg header cut", Format::JPEG, MakeJpeg(small, 3, 90).substr(0, 40), false},
        {"jpeg beyond the size limit", Format::JPEG, hugeJpeg, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        vlx::VLImageInfo info;
        std::vector<u32> pixels;
        // Every refusal gives 1, whether the file is foreign or too large.
        EXPECT_EQ(Decode(c.format, c.bytes, &info, &pixels), 1);
        // Only the bound cases log, with exactly one line each.
        ASSERT_EQ(log.lines.size(), c.bound ? 1u : 0u);
        if (c.bound) {
            // rfind from position 0 works as a starts-with check.
            EXPECT_EQ(log.lines[0].text.rfind("C:\\img : unsupported image size ", 0), 0u) << log.lines[0].text;
        }
        // A refused file must leave no handle open.
        EXPECT_EQ(files.OpenHandles(), 0u);
    }
    // A BMP without pixels is described as one; nothing is read for it.
    log.lines.clear();
    // Sides of zero, including width 0 with height INT_MIN, open with byteSize 0 rather than being
    // refused.
    for (const auto& sides : {std::make_pair(0, 4), std::make_pair(4, 0), std::make_pair(0, INT_MIN)}) {
        SCOPED_TRACE(std::to_string(sides.first) + "x" + std::to_string(sides.second));
        files.files["C:\\img"] = bmpOf(sides.first, sides.second, 24, 0);
        vlx::VLReaderHandle handle = nullptr;
        ASSERT_EQ(bmp.Open("C:\\img", &handle), 0);
        vlx::VLImageInfo info;
        bmp.GetImageInfo(handle, &info);
        EXPECT_EQ(info.byteSize, 0u);
        u32 pixel = 0xDEADBEEF;
        // A read of zero bytes succeeds and leaves the sentinel untouched.
        EXPECT_EQ(bmp.Read(handle, &pixel, 0), 0);
        EXPECT_EQ(pixel, 0xDEADBEEFu);
        bmp.Close(handle);
        EXPECT_TRUE(log.lines.empty());
    }
}

TEST_F(ImageTest, MissingFileGivesTheFileSystemsError)
{
    vlx::VLReaderHandle handle = nullptr;
    // TGA and BMP pass the memory file system's open error through unchanged; the JPEG reader
    // answers with its own 1.
    EXPECT_EQ(tga.Open("C:\\none.tga", &handle), 0xC0000);
    EXPECT_EQ(bmp.Open("C:\\none.bmp", &handle), 0xC0000);
    EXPECT_EQ(jpeg.Open("C:\\none.jpg", &handle), 1);
    EXPECT_EQ(handle, nullptr);
}

// A progressive file whose last scan comes again `repeats` more times, as a
// crafted file may hold: the decoder warns of a bogus progression and goes on.
std::string RepeatLastScan(const std::string& jpeg, int repeats)
{
    // The last start-of-scan marker and the end-of-image marker enclose the final scan, which is
    // copied repeats times before the end marker.
    const size_t lastScan = jpeg.rfind("\xFF\xDA");
    const size_t end = jpeg.rfind("\xFF\xD9");
    std::string bytes = jpeg.substr(0, end);
    const std::string scan = jpeg.substr(lastScan, end - lastScan);
    for (int i = 0; i < repeats; ++i) bytes += scan;
    return bytes + jpeg.substr(end);
}

// Scans repeated past any real image's count are refused before they are
// decoded, and so is the work of many scans over a large image; a large
// progressive image with its usual scans still decodes.
TEST_F(ImageTest, ProgressiveJpegScansAreBounded)
{
    const TestImage small{256, 256, std::vector<u32>(256 * 256, 0xFF306090)};
    const TestImage large{4096, 3072, std::vector<u32>(size_t(4096) * 3072, 0xFF306090)};
    const std::string smallJpeg = MakeJpeg(small, 3, 90, true);
    const std::string largeJpeg = MakeJpeg(large, 3, 90, true);
    // The large image may hold 85 scans: 2^30 pixels over all scans.
    const int largeScans = static_cast<int>(vlx::VLJpegDecoder::kMaxScanPixels / (vlx::u64(4096) * 3072));
    // The per-pixel bound must be the tighter one here, or the large case would hit kMaxScans
    // instead.
    ASSERT_LT(largeScans, static_cast<int>(vlx::VLJpegDecoder::kMaxScans));
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"a small image repeating its last scan 3000 times", RepeatLastScan(smallJpeg, 3000), true},
        {"a small image with 100 scans", RepeatLastScan(smallJpeg, 90), false},
        {"a small image with 101 scans", RepeatLastScan(smallJpeg, 91), true},
        {"a large image with its own scans", largeJpeg, false},
        {"a large image past its share of scans", RepeatLastScan(largeJpeg, largeScans - 9), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        vlx::VLImageInfo info;
        std::vector<u32> pixels;
        const int result = Decode(Format::JPEG, c.bytes, &info, &pixels);
        EXPECT_EQ(result != 0, c.refused);
        // Refusal and its log line go together; an accepted file must not log it.
        EXPECT_EQ(log.Has("C:\\img : too many scans for its size"), c.refused);
        if (!c.refused) {
            ASSERT_FALSE(pixels.empty());
            EXPECT_EQ(pixels.back() >> 24, 0xFFu);
            // The last pixel comes last in row order, so an opaque value other than the sentinel
            // shows the whole image was filled.
            EXPECT_NE(pixels.back(), 0xDEADBEEFu);
        }
    }
}

// A quit that arrives while a JPEG is decoded ends the decoding at once: the
// image fails as an unreadable one would, and reads again once no quit is
// pending. The lossless readers are quick and read on.
TEST_F(ImageTest, AJpegDecodedWhileAQuitIsPendingFails)
{
    const TestImage image = PatternImage(16, 16, false);
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const std::string bytes = MakeJpeg(image, 3, 90, progressive);
        vlx::VLImageInfo info;
        std::vector<u32> pixels;
        // Clear comes before any check, so the quit request never outlives this block even when an
        // expectation fails.
        vlx::VLQuitRequest::Raise();
        const int whileQuitting = Decode(Format::JPEG, bytes, &info, &pixels);
        const int tgaWhileQuitting = Decode(Format::TGA, MakeTga(image, {}), &info, &pixels);
        vlx::VLQuitRequest::Clear();
        EXPECT_NE(whileQuitting, 0);
        EXPECT_EQ(tgaWhileQuitting, 0);
        // A decode stopped by the quit must still close its file.
        EXPECT_EQ(files.OpenHandles(), 0u);
        // With no quit pending the same bytes decode again, so the failure came from the quit
        // alone.
        EXPECT_EQ(Decode(Format::JPEG, bytes, &info, &pixels), 0);
    }
}

TEST_F(ImageTest, GreyscaleJpegOpensButIsNotRead)
{
    vlx::VLImageInfo info;
    std::vector<u32> pixels;
    // A one-component file opens, but Read returns 1 without a log line.
    EXPECT_EQ(Decode(Format::JPEG, MakeJpeg(PatternImage(8, 8, false), 1, 90), &info, &pixels), 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ImageTest, RunLengthPacketsThatOverrunStopAtTheImageEnd)
{
    // 2x2, 24 bits: a repeat packet of 3, then a raw packet claiming 2 pixels
    // where 1 remains, then a pixel that must not be read.
    TestImage empty{2, 2, {0, 0, 0, 0}};
    // Built run-length and top-down, then cut back to the 18 header bytes so the packets below
    // replace the fixture's pixel data.
    std::string raw = MakeTga(empty, {24, true, true});
    raw.resize(18);
    raw += std::string("\x82\x01\x02\x03", 4);
    raw += std::string("\x01\x0A\x0B\x0C\x0D\x0E\x0F", 7);
    std::string repeat = raw.substr(0, 18) + std::string("\x82\x01\x02\x03\x83\x04\x05\x06", 8);

    vlx::VLImageInfo info;
    std::vector<u32> pixels;
    ASSERT_EQ(Decode(Format::TGA, raw, &info, &pixels), 0);
    // The fourth pixel keeps the zero of the decode buffer, which a 24-bit pixel turns into opaque
    // black.
    EXPECT_EQ(pixels, (std::vector<u32>{0xFF030201, 0xFF030201, 0xFF030201, 0xFF000000}));
    // A repeated pixel is written only while pixels remain.
    ASSERT_EQ(Decode(Format::TGA, repeat, &info, &pixels), 0);
    // The second repeat packet is longer than the one pixel left and fills only that pixel.
    EXPECT_EQ(pixels, (std::vector<u32>{0xFF030201, 0xFF030201, 0xFF030201, 0xFF060504}));
}

TEST_F(ImageTest, TruncatedPixelDataIsZeroFilledAndLogged)
{
    const TestImage image = PatternImage(3, 4, true);
    struct Case {
        const char* name;
        Format format;
        std::string bytes;
        size_t keepRows; // whole rows, top first, that the cut file still holds
        size_t bytesPerPixel;
        u32 missing; // a pixel the file does not reach
    } cases[] = {
        {"tga raw top-down", Format::TGA, MakeTga(image, {32, false, true}), 2, 4, 0u},
        {"bmp top-down", Format::BMP, MakeBmp(image, {32, true}), 2, 4, 0u},
        // Zero in the file's layout: without alpha in the file, black stays opaque.
        {"tga 24 bits", Format::TGA, MakeTga(image, {24, false, true}), 2, 3, 0xFF000000u},
        {"bmp 24 bits", Format::BMP, MakeBmp(image, {24, true}), 2, 3, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        // TGA data follows an 18-byte header, these BMPs a 54-byte one.
        const size_t header = c.format == Format::TGA ? 18 : 54;
        // BMP rows are padded to 4 bytes: 3 pixels of 3 bytes take 9, rounded up to 12; TGA rows
        // stay at 9, and 4-byte pixels give 12 either way.
        const size_t perRow = (3 * c.bytesPerPixel + (c.format == Format::BMP ? 3 : 0)) & ~size_t(c.format == Format::BMP ? 3 : 0);
        vlx::VLImageInfo info;
        std::vector<u32> pixels;
        // Keeps the header, two whole rows and 2 bytes of the next row, so that row is partial and
        // skipped by the checks.
        ASSERT_EQ(Decode(c.format, c.bytes.substr(0, header + perRow * c.keepRows + 2), &info, &pixels), 0);
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i < 3 * c.keepRows) {
                EXPECT_EQ(pixels[i], c.bytesPerPixel == 4 ? image.pixels[i] : image.pixels[i] | 0xFF000000u) << i;
            } else if (i >= 3 * (c.keepRows + 1)) {
                // Past the partial row the pixels hold converted zeros: 0 for the 32-bit files and
                // the 24-bit BMP, opaque black for the 24-bit TGA.
                EXPECT_EQ(pixels[i], c.missing) << i;
            }
        }
        // A cut file still reads with result 0 but logs that its data ended early.
        EXPECT_TRUE(log.Has("C:\\img : pixel data ends before the image is complete"));
    }
}

TEST_F(ImageTest, ReadNeverWritesPastTheGivenBuffer)
{
    const TestImage image = PatternImage(8, 8, false);
    const std::string inputs[] = {MakeTga(image, {}), MakeBmp(image, {}), MakeJpeg(image, 3, 90)};
    const Format formats[] = {Format::TGA, Format::BMP, Format::JPEG};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        files.files["C:\\img"] = inputs[i];
        vlx::IVLImageReader& reader = Reader(formats[i]);
        vlx::VLReaderHandle handle = nullptr;
        ASSERT_EQ(reader.Open("C:\\img", &handle), 0);
        std::vector<u8> buffer(8 * 8 * 4, 0xAB);
        // The given size is 10 bytes short of the image; every byte past it must keep 0xAB.
        const u32 given = 8 * 8 * 4 - 10;
        const int result = reader.Read(handle, buffer.data(), given);
        // The lossless readers refuse a short buffer; the JPEG reader fills it.
        EXPECT_EQ(result, formats[i] == Format::JPEG ? 0 : 1);
        for (size_t b = given; b < buffer.size(); ++b) ASSERT_EQ(buffer[b], 0xAB) << b;
        // A null buffer is refused with 1 by every reader.
        EXPECT_EQ(reader.Read(handle, nullptr, 8 * 8 * 4), 1);
        reader.Close(handle);
    }
}

TEST_F(ImageTest, ExtensionsIgnoreTheCaseOfLetters)
{
    struct Case {
        const char* extension;
        bool tga, bmp, jpeg;
    } cases[] = {
        {"tga", true, false, false}, {"TGA", true, false, false}, {"Bmp", false, true, false},
        {"JPG", false, false, true}, {"Jpeg", false, false, true}, {"png", false, false, false},
        {"tgaa", false, false, false}, {"jp", false, false, false}, {"", false, false, false},
    };
    // Extensions match in any letter case but only as the whole word: a prefix, a longer word or
    // an empty one is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(tga.AcceptsExtension(c.extension), c.tga);
        EXPECT_EQ(bmp.AcceptsExtension(c.extension), c.bmp);
        EXPECT_EQ(jpeg.AcceptsExtension(c.extension), c.jpeg);
    }
}

TEST_F(ImageTest, ReadersAnswerTheImageReaderId)
{
    for (vlx::IVLImageReader* reader : {static_cast<vlx::IVLImageReader*>(&tga), static_cast<vlx::IVLImageReader*>(&bmp),
                                        static_cast<vlx::IVLImageReader*>(&jpeg)}) {
        EXPECT_EQ(vlx::QueryInterfaceT<vlx::IVLImageReader>(reader), reader);
        // out starts non-null so the check proves an unknown id writes nullptr, with result 2.
        void* out = reinterpret_cast<void*>(1);
        const vlx::u64 other = vlx::VLID_IVLDataResourceReader;
        EXPECT_EQ(reader->QueryInterface(&other, &out), 2);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(ImageTest, WriteTgaRoundTripsWithOpaqueAlpha)
{
    const u32 pixels[2] = {0x12345678, 0x80FF0001};
    const int size[2] = {2, 1};
    ASSERT_EQ(vlx::VLTGASerialize::WriteTGA("C:\\out.tga", size, pixels), 0);
    const std::string bytes = files.Text("C:\\out.tga");
    // 18 header bytes plus 2 pixels of 3 bytes give 24.
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 18), std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x01\0\x18\x20", 18));
    // 0x12345678 is stored as 78 56 34, blue, green, red from the low bytes; its alpha byte is
    // dropped.
    EXPECT_EQ(bytes.substr(18), std::string("\x78\x56\x34\x01\x00\xFF", 6));

    vlx::VLImageInfo info;
    std::vector<u32> read;
    ASSERT_EQ(Decode(Format::TGA, bytes, &info, &read), 0);
    // Read back without alpha, each pixel gets 0xFF in the top byte.
    EXPECT_EQ(read, (std::vector<u32>{0xFF345678, 0xFFFF0001}));
}

TEST_F(ImageTest, WriteTgaRefusesSizesTheHeaderCannotHold)
{
    const u32 pixel = 0;
    const int tooWide[2] = {70000, 1};
    const int negative[2] = {-1, 1};
    // 70000 exceeds kMaxSide and -1 is negative; both are refused before any file is opened.
    EXPECT_EQ(vlx::VLTGASerialize::WriteTGA("C:\\out.tga", tooWide, &pixel), 1);
    EXPECT_EQ(vlx::VLTGASerialize::WriteTGA("C:\\out.tga", negative, &pixel), 1);
    const int one[2] = {1, 1};
    EXPECT_EQ(vlx::VLTGASerialize::WriteTGA("C:\\out.tga", one, nullptr), 1);
    // None of the refused calls creates the file.
    EXPECT_FALSE(files.Has("C:\\out.tga"));
    // With opens failing, WriteTGA returns the file system's error unchanged.
    files.failOpens = true;
    EXPECT_EQ(vlx::VLTGASerialize::WriteTGA("C:\\out.tga", one, &pixel), 0xC0001);
}

class ResampleTest : public ::testing::Test {
protected:
    std::vector<u32> Resample(const std::vector<u32>& source, int sw, int sh, int spitch, int dw, int dh)
    {
        // Four spare pixels past dw x dh, all 0xEEEEEEEE, catch writes past the destination.
        std::vector<u32> out(size_t(dw) * dh + 4, 0xEEEEEEEE);
        vlx::VLImageBuffer from{const_cast<u32*>(source.data()), sw, sh, spitch};
        vlx::VLImageBuffer to{out.data(), dw, dh, dw};
        EXPECT_EQ(utils.Resample(&from, &to), 0);
        return out;
    }
    vlx::VLImageUtils utils;
};

TEST_F(ResampleTest, ShrinkingAveragesBlocksAndGrowingRepeatsPixels)
{
    // 4x4 to 2x2: every byte of each 2x2 block averaged with integer division.
    const std::vector<u32> four = {
        0x00000000, 0x04040404, 0x10101010, 0x10101010,
        0x08080808, 0x0C0C0C0D, 0x10101010, 0x10101010,
        0xFF000000, 0xFF000000, 0x00000000, 0x00000001,
        0xFF000000, 0xFF000000, 0x00000002, 0x00000003,
    };
    // Top-left block, low bytes: (0x00 + 0x04 + 0x08 + 0x0D) / 4 = 25 / 4 = 6, the same as the
    // other bytes; bottom-right: (0 + 1 + 2 + 3) / 4 = 1.
    EXPECT_EQ(Resample(four, 4, 4, 4, 2, 2),
              (std::vector<u32>{0x06060606, 0x10101010, 0xFF000000, 0x00000001, 0xEEEEEEEE, 0xEEEEEEEE,
                                0xEEEEEEEE, 0xEEEEEEEE}));

    const std::vector<u32> two = {1, 2, 3, 4};
    // Each source pixel fills a 2x2 block of the 4x4 result.
    EXPECT_EQ(Resample(two, 2, 2, 2, 4, 4),
              (std::vector<u32>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE,
                                0xEEEEEEEE}));

    // Ratio 1.5 gives 1x1 blocks at (0,0), (1,0), (0,1), (1,1).
    const std::vector<u32> three = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<u32> sampled = Resample(three, 3, 3, 3, 2, 2);
    EXPECT_EQ(std::vector<u32>(sampled.begin(), sampled.begin() + 4), (std::vector<u32>{1, 2, 4, 5}));
}

TEST_F(ResampleTest, SourceRowsAdvanceByThePitch)
{
    // A 2x2 image inside rows of 3 pixels; the third column must never show.
    const std::vector<u32> source = {1, 2, 99, 3, 4, 99};
    const std::vector<u32> out = Resample(source, 2, 2, 3, 2, 2);
    // With pitch 3 the second row starts at index 3, so the 99 is skipped.
    EXPECT_EQ(std::vector<u32>(out.begin(), out.begin() + 4), (std::vector<u32>{1, 2, 3, 4}));
}

TEST_F(ResampleTest, EmptyImagesLeaveTheDestinationAlone)
{
    const std::vector<u32> source = {1, 2, 3, 4};
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {{0, 2, 2, 2}, {2, 0, 2, 2}, {2, 2, 0, 2}, {2, 2, 2, 0}, {-3, 2, 2, 2}};
    for (const Case& c : cases) {
        // A zero or negative side, in source or destination, leaves every pixel, spares included,
        // at 0xEEEEEEEE.
        const std::vector<u32> out = Resample(source, c.sw, c.sh, 2, c.dw, c.dh);
        for (u32 pixel : out) EXPECT_EQ(pixel, 0xEEEEEEEEu);
    }
}

TEST_F(ResampleTest, LargeShrinkStaysInsideTheSource)
{
    // Float steps of 1000/7 accumulate rounding; blocks must still fit.
    std::vector<u32> source(1000 * 3, 0x01010101);
    const std::vector<u32> out = Resample(source, 1000, 3, 1000, 7, 1);
    // Every block covers about 143 columns of identical pixels, so any block that stays inside the
    // row averages to 0x01010101.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], 0x01010101u);
}

TEST(ImageUtilsTest, AnswersOnlyItsInterface)
{
    vlx::VLImageUtils utils;
    EXPECT_EQ(vlx::QueryInterfaceT<vlx::IVLImageUtils>(&utils), &utils);
    void* out = reinterpret_cast<void*>(1);
    const vlx::u64 other = vlx::VLID_IVLResourceManager;
    // Any other id, here the resource manager's, gives 2 and a null out.
    EXPECT_EQ(utils.QueryInterface(&other, &out), 2);
    EXPECT_EQ(out, nullptr);
}

} // namespace
