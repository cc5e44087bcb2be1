#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include "SpritePakFixture.h"

namespace spritepaktest {

using namespace vlx;
using vlxtools::SprPakWriter;
using vlxtest::RecordingTexture;
using Listing = std::vector<std::pair<std::string, u32>>;

namespace {

// Two 8 x 8 pages of DXT5 blocks, the last one 4 x 4, with three sprites.
SprPakWriter TwoPages()
{
    SprPakWriter w;
    w.pixelFormat = 3;
    w.pageWidth = w.pageHeight = 8;
    w.lastPageWidth = w.lastPageHeight = 4;
    w.pages = {SprPakWriter::SolidPage(8, 8, 3, 0xF800, 0x80), SprPakWriter::SolidPage(4, 4, 3, 0x001F, 0x10)};
    w.sprites = {{"ui\\buttons\\ok.tga", 2, 1, 6, 5, 0}, {"Logo.TGA", 0, 0, 8, 8, 0}, {"ui\\x.tga", 0, 0, 4, 4, 1}};
    return w;
}

} // namespace

TEST(SprPakWriterTest, WritesTheLayoutByteForByte)
{
    SprPakWriter w;
    w.pixelFormat = 1;
    w.pageWidth = w.pageHeight = w.lastPageWidth = w.lastPageHeight = 4;
    w.pages = {SprPakWriter::SolidPage(4, 4, 1, 0x1234, 0xFF)};
    w.sprites = {{"a\\b", 1, 2, 3, 4, 0}};
    const std::vector<u8> expected = {
        'S', 'P', 'R', 'P', 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, // magic, not read, pages, entries
        4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0,         // page and last page sizes
        1, 0, 0, 0, 0, 0, 0, 0,                                 // pixel format, not read
        4, 0, 0, 0, 'a', '\\', 'b', 0,                          // name length with its zero, name
        1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // rectangle, page, not read
        76, 0, 0, 0,                                            // page table
        0x34, 0x12, 0x34, 0x12, 0, 0, 0, 0,                     // one DXT1 block
    };
    EXPECT_EQ(w.Build(), expected);
}

TEST_F(SpritePakFixture, ListingsShowPackedNamesBeforeTheDisk)
{
    AddPack("a.sprvlk", TwoPages());
    files.files["C:\\Game\\readme.txt"] = "disk";
    Start();
    EXPECT_EQ(List("C:\\Game\\*"), (Listing{{"Logo.TGA", 1}, {"ui", 3}, {"readme.txt", 0}}));
    EXPECT_EQ(List("C:\\GAME\\UI\\*.*"), (Listing{{"buttons", 3}, {"x.tga", 1}}));
    EXPECT_EQ(List("ui\\buttons\\*.tga"), (Listing{{"ok.tga", 1}}));
    EXPECT_EQ(List("C:\\Game\\nothing\\*"), Listing{});

    for (const char* name : {"C:\\Game\\UI\\Buttons\\OK.TGA", "ui\\buttons", "logo.tga", "C:\\Game\\readme.txt"})
        EXPECT_TRUE(face->Exists(name)) << name;
    EXPECT_FALSE(face->Exists("ui\\buttons\\no.tga"));
    EXPECT_TRUE(pak->AcceptsPath("C:\\Game\\ui"));
    EXPECT_FALSE(pak->AcceptsPath("readme.txt"));

    // Everything but listings and Exists goes below: a packed name does not
    // open as a file, a disk file opens and reads, writes reach the disk.
    VLFileHandle handle = nullptr;
    EXPECT_EQ(face->Open("C:\\Game\\logo.tga", VL_FILE_READ, &handle), int(VL_E_OPENREAD));
    ASSERT_EQ(face->Open("C:\\Game\\readme.txt", VL_FILE_READ, &handle), 0);
    char text[4] = {};
    u32 got = 0;
    EXPECT_EQ(face->Read(handle, text, 4, &got), 0);
    EXPECT_EQ(std::string(text, got), "disk");
    EXPECT_EQ(face->Close(handle), 0);
    ASSERT_EQ(face->Open("C:\\Game\\saved.txt", VL_FILE_WRITE, &handle), 0);
    EXPECT_EQ(face->Write(handle, "ok", 2, &got), 0);
    face->Close(handle);
    EXPECT_EQ(files.Text("C:\\Game\\saved.txt"), "ok");
}

TEST_F(SpritePakFixture, PagesLoadWithTheFirstSpriteAndGoWithTheLast)
{
    AddPack("a.sprvlk", TwoPages());
    Start();
    const std::string packPath = "C:\\Game\\SprPaks\\a.sprvlk";
    const int listingOpens = OpensOf(packPath);

    VLReaderHandle ok = nullptr;
    VLReaderHandle x = nullptr;
    ASSERT_EQ(pak->Open("C:\\Game\\UI\\Buttons\\OK.TGA", &ok), 0);
    ASSERT_EQ(pak->Open("ui\\x.tga", &x), 0);
    EXPECT_EQ(OpensOf(packPath), listingOpens + 1);
    ASSERT_EQ(device.created.size(), 2u);
    EXPECT_EQ(device.liveTextures, 2);
    for (RecordingTexture* page : device.created) EXPECT_EQ(page->desc.format, VL_TEXTURE_DXT5);
    EXPECT_EQ(device.created[1]->size[0], 4);

    // Each page holds its own blocks, row of blocks by row at the texture's pitch.
    const std::vector<u8> first = SprPakWriter::SolidPage(8, 8, 3, 0xF800, 0x80);
    const RecordingTexture* page0 = device.created[0];
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 32, page0->bytes.begin()));
    EXPECT_TRUE(std::equal(first.begin() + 32, first.end(), page0->bytes.begin() + page0->pitch));

    IVLTexture* texture = nullptr;
    VLRect rect;
    bool alpha = false;
    ASSERT_EQ(pak->GetSpriteInfo(ok, &texture, &rect, &alpha), 0);
    EXPECT_EQ(texture, device.created[0]);
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.top, 1);
    EXPECT_EQ(rect.right, 6);
    EXPECT_EQ(rect.bottom, 5);
    EXPECT_TRUE(alpha);
    pak->GetSpriteInfo(x, &texture, &rect, &alpha);
    EXPECT_EQ(texture, device.created[1]);

    EXPECT_EQ(pak->Close(ok), 0);
    EXPECT_EQ(device.liveTextures, 2);
    EXPECT_EQ(pak->Close(x), 0);
    EXPECT_EQ(device.liveTextures, 0);

    VLReaderHandle none = reinterpret_cast<VLReaderHandle>(1);
    EXPECT_EQ(pak->Open("ui\\missing.tga", &none), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(pak->Open("ui", &none), 1); // a folder is no sprite
    EXPECT_EQ(pak->Read(nullptr, nullptr, 0), 1);
    EXPECT_FALSE(pak->AcceptsExtension("tga"));
}

