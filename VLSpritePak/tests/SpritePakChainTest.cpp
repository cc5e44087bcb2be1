// The built sprite-pack module in front of the built pack module and the
// host's disk, loaded by a real core: packed sprite names are listed first and
// known to Exists; files, from packs or the disk, open and read through it.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include "PakWriter.h"
#include "SprPakWriter.h"
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "support/CoreFixture.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLSpritePak.h"

namespace spritepaktest {

using namespace vlx;

// Copies the built pack module and the built sprite-pack module into the test directory's modules
// folder before each test, so the core each test starts has both beside the host's disk.
class SpritePakChainTest : public vlxtest::CoreFixture {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        CoreFixture::SetUp();
        fs::create_directories(fs::path(dir_.Path()) / "modules");
        // copy_file with default options throws when the target already exists, so each test needs
        // a modules folder without these files.
        for (const char* module : {"VLPak.so", "VLSpritePak.so"})
            fs::copy_file(fs::path(VELMORA_BIN_DIR) / "modules" / module, fs::path(dir_.Path()) / "modules" / module);
    }
};

TEST_F(SpritePakChainTest, SpritesAreListedFirstAndFilesReadFromBelow)
{
    vlxtools::SprPakWriter sprites;
    // One 8 x 8 page holding one sprite, a 4 x 4 rectangle at the page's corner.
    sprites.pages = {vlxtools::SprPakWriter::SolidPage(8, 8, 1, 0xFFFF, 0xFF)};
    sprites.sprites = {{"gfx\\a.tga", 0, 0, 4, 4, 0}};
    dir_.Write("SprPaks/s.sprvlk", sprites.BuildString());
    vlxtools::PakWriter pack;
    pack.Add("gfx\\in-pack.txt", "from the pack");
    dir_.Write("paks/p.vlk", pack.Build());
    dir_.Write("gfx/on-disk.txt", "from the disk");

    StartCore();
    // No project file is written, so the load must fail to open it; the checks that follow use the
    // modules the core holds.
    ASSERT_EQ(core_->LoadProject("no-project.vlx", 0), static_cast<int>(VL_E_OPENREAD));
    IVLFile* file = HostQuery<IVLFile>();
    ASSERT_NE(file, nullptr);
    ASSERT_NE(HostQuery<IVLSpritePak>(), nullptr);

    std::vector<std::string> names;
    VLFindEntry entry;
    // Packed names come before everything below, so the sprite is the first entry; the order of
    // the pack and disk entries is not fixed, hence the searches with find.
    VLSearchHandle search = file->FindFirst("gfx\\*", &entry);
    ASSERT_NE(search, nullptr);
    do
        names.push_back(entry.name);
    while (file->FindNext(search, &entry) == 0);
    file->FindClose(search);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "a.tga");
    EXPECT_NE(std::find(names.begin(), names.end(), "in-pack.txt"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "on-disk.txt"), names.end());

    EXPECT_TRUE(file->Exists("gfx\\a.tga"));
    EXPECT_TRUE(file->Exists("gfx\\in-pack.txt"));
    const std::pair<const char*, const char*> files[] = {{"gfx\\in-pack.txt", "from the pack"},
                                                         {"gfx\\on-disk.txt", "from the disk"}};
    for (const auto& f : files) {
        VLFileHandle handle = nullptr;
        ASSERT_EQ(file->Open(f.first, VL_FILE_READ, &handle), 0) << f.first;
        // The buffer starts zeroed, and the text is built from the count read, so no terminator is
        // needed.
        char text[32] = {};
        u32 got = 0;
        file->Read(handle, text, sizeof text, &got);
        file->Close(handle);
        EXPECT_EQ(std::string(text, got), f.second);
    }
    VLFileHandle none = nullptr;
    // Exists knows the sprite, but opening goes below, where no file has that name.
    EXPECT_NE(file->Open("gfx\\a.tga", VL_FILE_READ, &none), 0); // a packed sprite is no file
}

} // namespace spritepaktest
