#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include "SpritePakFixture.h"
#include "resources/VLResources.h"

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

// The resource manager forgets its readers at every project load, before the
// modules' own stage: a reloaded project still finds its packed sprites.
TEST_F(SpritePakFixture, EveryProjectLoadGivesThePathReaderAgain)
{
    AddPack("a.sprvlk", TwoPages());
    VLResources resources;
    core.Add(&resources);
    resources.Init(0);
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        resources.Init(2);
        if (load == 0)
            Start();
        else
            ASSERT_EQ(module->Init(2), 0);
        EXPECT_EQ(resources.FindReader("ui\\buttons\\ok.tga"), static_cast<IVLResourceReader*>(pak));
    }
    core.Remove(&resources);
}

// Page textures are made on the device there is when a pack's pages load: a
// device module that failed its device after this module started is closed,
// and none is used.
TEST_F(SpritePakFixture, PagesAreMadeOnTheDeviceThereIsWhenTheyLoad)
{
    AddPack("a.sprvlk", TwoPages());
    Start();
    core.Remove(&device);
    VLReaderHandle handle = reinterpret_cast<VLReaderHandle>(1);
    EXPECT_EQ(pak->Open("ui\\x.tga", &handle), 1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(device.created.empty());
}

// A null pointer where a result goes or an argument is read is refused.
TEST_F(SpritePakFixture, NullPointersAreRefused)
{
    AddPack("a.sprvlk", TwoPages());
    Start();
    EXPECT_EQ(DllCreateModule(nullptr), nullptr);
    void* answer = nullptr;
    const u64 id = IVLSpritePak::IID;
    EXPECT_EQ(module->QueryInterface(nullptr, &answer), VL_BADARGUMENT);
    EXPECT_EQ(module->QueryInterface(&id, nullptr), VL_BADARGUMENT);
    EXPECT_EQ(pak->Open("logo.tga", nullptr), VL_BADARGUMENT);
    EXPECT_EQ(pak->Close(nullptr), VL_BADARGUMENT);
    EXPECT_EQ(pak->GetSpriteInfo(nullptr, nullptr, nullptr, nullptr), VL_BADARGUMENT);
    VLReaderHandle logo = nullptr;
    ASSERT_EQ(pak->Open("logo.tga", &logo), 0);
    s32 pitch = 0;
    EXPECT_EQ(pak->GetPixels(logo, nullptr, &pitch), VL_BADARGUMENT);
    EXPECT_EQ(pak->GetPixels(nullptr, nullptr, &pitch), VL_BADARGUMENT);
    EXPECT_EQ(pak->Close(logo), 0);
    EXPECT_EQ(face->FindFirst("*", nullptr), nullptr);
    VLFindEntry found;
    VLSearchHandle search = face->FindFirst("*", &found);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(face->FindNext(search, nullptr), VL_NOTFOUND);
    EXPECT_EQ(face->FindNext(nullptr, &found), VL_NOTFOUND);
    EXPECT_EQ(face->FindClose(search), 0);
    EXPECT_EQ(face->FindClose(nullptr), VL_BADARGUMENT);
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
        {"page side above the device's", [](SprPakWriter& w) { w.pageWidth = 4096; }, nullptr, {}},
        // 250 pages of 2048 x 2048 DXT5 blocks (4 MB each) claimed by a file of a few hundred bytes.
        {"pages claiming more than the file",
         [](SprPakWriter& w) {
             w.pageWidth = w.pageHeight = w.lastPageWidth = w.lastPageHeight = 2048;
             w.pages.resize(250, std::vector<u8>(16, 0));
         },
         nullptr, {}},
        {"rectangle off its page", [](SprPakWriter& w) { w.sprites[0].right = 9; }, nullptr,
         {"logo.tga", "ui\\x.tga"}},
        {"rectangle below its page", [](SprPakWriter& w) { w.sprites[2].bottom = 5; }, nullptr,
         {"logo.tga", "ui\\buttons\\ok.tga"}},
        {"left past its right", [](SprPakWriter& w) { w.sprites[0].left = 7; }, nullptr, {"logo.tga", "ui\\x.tga"}},
        {"top past its bottom", [](SprPakWriter& w) { w.sprites[0].top = 6; }, nullptr, {"logo.tga", "ui\\x.tga"}},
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


// A sprite being drawn holds its page while another sprite of the pack asks
// for a larger mask kind: the pack loads new pages beside the held ones.
TEST_F(SpritePakFixture, HeldPagesOutliveALargerMaskKind)
{
    SprPakWriter w;
    w.pixelFormat = 3;
    w.pageWidth = w.pageHeight = w.lastPageWidth = w.lastPageHeight = 16;
    w.pages = {SprPakWriter::SolidPage(16, 16, 3, 0xF800, 0x80)};
    w.sprites = {{"a.tga", 0, 0, 8, 8, 0}, {"b.tga", 8, 8, 16, 16, 0}, {"c.tga", 0, 8, 8, 16, 0}};
    AddPack("m.sprvlk", w);
    Start();

    VLReaderHandle a = nullptr;
    ASSERT_EQ(pak->Open("a.tga", &a), 0);
    IVLTexture* pageOfA = nullptr;
    pak->GetSpriteInfo(a, &pageOfA, nullptr, nullptr);
    pak->SetTarget(1, 0x80);
    VLReaderHandle b = nullptr;
    ASSERT_EQ(pak->Open("b.tga", &b), 0);
    const u8* bitsOfB = nullptr;
    s32 pitch = 0;
    pak->GetPixels(b, &bitsOfB, &pitch);
    ASSERT_NE(bitsOfB, nullptr);
    pak->SetTarget(3, 0);
    VLReaderHandle c = nullptr;
    ASSERT_EQ(pak->Open("c.tga", &c), 0);
    EXPECT_EQ(device.created.size(), 3u);
    EXPECT_EQ(device.liveTextures, 3);

    // Each handle keeps the page and mask it was opened on, still usable.
    IVLTexture* page = nullptr;
    pak->GetSpriteInfo(a, &page, nullptr, nullptr);
    EXPECT_EQ(page, pageOfA);
    void* bits = nullptr;
    int lockPitch = 0;
    ASSERT_EQ(pageOfA->Lock(nullptr, &bits, &lockPitch), 0);
    EXPECT_EQ(static_cast<const u8*>(bits)[0], 0x80);
    pageOfA->Unlock();
    const u8* again = nullptr;
    pak->GetPixels(b, &again, &pitch);
    EXPECT_EQ(again, bitsOfB);
    EXPECT_EQ(bitsOfB[0], 0xFF);
    pak->GetSpriteInfo(c, &page, nullptr, nullptr);
    EXPECT_EQ(page, device.created[2]);

    // Pages go with the last handle holding them; the pack's own with its last user.
    pak->Close(b);
    EXPECT_EQ(device.liveTextures, 2);
    pak->Close(a);
    EXPECT_EQ(device.liveTextures, 1);
    pak->Close(c);
    EXPECT_EQ(device.liveTextures, 0);
}

// Pages that cannot be loaded leave the pack failed: its sprites do not open
// and the file is not read again on every try.
TEST_F(SpritePakFixture, APackWhosePagesFailStaysFailed)
{
    struct Case {
        const char* what;
        std::function<void(std::string&)> cut;
        int side;
        int reads; // of the file, by the first try
    };
    const std::vector<Case> cases = {
        {"cut inside its page table", [](std::string& b) { b.resize(b.size() - 80 - 6); }, 2048, 1},
        {"page textures refused", nullptr, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = TwoPages().BuildString();
        if (c.cut) c.cut(bytes);
        files.files["C:\\Game\\SprPaks\\a.sprvlk"] = bytes;
        if (!module) Start();
        module->ListPacks();
        device.maxTextureSide = c.side;
        ASSERT_TRUE(pak->AcceptsPath("logo.tga"));
        pak->SetTarget(1, 0x80);
        const int opens = OpensOf("C:\\Game\\SprPaks\\a.sprvlk");
        for (int attempt = 0; attempt < 3; ++attempt) {
            VLReaderHandle h = reinterpret_cast<VLReaderHandle>(1);
            EXPECT_EQ(pak->Open(attempt == 1 ? "ui\\x.tga" : "logo.tga", &h), 1);
            EXPECT_EQ(h, nullptr);
        }
        EXPECT_EQ(OpensOf("C:\\Game\\SprPaks\\a.sprvlk"), opens + c.reads);
        EXPECT_EQ(device.liveTextures, 0);
        // A new listing gives the pack another chance.
        device.maxTextureSide = 2048;
        module->ListPacks();
        if (!c.cut) {
            VLReaderHandle h = nullptr;
            ASSERT_EQ(pak->Open("logo.tga", &h), 0);
            pak->Close(h);
        }
    }
}

// Pages as large as the device makes are taken, larger ones are not.
TEST_F(SpritePakFixture, PageSidesFollowTheDevicesLargestTexture)
{
    SprPakWriter w;
    w.pixelFormat = 0;
    w.pageWidth = w.lastPageWidth = 4096;
    w.pageHeight = w.lastPageHeight = 4;
    w.pages = {SprPakWriter::SolidPage(4096, 4, 0, 0x07E0, 0xFF)};
    w.sprites = {{"wide.tga", 4000, 0, 4096, 4, 0}};
    AddPack("w.sprvlk", w);
    device.maxTextureSide = 4096;
    Start();
    VLReaderHandle h = nullptr;
    ASSERT_EQ(pak->Open("wide.tga", &h), 0);
    IVLTexture* page = nullptr;
    pak->GetSpriteInfo(h, &page, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetSize()[0], 4096);
    pak->Close(h);

    device.maxTextureSide = 2048;
    module->ListPacks();
    EXPECT_FALSE(pak->AcceptsPath("wide.tga"));
}

// Names are compared without letter case from the first pack on: a name that
// differs from an earlier one only in case adds nothing.
TEST_F(SpritePakFixture, NamesDifferingOnlyInCaseAreOneSprite)
{
    SprPakWriter first = TwoPages();
    SprPakWriter second = TwoPages();
    second.sprites = {{"LOGO.tga", 1, 1, 2, 2, 0}, {"UI\\Other.tga", 0, 0, 4, 4, 1}};
    AddPack("a.sprvlk", first);
    AddPack("b.sprvlk", second);
    Start();
    EXPECT_EQ(List("*.tga"), (Listing{{"Logo.TGA", 1}}));
    EXPECT_EQ(List("ui\\*"), (Listing{{"buttons", 3}, {"Other.tga", 1}, {"x.tga", 1}}));
    VLReaderHandle h = nullptr;
    ASSERT_EQ(pak->Open("LOGO.TGA", &h), 0);
    VLRect rect;
    pak->GetSpriteInfo(h, nullptr, &rect, nullptr);
    EXPECT_EQ(rect.right, 8); // the first pack's sprite
    pak->Close(h);
}

} // namespace spritepaktest