TEST_F(SpritePakFixture, PixelFormatsGiveTextureFormatsAndAlpha)
{
    struct Case {
        u32 pixelFormat;
        s32 format;
        bool alpha;
    };
    const Case cases[] = {{0, VL_TEXTURE_DXT1, false}, {1, VL_TEXTURE_DXT1, true}, {2, VL_TEXTURE_DXT3, true},
                          {3, VL_TEXTURE_DXT5, true}};
    for (const Case& c : cases) {
        SprPakWriter w;
        w.pixelFormat = c.pixelFormat;
        w.pages = {SprPakWriter::SolidPage(8, 8, c.pixelFormat, 0xFFFF, 0xFF)};
        w.sprites = {{"s" + std::to_string(c.pixelFormat), 0, 0, 8, 8, 0}};
        AddPack("p" + std::to_string(c.pixelFormat) + ".sprvlk", w);
    }
    Start();
    for (const Case& c : cases) {
        VLReaderHandle h = nullptr;
        ASSERT_EQ(pak->Open("s" + std::to_string(c.pixelFormat), &h), 0);
        IVLTexture* texture = nullptr;
        bool alpha = !c.alpha;
        pak->GetSpriteInfo(h, &texture, nullptr, &alpha);
        EXPECT_EQ(static_cast<RecordingTexture*>(texture)->desc.format, c.format) << c.pixelFormat;
        EXPECT_EQ(alpha, c.alpha) << c.pixelFormat;
        pak->Close(h);
    }
}

