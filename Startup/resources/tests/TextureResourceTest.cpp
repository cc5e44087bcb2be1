// Texture resources made by the texture producer through the resource cache:
// sharing by path, pixels as the device receives them, hit data, failures,
// and reloads after the device lost the textures.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "resources/VLResourceTexture.h"
#include "resources/VLResourceTextureProducer.h"
#include "resources/VLResources.h"
#include "tests/support/FakeCore.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/RecordingGraphicDevice.h"
#include "tests/support/RecordingLog.h"
#include "vlx/IVLDxtDecompressor.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLImageReader.h"

namespace {

using namespace vlxtest;
using vlx::IVLResource;
using vlx::IVLResourceTexture;
using vlx::s32;
using vlx::u32;
using vlx::u8;

// Hands out one image described as the test wants, for the extension "img".
class ScriptedReader : public vlx::IVLImageReader {
public:
    // What GetImageInfo hands out; cases edit its fields directly after SetPixels.
    vlx::VLImageInfo info;
    std::vector<u8> data;
    // Returned by Open; any nonzero value also makes the handle null.
    int openResult = 0;
    int opens = 0;

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLImageReader>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int Open(const std::string&, vlx::VLReaderHandle* out) override
    {
        ++opens;
        *out = openResult == 0 ? this : nullptr;
        return openResult;
    }
    int Close(vlx::VLReaderHandle) override { return 0; }
    // Each read copies from the start of data, with no position kept, and fails with 1 when asked
    // for more bytes than data holds.
    int Read(vlx::VLReaderHandle, void* buffer, u32 size) override
    {
        if (size > data.size()) return 1;
        std::memcpy(buffer, data.data(), size);
        return 0;
    }
    bool AcceptsExtension(const std::string& extension) override { return extension == "img"; }
    int GetImageInfo(vlx::VLReaderHandle, vlx::VLImageInfo* out) override
    {
        *out = info;
        return 0;
    }

    // 32-bit pixels in the order given; a negative height is stored as the reader's word.
    void SetPixels(const TestImage& image, bool bottomUp)
    {
        info.format = vlx::VL_IMAGE_BGRA;
        info.width = u32(image.width);
        // A bottom-up height is kept as the unsigned form of its negative, so height 4 becomes
        // u32(-4).
        info.height = bottomUp ? u32(-image.height) : u32(image.height);
        // Four bytes per pixel, so a 5 x 4 image gives 80.
        info.byteSize = u32(image.pixels.size() * 4);
        info.hasAlpha = true;
        std::string bytes;
        for (int row = 0; row < image.height; ++row) {
            // Bottom-up storage writes the image's last row first: with height 4, stored row 0
            // holds y = 3.
            const int y = bottomUp ? image.height - 1 - row : row;
            for (int x = 0; x < image.width; ++x) PutLE(bytes, image.At(x, y), 4);
        }
        data.assign(bytes.begin(), bytes.end());
    }
};

class TextureResourceTest : public ::testing::Test {
protected:
    // The file system, log and device go into the fake core before the resources object is
    // initialised; the scripted reader is registered last and answers only for "img".
    void SetUp() override
    {
        core.Add(&files);
        core.Add(&log);
        core.Add(&device);
        resources.Init(0);
        resources.Init(1);
        resources.Init(2);
        resources.RegisterReader(&scripted);
    }
    // Runs after every test, so each test must release every texture it loads or produces.
    void TearDown() override { EXPECT_EQ(device.liveTextures, 0) << "a device texture was not released"; }