TEST_F(SpritePakFixture, MasksOfEachKindComeFromThePagesAlpha)
{
    SprPakWriter w;
    w.pixelFormat = 3;
    w.pageWidth = w.pageHeight = w.lastPageWidth = w.lastPageHeight = 256;
    w.pages = {SprPakWriter::SolidPage(256, 256, 3, 0xF800, 0x80)};
    w.sprites = {{"a.tga", 10, 3, 20, 13, 0}, {"b.tga", 248, 255, 256, 256, 0}};
    AddPack("m.sprvlk", w);
    Start();

    pak->SetTarget(1, 0x80);
    VLReaderHandle a = nullptr;
    ASSERT_EQ(pak->Open("a.tga", &a), 0);
    const u8* address = nullptr;
    s32 pitch = 0;
    ASSERT_EQ(pak->GetPixels(a, &address, &pitch), 0);
    EXPECT_EQ(pitch, 256);
    // (3 x 256 + 10) / 8 = 97 bytes into a mask of one bit a pixel, all set.
    const u8* mask = address - 97;
    EXPECT_EQ(mask[0], 0xFF);
    EXPECT_EQ(mask[8191], 0xFF); // 256 x 256 bits

    // A larger kind reloads the pages; the file is read again.
    const int opens = OpensOf("C:\\Game\\SprPaks\\m.sprvlk");
    pak->SetTarget(3, 0);
    VLReaderHandle b = nullptr;
    ASSERT_EQ(pak->Open("b.tga", &b), 0);
    EXPECT_EQ(OpensOf("C:\\Game\\SprPaks\\m.sprvlk"), opens + 1);
    ASSERT_EQ(pak->GetPixels(b, &address, &pitch), 0);
    u32 pixel = 0;
    std::memcpy(&pixel, address, 4);
    EXPECT_EQ(pixel, 0x80F80000u);
    // A smaller kind keeps what is loaded.
    pak->SetTarget(2, 0);
    VLReaderHandle again = nullptr;
    ASSERT_EQ(pak->Open("a.tga", &again), 0);
    EXPECT_EQ(OpensOf("C:\\Game\\SprPaks\\m.sprvlk"), opens + 1);
    pak->Close(again);

    // The threshold decides the bits.
    pak->Close(a);
    pak->Close(b);
    pak->SetTarget(1, 0x81);
    ASSERT_EQ(pak->Open("a.tga", &a), 0);
    pak->GetPixels(a, &address, &pitch);
    EXPECT_EQ(address[0], 0x00);
    pak->Close(a);
    pak->SetTarget(2, 0);
    ASSERT_EQ(pak->Open("a.tga", &a), 0);
    pak->GetPixels(a, &address, &pitch);
    EXPECT_EQ(address[0], 0x80);
    pak->Close(a);
}

TEST_F(SpritePakFixture, WithoutADecompressorNoMaskIsBuilt)
{
    AddPack("a.sprvlk", TwoPages());
    Start(false);
    pak->SetTarget(2, 1);
    VLReaderHandle h = nullptr;
    ASSERT_EQ(pak->Open("logo.tga", &h), 0);
    const u8* address = reinterpret_cast<const u8*>(1);
    s32 pitch = 0;
    EXPECT_EQ(pak->GetPixels(h, &address, &pitch), 0);
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(pitch, 8);
    pak->Close(h);
}