    // Goes through the resource cache, so loads of one path share a resource. The producer's
    // settings are set first because the producer reads them when the cache asks it for a new
    // resource. The result is null on failure or when the resource is not a texture.
    IVLResourceTexture* Load(const std::string& path, s32 mode = 0, s32 threshold = 0, int* result = nullptr)
    {
        producer.GetSettings().hitDataMode = mode;
        producer.GetSettings().alphaThreshold = threshold;
        IVLResource* out = nullptr;
        const int got = resources.GetResource(path, &producer, nullptr, &out);
        if (result) *result = got;
        return dynamic_cast<IVLResourceTexture*>(out);
    }
    // The producer asked directly, as the cache would for a new resource.
    int Produce(const std::string& path, IVLResource** out, u32* size = nullptr)
    {
        bool managed = false;
        u32 bytes = 0;
        *out = nullptr;
        const int result = producer.Produce(path, &scripted, out, &managed, &bytes);
        if (size) *size = bytes;
        EXPECT_TRUE(managed);
        return result;
    }
    static int CountOf(IVLResourceTexture* texture)
    {
        // AddRef returns the new count, so one less is the count before the call, e.g. 3 - 1 = 2
        // after two loads; Release puts the count back.
        const int count = texture->AddRef() - 1;
        texture->Release();
        return count;
    }
    // Compares every device pixel with the image, row 0 at the top, after checking that the sizes
    // match.
    static void ExpectUpright(const TestImage& image, IVLResourceTexture* texture)
    {
        RecordingTexture* pixels = RecordingGraphicDevice::Of(texture);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(pixels->desc.width, image.width);
        ASSERT_EQ(pixels->desc.height, image.height);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                ASSERT_EQ(pixels->Pixel(x, y), image.At(x, y)) << "pixel " << x << "," << y;
    }

    FakeCore core;
    MemoryFileSystem files;
    RecordingLog log;
    RecordingGraphicDevice device;
    vlx::VLResources resources;
    ScriptedReader scripted;
    vlx::VLResourceTextureProducer producer;
};

TEST_F(TextureResourceTest, OnePathGivesOneTextureCountedOncePerLoad)
{
    // The file is stored under a lowercase name but loaded in mixed case; the cache still finds
    // it, and the data checked below is the lowercase path.
    files.files["gfx\\ship.tga"] = MakeTga(PatternImage(4, 3, true), TgaOptions{32});
    IVLResourceTexture* first = Load("Gfx\\Ship.TGA");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Load("gfx\\ship.tga"), first);
    // Two loads count twice, yet the device made only one texture.
    EXPECT_EQ(CountOf(first), 2);
    EXPECT_EQ(device.created.size(), 1u);
    EXPECT_EQ(*static_cast<std::string*>(first->GetData()), "gfx\\ship.tga");
    EXPECT_TRUE(first->IsManaged());
    EXPECT_TRUE(first->HasAlpha());

    first->Release();
    // The first release leaves the resource in the cache; the second drops it from the cache and
    // frees its device texture.
    EXPECT_EQ(resources.FindResource("gfx\\ship.tga"), first);
    first->Release();
    EXPECT_EQ(resources.FindResource("gfx\\ship.tga"), nullptr);
    EXPECT_EQ(device.liveTextures, 0);
}

// A later user that needs more of the shared texture's pixels has the file
// read again for them; one that needs less takes the texture as it is. The
// device texture stays, with whatever a unit wrote into it.
TEST_F(TextureResourceTest, ASharedTextureKeepsTheLargestKindOfHitDataAskedFor)
{
    const TestImage image = PatternImage(4, 3, true);
    files.files["page.tga"] = MakeTga(image, TgaOptions{32});
    IVLResourceTexture* first = Load("page.tga", vlx::VL_HIT_DATA_BITS, 1);
    ASSERT_NE(first, nullptr);
    RecordingTexture* shown = RecordingGraphicDevice::Of(first);
    ASSERT_NE(shown, nullptr);
    // A marker put into pixel 0,0 shows whether later loads upload the pixels again; it survives
    // every load below.
    const u32 written = 0x12345678u;
    std::memcpy(shown->bytes.data(), &written, 4);
    // The first request for pixels asks for more than the bits already kept, so the file is read
    // again; the bits and pixels requests after it ask for no more than that and change nothing.
    const s32 modes[] = {vlx::VL_HIT_DATA_PIXELS, vlx::VL_HIT_DATA_BITS, vlx::VL_HIT_DATA_PIXELS};
    for (s32 mode : modes) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Load("page.tga", mode, 1), first);
        EXPECT_EQ(device.created.size(), 1u);
        EXPECT_EQ(RecordingGraphicDevice::Of(first), shown);
        EXPECT_EQ(shown->Pixel(0, 0), written);
        EXPECT_EQ(first->GetHitDataMode(), vlx::VL_HIT_DATA_PIXELS);
    }
    const u8* data = nullptr;
    s32 rowLength = 0;
    first->GetHitData(&data, &rowLength);
    ASSERT_NE(data, nullptr);
    u32 pixel = 0;
    // Row 1, column 2 of a 4-wide image at 4 bytes a pixel: (1 * 4 + 2) * 4 = 24.
    std::memcpy(&pixel, data + (1 * 4 + 2) * 4, 4);
    EXPECT_EQ(pixel, image.At(2, 1));
    // Pixel 2,1 still holds the image value because the marker overwrote only pixel 0,0.
    EXPECT_EQ(shown->Pixel(2, 1), image.At(2, 1));
    // One count for each of the four loads, all released below.
    EXPECT_EQ(CountOf(first), 4);
    for (int i = 0; i < 4; ++i) first->Release();
}