TEST_F(SpritePakFixture, DamagedPacksAddWhatCanBeTrusted)
{
    struct Case {
        const char* what;
        std::function<void(SprPakWriter&)> damage;
        std::function<void(std::string&)> cut;
        std::vector<std::string> names; // of the three sprites, those found
    };
    const std::vector<std::string> all = {"logo.tga", "ui\\buttons\\ok.tga", "ui\\x.tga"};
    const std::vector<Case> cases = {
        {"intact", nullptr, nullptr, all},
        {"bad magic", [](SprPakWriter& w) { w.magic = "SPRQ"; }, nullptr, {}},
        {"pixel format 4", [](SprPakWriter& w) { w.pixelFormat = 4; }, nullptr, {}},
        {"page side 4096", [](SprPakWriter& w) { w.pageWidth = 4096; }, nullptr, {}},
        {"rectangle off its page", [](SprPakWriter& w) { w.sprites[0].right = 9; }, nullptr,
         {"logo.tga", "ui\\x.tga"}},
        {"page beyond the pack", [](SprPakWriter& w) { w.sprites[1].page = 2; }, nullptr,
         {"ui\\buttons\\ok.tga", "ui\\x.tga"}},
        {"name length past the file", nullptr,
         [](std::string& b) { b[40 + 4 + 18 + 24 + 3] = '\x7F'; }, {"ui\\buttons\\ok.tga"}},
        {"cut in the directory", nullptr, [](std::string& b) { b.resize(60); }, {}},
    };
    for (const Case& c : cases) {
        SprPakWriter w = TwoPages();
        if (c.damage) c.damage(w);
        std::string bytes = w.BuildString();
        if (c.cut) c.cut(bytes);
        files.files["C:\\Game\\SprPaks\\a.sprvlk"] = bytes;
        if (!module) Start();
        module->ListPacks();
        for (const std::string& name : all) {
            const bool want = std::find(c.names.begin(), c.names.end(), name) != c.names.end();
            EXPECT_EQ(pak->AcceptsPath(name), want) << c.what << ": " << name;
        }
    }
}

TEST_F(SpritePakFixture, PageSpansLargerOrShorterThanTheirBlocksStayInside)
{
    SprPakWriter w = TwoPages();
    // The first page's span holds 40 bytes more than its blocks.
    w.pages[0].resize(w.pages[0].size() + 40, 0xEE);
    AddPack("a.sprvlk", w);
    SprPakWriter shortPack = TwoPages();
    for (SprPakWriter::Sprite& sprite : shortPack.sprites) sprite.name = "cut\\" + sprite.name;
    std::string cut = shortPack.BuildString();
    cut.resize(cut.size() - 20); // the last page is gone, the first one loses 4 bytes
    files.files["C:\\Game\\SprPaks\\b.sprvlk"] = cut;
    Start();
    pak->SetTarget(1, 1);
    VLReaderHandle a = nullptr;
    VLReaderHandle b = nullptr;
    ASSERT_EQ(pak->Open("logo.tga", &a), 0);
    ASSERT_EQ(pak->Open("cut\\ui\\x.tga", &b), 0);
    ASSERT_EQ(device.created.size(), 4u);
    const RecordingTexture* page0 = device.created[0];
    EXPECT_EQ(page0->bytes[32], 0xCD); // the padding after each row of blocks is untouched
    EXPECT_EQ(page0->bytes[page0->pitch + 32], 0xCD);
    const std::vector<u8> first = SprPakWriter::SolidPage(8, 8, 3, 0xF800, 0x80);
    const RecordingTexture* cutPage0 = device.created[2];
    EXPECT_EQ(cutPage0->bytes[cutPage0->pitch + 27], first[59]);
    EXPECT_EQ(cutPage0->bytes[cutPage0->pitch + 28], 0xCD);
    EXPECT_EQ(device.created[3]->bytes[0], 0xCD);
    pak->Close(a);
    pak->Close(b);
}

} // namespace spritepaktest