// A file gone (or no longer matching the texture) when a later user needs
// more of its pixels leaves the shared texture whole for every user; the
// later user takes it as it is, and the failure is logged.
TEST_F(TextureResourceTest, AFileThatNoLongerReadsLeavesTheSharedTextureWhole)
{
    const TestImage image = PatternImage(4, 3, true);
    const struct {
        const char* name;
        std::function<void(MemoryFileSystem&)> change;
    } cases[] = {
        {"deleted", [](MemoryFileSystem& fs) { fs.files.erase("page.tga"); }},
        {"damaged", [](MemoryFileSystem& fs) { fs.files["page.tga"] = "not an image"; }},
        {"resized", [](MemoryFileSystem& fs) { fs.files["page.tga"] = MakeTga(PatternImage(3, 4, true), TgaOptions{32}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files.files["page.tga"] = MakeTga(image, TgaOptions{32});
        IVLResourceTexture* first = Load("page.tga", vlx::VL_HIT_DATA_BITS, 128);
        ASSERT_NE(first, nullptr);
        c.change(files);
        log.lines.clear();
        int result = 1;
        // The failed reread still yields the shared texture with result 0.
        EXPECT_EQ(Load("page.tga", vlx::VL_HIT_DATA_PIXELS, 1, &result), first);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(log.Has("Unable to load page.tga : There was an error reading resource"));
        EXPECT_EQ(CountOf(first), 2);
        ExpectUpright(image, first);
        // The texture keeps the bits mode it was first made with, not the pixels mode that failed.
        EXPECT_EQ(first->GetHitDataMode(), vlx::VL_HIT_DATA_BITS);
        const u8* data = nullptr;
        s32 rowLength = 0;
        first->GetHitData(&data, &rowLength);
        ASSERT_NE(data, nullptr);
        // The row length is the width in pixels (4), even for packed bits.
        EXPECT_EQ(rowLength, 4);
        first->Release();
        first->Release();
    }
}

TEST_F(TextureResourceTest, ImagesReachTheDeviceUprightWhicheverWayTheirRowsAreStored)
{
    const TestImage image = PatternImage(5, 4, true);
    TgaOptions bottomUp{32};
    TgaOptions topDown{32};
    topDown.topDown = true;
    files.files["bottomup.tga"] = MakeTga(image, bottomUp);
    files.files["topdown.tga"] = MakeTga(image, topDown);
    for (const char* path : {"bottomup.tga", "topdown.tga"}) {
        SCOPED_TRACE(path);
        // Both TGA row orders must arrive upright on the device.
        IVLResourceTexture* texture = Load(path);
        ASSERT_NE(texture, nullptr);
        ExpectUpright(image, texture);
        texture->Release();
    }
    // A reader that hands rows bottom first says so with a negative height.
    for (bool readerBottomUp : {true, false}) {
        SCOPED_TRACE(readerBottomUp);
        scripted.SetPixels(image, readerBottomUp);
        IVLResource* out = nullptr;
        ASSERT_EQ(Produce("x.img", &out), 0);
        auto* texture = dynamic_cast<IVLResourceTexture*>(out);
        ExpectUpright(image, texture);
        // The texture's height is positive, 4, even though the reader reported u32(-4).
        EXPECT_EQ(texture->GetDesc()->height, 4);
        texture->Release();
    }
}

TEST_F(TextureResourceTest, HitDataKeepsWhatItsModeAsksFor)
{
    // Alphas 0, 127, 128, 255 and others across three bytes of bits.
    TestImage image{5, 4, std::vector<u32>(20)};
    const u8 alphas[20] = {0, 127, 128, 255, 1, 200, 127, 128, 129, 0, 255, 64, 128, 127, 90, 180, 3, 128, 127, 255};
    // Each pixel's low bytes differ (0x102030 plus its index), so a copied pixel can be told from
    // its neighbours.
    for (int i = 0; i < 20; ++i) image.pixels[i] = (u32(alphas[i]) << 24) | (0x00102030u + u32(i));

    // keptMode is the hit data the texture ends with and bytes the size the producer reports. Bits
    // pack 20 pixels at eight per byte into 3 bytes, alpha takes 20 and pixels 80; without alpha,
    // bits and alpha give no hit data.
    struct Case {
        s32 mode;
        bool alpha;
        s32 keptMode;
        u32 bytes;
    } cases[] = {
        {vlx::VL_HIT_DATA_NONE, true, vlx::VL_HIT_DATA_NONE, 0},
        {vlx::VL_HIT_DATA_BITS, true, vlx::VL_HIT_DATA_BITS, 3},    // 21 bits
        {vlx::VL_HIT_DATA_ALPHA, true, vlx::VL_HIT_DATA_ALPHA, 20},
        {vlx::VL_HIT_DATA_PIXELS, true, vlx::VL_HIT_DATA_PIXELS, 80},
        {vlx::VL_HIT_DATA_BITS, false, vlx::VL_HIT_DATA_NONE, 0},   // no alpha: only a copy is kept
        {vlx::VL_HIT_DATA_ALPHA, false, vlx::VL_HIT_DATA_NONE, 0},
        {vlx::VL_HIT_DATA_PIXELS, false, vlx::VL_HIT_DATA_PIXELS, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " alpha " << c.alpha);
        scripted.SetPixels(image, false);
        scripted.info.hasAlpha = c.alpha;
        producer.GetSettings().hitDataMode = c.mode;
        producer.GetSettings().alphaThreshold = 128;
        IVLResource* out = nullptr;
        u32 size = 0;
        ASSERT_EQ(Produce("hit.img", &out, &size), 0);
        auto* texture = dynamic_cast<IVLResourceTexture*>(out);
        EXPECT_EQ(texture->GetHitDataMode(), c.keptMode);
        EXPECT_EQ(size, c.bytes);
        const u8* data = nullptr;
        // Starts at -1 so that a pointer handed back with the row length unset would be caught.
        s32 rowLength = -1;
        texture->GetHitData(&data, &rowLength);
        // Hit data is present exactly when the case expects a nonzero size.
        EXPECT_EQ(data == nullptr, c.bytes == 0);
        if (data) {
            // The row length is the width, 5, in every mode, including packed bits.
            EXPECT_EQ(rowLength, 5);
        }
        for (int i = 0; data && i < 20; ++i) {
            if (c.keptMode == vlx::VL_HIT_DATA_BITS) {
                // Pixel i is bit i % 8 of byte i / 8, lowest bit first, and is set when its alpha
                // is at least 128. Pixel 10, alpha 255, sets bit 2 of byte 1; 128 sets its bit,
                // 127 does not.
                EXPECT_EQ((data[i / 8] >> (i % 8)) & 1, alphas[i] >= 128 ? 1 : 0) << "pixel " << i;
            }
            if (c.keptMode == vlx::VL_HIT_DATA_ALPHA) {
                EXPECT_EQ(data[i], alphas[i]) << "pixel " << i;
            }
            if (c.keptMode == vlx::VL_HIT_DATA_PIXELS) {
                u32 pixel;
                std::memcpy(&pixel, data + i * 4, 4);
                EXPECT_EQ(pixel, image.pixels[i]);
            }
        }
        texture->Release();
    }
}

TEST_F(TextureResourceTest, HitDataRowsFollowTheUprightImage)
{
    // Only the top-left pixel is opaque.
    TestImage image{2, 2, {0xFF000000u, 0x00000000u, 0x00000000u, 0x00000000u}};
    // Stored bottom-up, so the reader delivers the opaque pixel last; the hit data must still
    // start with it.
    scripted.SetPixels(image, true);
    producer.GetSettings().hitDataMode = vlx::VL_HIT_DATA_ALPHA;
    IVLResource* out = nullptr;
    ASSERT_EQ(Produce("flip.img", &out), 0);
    auto* texture = dynamic_cast<IVLResourceTexture*>(out);
    const u8* data = nullptr;
    s32 rowLength = 0;
    texture->GetHitData(&data, &rowLength);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<u8>(data, data + 4), (std::vector<u8>{255, 0, 0, 0}));
    texture->Release();
}

TEST_F(TextureResourceTest, ImagesThatCannotBecomeTexturesFail)
{
    const TestImage image = PatternImage(4, 4, true);
    // creations counts the CreateTexture calls the case expects before the failure; result is what
    // Produce must return.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int result;
        size_t creations;
    } cases[] = {
        {"empty width", [&] { scripted.info.width = 0; }, 1, 0},
        {"empty height", [&] { scripted.info.height = 0; }, 1, 0},
        {"too wide for the device", [&] { scripted.SetPixels(PatternImage(4096, 4, true), false); }, 1, 1},
        {"byte count of another size", [&] { scripted.info.byteSize -= 4; }, 1, 0},
        {"refused by the device", [&] { device.refuseTextures = true; }, 1, 1},
        {"reader cannot open", [&] { scripted.openResult = 0xC0000; }, 0xC0000, 0},
    };
    // Each case starts again from a readable 4 x 4 image, an open that succeeds, a device that
    // accepts textures and empty call records, so only its own change applies.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted.SetPixels(image, false);
        scripted.openResult = 0;
        device.refuseTextures = false;
        device.created.clear();
        device.calls.clear();
        c.arrange();
        IVLResource* out = nullptr;
        EXPECT_EQ(Produce("bad.img", &out), c.result);
        EXPECT_EQ(out, nullptr);
        // rfind at position 0 matches only call names that begin with "CreateTexture".
        EXPECT_EQ(std::count_if(device.calls.begin(), device.calls.end(),
                                [](const std::string& call) { return call.rfind("CreateTexture", 0) == 0; }),
                  long(c.creations));
        // Even when creation was attempted, no device texture is left alive.
        EXPECT_EQ(device.liveTextures, 0);
    }
    // The failure to open is logged with the path.
    EXPECT_TRUE(log.Has("Unable to open bad.img"));

    // A reader that is not an image reader.
    class PlainReader : public vlx::IVLResourceReader {
    public:
        // Refuses every interface, so the producer gets no image reader from it and fails with 1.
        int QueryInterface(const vlx::u64*, void** out) override
        {
            *out = nullptr;
            return 2;
        }
        int Open(const std::string&, vlx::VLReaderHandle*) override { return 0; }
        int Close(vlx::VLReaderHandle) override { return 0; }
        int Read(vlx::VLReaderHandle, void*, u32) override { return 0; }
        bool AcceptsExtension(const std::string&) override { return true; }
    } plain;
    IVLResource* out = nullptr;
    bool managed = false;
    u32 size = 0;
    EXPECT_EQ(producer.Produce("a.dat", &plain, &out, &managed, &size), 1);
    EXPECT_EQ(out, nullptr);
}

TEST_F(TextureResourceTest, CompressedImagesGoToTheDeviceAsTheyAre)
{
    // DXT1 8 x 8: two block rows of two 8-byte blocks; DXT5 5 x 4: one row of two 16-byte blocks.
    struct Case {
        // With 4 x 4 blocks, DXT1 at 8 x 8 gives 2 blocks of 8 bytes (16) per block row over 2
        // rows; DXT5 at 5 x 4 rounds up to 2 blocks of 16 bytes (32) over 1 row.
        u32 format;
        u32 width, height;
        u32 rowBytes, rows;
    } cases[] = {{vlx::VL_TEXTURE_DXT1, 8, 8, 16, 2}, {vlx::VL_TEXTURE_DXT5, 5, 4, 32, 1}};
    // No decompressor is registered in this test, so the blocks reach the device unchanged whether
    // or not the device reports DXT support.
    for (int caps : {0, int(vlx::VL_CAPS_DXT)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << c.format << " caps " << caps);
            device.caps = caps;
            scripted.info.format = c.format;
            scripted.info.width = c.width;
            scripted.info.height = c.height;
            scripted.info.byteSize = c.rowBytes * c.rows;
            scripted.info.hasAlpha = true;
            scripted.data.resize(scripted.info.byteSize);
            // Each byte takes a distinct value, so a misplaced or shifted byte shows up in the row
            // comparison.
            for (size_t i = 0; i < scripted.data.size(); ++i) scripted.data[i] = u8(i * 7 + 1);
            producer.GetSettings().hitDataMode = vlx::VL_HIT_DATA_PIXELS;
            IVLResource* out = nullptr;
            u32 size = 99;
            ASSERT_EQ(Produce("c.img", &out, &size), 0);
            auto* texture = dynamic_cast<IVLResourceTexture*>(out);
            RecordingTexture* stored = RecordingGraphicDevice::Of(texture);
            EXPECT_EQ(stored->desc.format, s32(c.format));
            // Rows are compared one at a time because the device pitch may be wider than a row of
            // blocks.
            for (u32 row = 0; row < c.rows; ++row)
                EXPECT_EQ(0, std::memcmp(stored->bytes.data() + row * stored->pitch,
                                         scripted.data.data() + row * c.rowBytes, c.rowBytes));
            // Pixels hit data is asked for, yet compressed blocks give none and a size of 0.
            EXPECT_EQ(texture->GetHitDataMode(), vlx::VL_HIT_DATA_NONE);
            EXPECT_EQ(size, 0u);
            // Clearing zeroes the blocks, not past them.
            EXPECT_EQ(texture->Clear(), 0);
            for (u32 row = 0; row < c.rows; ++row)
                for (u32 i = 0; i < c.rowBytes; ++i) ASSERT_EQ(stored->bytes[row * stored->pitch + i], 0);
            // The byte just past the first row's blocks must still read 0xCD, so Clear wrote only
            // rowBytes of each row, not its whole pitch.
            EXPECT_EQ(stored->bytes[c.rowBytes], 0xCD);
            texture->Release();
        }
    }
}

// Pixel i of a w x h image becomes (first byte << 24 | i); a failure when asked to.
class CountingDecompressor : public vlx::IVLDxtDecompressor {
public:
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLDxtDecompressor>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int Decompress(const void* source, u32* dest, const s32* size, s32 format) override
    {
        formats.push_back(format);
        if (fail) return 1;
        // Pixel i gets the first source byte as its alpha and i below it; with all bytes 0x90,
        // pixel 19 becomes 0x90000013.
        const u32 first = *static_cast<const u8*>(source);
        for (s32 i = 0; i < size[0] * size[1]; ++i) dest[i] = first << 24 | u32(i);
        return 0;
    }
    // Each call's format, so a test can tell whether, and for which format, decompression ran.
    std::vector<s32> formats;
    bool fail = false;
};

// A device that cannot sample DXT gets the decompressor's 32-bit pixels, which
// also give hit data; a device that can gets the blocks as they are.
TEST_F(TextureResourceTest, CompressedImagesAreDecompressedForDevicesWithoutDxt)
{
    CountingDecompressor decompressor;
    // Registered with the fake core, from which the producer uses it when the device lacks DXT
    // support.
    core.Add(&decompressor);
    scripted.info.format = vlx::VL_TEXTURE_DXT5;
    scripted.info.width = 5;
    scripted.info.height = 4;
    scripted.info.byteSize = 32;
    scripted.info.hasAlpha = true;
    scripted.data.assign(32, 0x90);
    producer.GetSettings().hitDataMode = vlx::VL_HIT_DATA_ALPHA;
    // The decompressed alpha, 0x90, is above this threshold.
    producer.GetSettings().alphaThreshold = 0x80;
    for (int caps : {0, int(vlx::VL_CAPS_DXT)}) {
        SCOPED_TRACE(caps);
        device.caps = caps;
        decompressor.formats.clear();
        IVLResource* out = nullptr;
        ASSERT_EQ(Produce("c.img", &out), 0);
        auto* texture = dynamic_cast<IVLResourceTexture*>(out);
        RecordingTexture* stored = RecordingGraphicDevice::Of(texture);
        if (caps == 0) {
            EXPECT_EQ(decompressor.formats, std::vector<s32>{vlx::VL_TEXTURE_DXT5});
            EXPECT_EQ(stored->desc.format, vlx::VL_TEXTURE_ARGB);
            // Pixel 4,3 of a 5-wide image is index 3 * 5 + 4 = 19.
            EXPECT_EQ(stored->Pixel(4, 3), 0x90000000u | 19);
            // Decompressed pixels can give alpha hit data, while the blocks kept for a DXT device
            // give none.
            EXPECT_EQ(texture->GetHitDataMode(), vlx::VL_HIT_DATA_ALPHA);
        } else {
            EXPECT_TRUE(decompressor.formats.empty());
            EXPECT_EQ(stored->desc.format, vlx::VL_TEXTURE_DXT5);
            EXPECT_EQ(texture->GetHitDataMode(), vlx::VL_HIT_DATA_NONE);
        }
        texture->Release();
    }
    // A decompressor that fails makes no texture.
    device.caps = 0;
    decompressor.fail = true;
    IVLResource* out = nullptr;
    // A failed decompression returns 1 with no texture, and the teardown check shows no device
    // texture was left behind.
    EXPECT_EQ(Produce("c.img", &out), 1);
    EXPECT_EQ(out, nullptr);
}

TEST_F(TextureResourceTest, ClearZeroesEveryRowOfTheImage)
{
    scripted.SetPixels(PatternImage(3, 2, true), false);
    IVLResource* out = nullptr;
    ASSERT_EQ(Produce("c.img", &out), 0);
    auto* texture = dynamic_cast<IVLResourceTexture*>(out);
    // Every pixel of the 3 x 2 image must read zero afterwards, not just the first row.
    ASSERT_EQ(texture->Clear(), 0);
    RecordingTexture* stored = RecordingGraphicDevice::Of(texture);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(stored->Pixel(x, y), 0u);
    texture->Release();
}

TEST_F(TextureResourceTest, AReloadAfterTheDeviceLostItsTexturesKeepsHowTheTextureWasMade)
{
    const TestImage image = PatternImage(4, 4, true);
    files.files["keep.tga"] = MakeTga(image, TgaOptions{32});
    // The first load is made with no mipmaps and bits hit data at threshold 128.
    producer.GetSettings().desc.mipmaps = 0;
    IVLResourceTexture* texture = Load("keep.tga", vlx::VL_HIT_DATA_BITS, 128);
    ASSERT_NE(texture, nullptr);

    // Unloading video resources frees the device texture and the hit data, yet the texture object
    // stays in use.
    resources.UnloadResourcesOfType(vlx::VL_RESOURCE_VIDEO);
    EXPECT_EQ(device.liveTextures, 0);
    EXPECT_EQ(texture->GetHitDataMode(), vlx::VL_HIT_DATA_NONE);

    // Another request's settings do not change the texture reloaded in place
    // at its next use.
    producer.GetSettings().hitDataMode = vlx::VL_HIT_DATA_NONE;
    producer.GetSettings().desc.mipmaps = 1;
    // Asking for the device texture is the next use, which reloads it and makes the device's
    // second texture.
    ASSERT_NE(RecordingGraphicDevice::Of(texture), nullptr);
    EXPECT_EQ(device.created.size(), 2u);
    // The reload uses the zero mipmaps of the first load, not the 1 set since.
    EXPECT_EQ(device.created.back()->desc.mipmaps, 0);
    // The bits hit data of the first load comes back too, although the producer now asks for none.
    EXPECT_EQ(texture->GetHitDataMode(), vlx::VL_HIT_DATA_BITS);
    ExpectUpright(image, texture);
    EXPECT_FALSE(texture->TakeRestoredFlag());
    // One release for the one load.
    texture->Release();
}

} // namespace
