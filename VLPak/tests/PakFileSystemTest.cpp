#include <gtest/gtest.h>
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "PakFixture.h"
#include "core/VLQuitRequest.h"
#include "resources/VLResources.h"
#include "scripting/VLLua.h"
#include "vlx/IVLResourceProducer.h"
#include "vlx/VLPakScrambleKey.h"

using namespace vlx;
namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string path;
    std::string data;
    u32 padding = 0;
};

struct Lookup {
    std::string asked;
    std::optional<std::string> expected; // nothing: neither a pack nor the disk holds it
};

struct Layout {
    const char* name;
    bool scrambled;
    std::vector<Entry> entries;
    std::vector<Lookup> lookups;
};

// Bytes that show a shifted or mis-keyed read: no two neighbours alike, every value used.
std::string Binary(std::size_t size, unsigned seed)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    return out;
}

vlxtools::PakWriter Pack(const std::vector<Entry>& entries, bool scrambled = false)
{
    vlxtools::PakWriter writer;
    if (scrambled) writer.SetScrambled(kPakScrambleKey);
    for (const Entry& e : entries) writer.Add(e.path, e.data, e.padding);
    return writer;
}

std::vector<std::string> Names(IVLFile* file, const std::string& pattern, std::vector<u32>* attributes = nullptr)
{
    std::vector<std::string> names;
    VLFindEntry found;
    VLSearchHandle search = file->FindFirst(pattern, &found);
    for (int ok = search ? 0 : 1; ok == 0; ok = file->FindNext(search, &found)) {
        names.push_back(found.name);
        if (attributes) attributes->push_back(found.attributes);
    }
    if (search) file->FindClose(search);
    return names;
}

class PakFileSystemTest : public vlxtest::PakFixture {};

TEST_F(PakFileSystemTest, PackLayoutsReadBackThroughTheFileChain)
{
    const std::string longName = std::string(120, 'n') + "\\" + std::string(200, 'M') + ".bin";
    const Layout layouts[] = {
        {"an empty entry", false, {{"empty.txt", ""}}, {{"empty.txt", ""}, {"EMPTY.TXT", ""}}},
        {"nested folders",
         false,
         {{"a\\b\\c\\deep.txt", "deep"}, {"a\\top.txt", "top"}},
         {{"a\\b\\c\\deep.txt", "deep"}, {"A\\B\\C\\Deep.Txt", "deep"}, {"a\\top.txt", "top"},
          {"a\\b", std::nullopt}, {"a\\b\\c\\deep", std::nullopt}, {"b\\c\\deep.txt", std::nullopt}}},
        {"long names", false, {{longName, Binary(3000, 1)}}, {{longName, Binary(3000, 1)}}},
        {"case-blind lookups",
         false,
         {{"textures\\wall.tga", "lower"}, {"TEXTURES\\WALL2.TGA", "upper"}, {"tex\\a", "1"}, {"TEX\\b", "2"}},
         {{"Textures\\Wall.TGA", "lower"}, {"textures\\wall2.tga", "upper"},
          // The first branch that matches ("tex\") has no b: the lookup tries the next.
          {"Tex\\B", "2"}, {"tex\\a", "1"}}},
        {"scrambled entries",
         true,
         {{"s\\big.bin", Binary(1000, 2)}, {"s\\seven.bin", Binary(7, 3)}, {"s\\one.bin", "x"}},
         {{"s\\big.bin", Binary(1000, 2)}, {"s\\seven.bin", Binary(7, 3)}, {"s\\one.bin", "x"}}},
        {"plain entries in padded records",
         false,
         {{"p\\one.bin", Binary(100, 4), 13}, {"p\\two.bin", Binary(9, 5), 1}},
         {{"p\\one.bin", Binary(100, 4)}, {"p\\two.bin", Binary(9, 5)}}},
        {"a file in a pack and on disk",
         false,
         {{"data\\both.txt", "from the pack"}},
         {{"data\\both.txt", "from the pack"}, {"disk-only.txt", "from the disk"},
          {"<root>DATA\\Both.txt", "from the pack"}, {"<root>disk-only.txt", "from the disk"}}},
        {"the same path twice", false, {{"dup.txt", "first"}, {"dup.txt", "second"}}, {{"dup.txt", "first"}}},
    };
    dir_.Write("data/both.txt", "from the disk");
    dir_.Write("disk-only.txt", "from the disk");
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        fs::remove_all(fs::path(dir_.Path()) / "paks");
        WritePack("paks/layout.vlk", Pack(layout.entries, layout.scrambled));
        LoadProject();
        for (const Lookup& lookup : layout.lookups) {
            std::string asked = lookup.asked;
            if (asked.rfind("<root>", 0) == 0) asked = EngineDir() + asked.substr(6);
            EXPECT_EQ(ReadAll(asked), lookup.expected) << asked;
            // The key follows the position within the entry, not within one read.
            EXPECT_EQ(ReadAll(asked, 3), lookup.expected) << asked << " in pieces of 3";
        }
    }
}

TEST_F(PakFileSystemTest, PackHandlesSeekReadAndEndAsTheTableSays)
{
    const std::string hundred = Binary(100, 6);
    WritePack("paks/p.vlk", Pack({{"hundred.bin", hundred}}));
    dir_.Write("disk.bin", hundred);
    LoadProject();

    VLFileHandle h = nullptr;
    ASSERT_EQ(file->Open("hundred.bin", VL_FILE_READ, &h), 0);
    u32 position = 0;
    EXPECT_EQ(file->Seek(h, 10, 2), 0);
    file->Tell(h, &position);
    EXPECT_EQ(position, 90u); // entry size minus the offset
    file->Seek(h, -5, 1);
    file->Tell(h, &position);
    EXPECT_EQ(position, 85u);
    file->Seek(h, 80, 0);
    std::string buffer(50, '\0');
    u32 got = 0;
    EXPECT_EQ(file->Read(h, &buffer[0], 50, &got), 0);
    EXPECT_EQ(got, 20u);
    EXPECT_EQ(buffer.substr(0, 20), hundred.substr(80));
    EXPECT_TRUE(file->IsEndOfFile(h));
    EXPECT_EQ(file->Read(h, &buffer[0], 50, &got), 0);
    EXPECT_EQ(got, 0u);
    // Sought past the end, the entry still ends: a reader looping until the
    // end of file stops there.
    file->Seek(h, 150, 0);
    EXPECT_TRUE(file->IsEndOfFile(h));
    u32 written = 7;
    EXPECT_EQ(file->Write(h, "x", 1, &written), 1);
    EXPECT_EQ(written, 0u);
    u32 size = 0;
    EXPECT_EQ(file->GetSize(h, &size), 0);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(file->Close(h), 0);

    ASSERT_EQ(file->Open("disk.bin", VL_FILE_READ, &h), 0);
    file->Seek(h, 10, 2);
    file->Tell(h, &position);
    EXPECT_EQ(position, 110u); // the disk's own rule
    EXPECT_EQ(file->Close(h), 0);

    EXPECT_EQ(file->Close(nullptr), 1);
    EXPECT_TRUE(file->IsEndOfFile(nullptr));
    EXPECT_EQ(file->GetFileSize("HUNDRED.BIN", &size), 0);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(file->GetFileSize("missing.bin", &size), 1);
    EXPECT_TRUE(file->Exists("hundred.bin"));
    EXPECT_FALSE(file->Exists("missing.bin"));
    u32 attributes = 0;
    EXPECT_NE(file->GetFileAttributes("hundred.bin", &attributes), 0); // the disk does not see pack entries
    EXPECT_EQ(file->Open("missing.bin", VL_FILE_READ, &h), static_cast<int>(VL_E_OPENREAD));
    EXPECT_EQ(h, nullptr);
}

// A null pointer where a result goes or an argument is read is refused, on a
// pack handle as on a disk one.
TEST_F(PakFileSystemTest, NullPointersAreRefused)
{
    WritePack("paks/p.vlk", Pack({{"hundred.bin", Binary(100, 6)}}));
    dir_.Write("disk.bin", "disk");
    LoadProject();
    EXPECT_EQ(file->Open("hundred.bin", VL_FILE_READ, nullptr), VL_BADARGUMENT);
    VLFileHandle entry = nullptr;
    ASSERT_EQ(file->Open("hundred.bin", VL_FILE_READ, &entry), 0);
    u32 value = 0;
    EXPECT_EQ(file->Read(entry, nullptr, 10, &value), VL_BADARGUMENT);
    EXPECT_EQ(file->Read(nullptr, &value, 1, &value), VL_BADARGUMENT);
    EXPECT_EQ(file->Write(nullptr, &value, 1, &value), VL_BADARGUMENT);
    EXPECT_EQ(file->Tell(entry, nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file->Tell(nullptr, &value), VL_BADARGUMENT);
    EXPECT_EQ(file->Seek(nullptr, 0, 0), VL_BADARGUMENT);
    EXPECT_EQ(file->GetSize(entry, nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file->GetSize(nullptr, &value), VL_BADARGUMENT);
    EXPECT_EQ(file->GetFileSize("hundred.bin", nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file->Close(entry), 0);
    EXPECT_EQ(file->FindFirst("*", nullptr), nullptr);
    VLFindEntry found;
    VLSearchHandle search = file->FindFirst("*", &found);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(file->FindNext(search, nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file->FindClose(search), 0);
    EXPECT_EQ(file->FindClose(nullptr), VL_BADARGUMENT);
    EXPECT_EQ(pak->GetEntryOffset("hundred.bin", nullptr), VL_BADARGUMENT);
    EXPECT_EQ(pak->GetPackPath("hundred.bin", nullptr), VL_BADARGUMENT);
    EXPECT_EQ(pak->GetEntryInfo("hundred.bin", nullptr), VL_BADARGUMENT);
    EXPECT_EQ(pak->SetScrambleKey(nullptr), VL_BADARGUMENT);
    void* face = nullptr;
    const u64 id = IVLFile::IID;
    EXPECT_EQ(pak->QueryInterface(nullptr, &face), VL_BADARGUMENT);
    EXPECT_EQ(pak->QueryInterface(&id, nullptr), VL_BADARGUMENT);
}

TEST_F(PakFileSystemTest, WritesGoToTheDiskAndLeaveThePackAsItWas)
{
    WritePack("paks/p.vlk", Pack({{"save\\slot.txt", "packed"}}));
    dir_.Write("save/.keep", "");
    LoadProject();
    VLFileHandle h = nullptr;
    ASSERT_EQ(file->Open("save\\slot.txt", VL_FILE_WRITE, &h), 0);
    u32 written = 0;
    EXPECT_EQ(file->Write(h, "written", 7, &written), 0);
    EXPECT_EQ(written, 7u);
    file->Close(h);
    EXPECT_EQ(dir_.Read("save/slot.txt"), "written");
    EXPECT_EQ(ReadAll("save\\slot.txt"), "packed");
    EXPECT_EQ(file->DeleteFile("save\\slot.txt"), 0);
    EXPECT_FALSE(fs::exists(fs::path(dir_.Path()) / "save/slot.txt"));
}

TEST_F(PakFileSystemTest, SearchesListPackEntriesOfOneFolderBeforeTheDisk)
{
    WritePack("paks/a.vlk", Pack({{"data\\x.lua", "xx"}, {"data\\sub\\deep.lua", "d"}, {"data\\Y.TXT", "y"}}));
    WritePack("paks/b.vlk", Pack({{"data\\z.lua", "zzz"}, {"other\\w", "w"}}));
    // Listed first, refused, and taking nothing from the others.
    dir_.Write("paks/0-broken.vlk", "PAK!" + std::string(40, '\0'));
    dir_.Write("data/disk.lua", "disk");
    LoadProject();

    // Pack a's entries in the order they were met, pack b's, then the disk's listing.
    std::vector<u32> attributes;
    const std::vector<std::string> data = Names(file, "data\\*.*", &attributes);
    ASSERT_GE(data.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(data.begin(), data.begin() + 4),
              (std::vector<std::string>{"x.lua", "sub", "Y.TXT", "z.lua"}));
    EXPECT_EQ(std::vector<u32>(attributes.begin(), attributes.begin() + 4), (std::vector<u32>{1, 3, 1, 1}));
    EXPECT_NE(std::find(data.begin() + 4, data.end(), "disk.lua"), data.end());
    EXPECT_EQ(Names(file, EngineDir() + "DATA\\*.lua"), (std::vector<std::string>{"x.lua", "z.lua", "disk.lua"}));
    EXPECT_EQ(Names(file, "data\\sub\\*."), (std::vector<std::string>{"deep.lua"}));
    // A '?' takes a separator too, so a listing may reach a folder deeper than its separators say.
    EXPECT_EQ(Names(file, "data?sub?*"), (std::vector<std::string>{"deep.lua"}));
    EXPECT_EQ(Names(file, "*\\*\\*"), (std::vector<std::string>{"deep.lua"}));
    const std::string refusal = "Unable to mount " + EngineDir() + "paks\\0-broken.vlk: not a pack file";
    EXPECT_EQ(std::count(s_lines.begin(), s_lines.end(), refusal), 1);

    // A folder once per pack that holds it, then the disk's own listing.
    const std::vector<std::string> top = Names(file, "*");
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + 3), (std::vector<std::string>{"data", "data", "other"}));
    EXPECT_NE(std::find(top.begin() + 3, top.end(), "modules"), top.end());

    VLFindEntry found;
    found.size = 0;
    VLSearchHandle search = file->FindFirst("data\\z.lua", &found);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(found.size, 3u);
    EXPECT_EQ(file->FindNext(search, &found), 1); // the disk has no such file
    EXPECT_EQ(file->FindClose(search), 0);
    EXPECT_EQ(file->FindFirst("nothing\\*", &found), nullptr);
    EXPECT_EQ(file->FindNext(nullptr, &found), 4);
}

TEST_F(PakFileSystemTest, ItemPacksMountOnRequestWithExactLookups)
{
    WritePack("items/item.zbp", Pack({{"info.xml", "<item/>"}, {"pictures\\a.tga", "a"}, {"Pictures\\B.tga", "b"}}));
    WritePack("items/bad.zbp", Pack({{"x", "x"}}));
    {
        std::string bytes = dir_.Read("items/bad.zbp");
        bytes[3] = '!';
        dir_.Write("items/bad.zbp", bytes);
    }
    dir_.Write("disk-only.txt", "disk");
    LoadProject();

    const int handle = pak->Mount("items\\item.zbp");
    ASSERT_GT(handle, 0);
    // Lookups are made in lower case; an item pack compares them exactly.
    EXPECT_TRUE(pak->Exists("Info.XML"));
    EXPECT_TRUE(pak->Exists("PICTURES\\A.TGA"));
    EXPECT_FALSE(pak->Exists("pictures\\b.tga"));
    EXPECT_FALSE(pak->Exists("disk-only.txt"));
    EXPECT_TRUE(file->Exists("disk-only.txt"));
    // A folder is no entry: it has no offset and no pack of its own.
    EXPECT_FALSE(pak->Exists("pictures"));
    u32 offset = 0;
    EXPECT_EQ(pak->GetEntryOffset("pictures", &offset), 4);
    EXPECT_EQ(offset, 0xFFFFFFFFu);
    std::string folderPack;
    EXPECT_EQ(pak->GetPackPath("pictures", &folderPack), 4);

    ASSERT_EQ(pak->GetEntryOffset("info.xml", &offset), 0);
    EXPECT_EQ(dir_.Read("items/item.zbp").substr(offset, 7), "<item/>");
    EXPECT_EQ(pak->GetEntryOffset("nothing.xml", &offset), 4);
    EXPECT_EQ(offset, 0xFFFFFFFFu);
    std::string packPath;
    EXPECT_EQ(pak->GetPackPath("info.xml", &packPath), 0);
    EXPECT_EQ(packPath, "items\\item.zbp");
    EXPECT_EQ(pak->GetPackPath("nothing.xml", &packPath), 4);
    VLPakEntryInfo info;
    ASSERT_EQ(pak->GetEntryInfo("info.xml", &info), 0);
    EXPECT_EQ(info.packPath, "items\\item.zbp");
    EXPECT_EQ(dir_.Read("items/item.zbp").substr(info.offset, info.size), "<item/>");
    EXPECT_EQ(info.size, 7u);
    EXPECT_FALSE(info.scrambled);
    EXPECT_EQ(pak->GetEntryInfo("nothing.xml", &info), 4);

    EXPECT_EQ(pak->Mount("items\\bad.zbp"), 0);
    EXPECT_EQ(pak->Mount("items\\missing.zbp"), 0);

    EXPECT_EQ(pak->Unmount(handle), 0);
    EXPECT_FALSE(pak->Exists("info.xml"));
    EXPECT_EQ(pak->Unmount(handle), 4);
    EXPECT_EQ(pak->Unmount(0), 4);
    EXPECT_EQ(pak->Unmount(99), 4);
}

TEST_F(PakFileSystemTest, FirstMountedPackServesAPathTwoPacksHold)
{
    WritePack("first.vlk", Pack({{"same.txt", "first"}}));
    WritePack("second.vlk", Pack({{"same.txt", "second"}, {"only2.txt", "2"}}));
    LoadProject();
    const int first = pak->Mount("first.vlk");
    const int second = pak->Mount("second.vlk");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ReadAll("same.txt"), "first");
    std::string packPath;
    pak->GetPackPath("same.txt", &packPath);
    EXPECT_EQ(packPath, "first.vlk");
    EXPECT_EQ(pak->Unmount(first), 0);
    EXPECT_EQ(ReadAll("same.txt"), "second");
    // The freed place is taken again, behind the pack still mounted.
    const int again = pak->Mount("first.vlk");
    EXPECT_EQ(again, first);
    EXPECT_EQ(ReadAll("same.txt"), "second");
}

TEST_F(PakFileSystemTest, FilesAndSearchesStayUsableWhenTheirPackGoes)
{
    const std::string movie = Binary(5000, 7);
    WritePack("item.zbp", Pack({{"movie.bin", movie}, {"a.txt", "a"}}, true));
    WritePack("paks/p.vlk", Pack({{"level.bin", movie}}));
    LoadProject();
    const int handle = pak->Mount("item.zbp");
    ASSERT_GT(handle, 0);
    VLPakEntryInfo info;
    ASSERT_EQ(pak->GetEntryInfo("movie.bin", &info), 0);
    EXPECT_TRUE(info.scrambled);
    EXPECT_EQ(info.size, movie.size());

    VLFileHandle movieFile = nullptr;
    VLFileHandle levelFile = nullptr;
    ASSERT_EQ(file->Open("movie.bin", VL_FILE_READ, &movieFile), 0);
    ASSERT_EQ(file->Open("level.bin", VL_FILE_READ, &levelFile), 0);
    std::string first(1000, '\0');
    u32 got = 0;
    file->Read(movieFile, &first[0], 1000, &got);
    file->Read(levelFile, &first[0], 1000, &got);
    VLFindEntry found;
    VLSearchHandle search = file->FindFirst("*.txt", &found);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(found.name, "a.txt");

    // The project's packs are not IVLPakFile's to unmount.
    EXPECT_EQ(pak->Unmount(handle - 1), 4);
    EXPECT_TRUE(file->Exists("level.bin"));

    // The item pack goes, then the project's packs with the next load.
    EXPECT_EQ(pak->Unmount(handle), 0);
    EXPECT_FALSE(file->Exists("a.txt"));
    fs::remove_all(fs::path(dir_.Path()) / "paks");
    LoadProject();
    EXPECT_FALSE(file->Exists("level.bin"));

    std::string rest(4000, '\0');
    EXPECT_EQ(file->Read(movieFile, &rest[0], 4000, &got), 0);
    EXPECT_EQ(got, 4000u);
    EXPECT_EQ(rest, movie.substr(1000));
    EXPECT_EQ(file->Read(levelFile, &rest[0], 4000, &got), 0);
    EXPECT_EQ(rest, movie.substr(1000));
    EXPECT_EQ(file->Close(movieFile), 0);
    EXPECT_EQ(file->Close(levelFile), 0);

    // The search left the pack and goes on with the disk.
    while (file->FindNext(search, &found) == 0) EXPECT_NE(found.name, "a.txt");
    EXPECT_EQ(file->FindClose(search), 0);
}

std::size_t OpenDescriptors()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

TEST_F(PakFileSystemTest, MountedPacksHoldNoFileOpenAndEachRefusalIsNamed)
{
    constexpr int kPacks = 40;
    for (int i = 0; i < kPacks; ++i)
        WritePack("paks/p" + std::to_string(i) + ".vlk", Pack({{"e" + std::to_string(i) + ".txt", std::to_string(i)}}));
    fs::create_directories(fs::path(dir_.Path()) / "paks/folder.vlk");
    dir_.Write("paks/short.vlk", Pack({{"s.txt", "s"}}).Build().substr(0, 30));
    StartCore();
    const std::size_t before = OpenDescriptors();
    LoadProject();
    EXPECT_LE(OpenDescriptors(), before + 1);
    // An open entry holds the one pack file it reads, until it is closed.
    VLFileHandle h = nullptr;
    ASSERT_EQ(file->Open("e7.txt", VL_FILE_READ, &h), 0);
    const std::size_t open = OpenDescriptors();
    std::string text(2, '\0');
    u32 got = 0;
    EXPECT_EQ(file->Read(h, &text[0], 2, &got), 0);
    EXPECT_EQ(text.substr(0, got), "7");
    EXPECT_EQ(file->Close(h), 0);
    EXPECT_EQ(OpenDescriptors(), open - 1);
    EXPECT_EQ(ReadAll("e39.txt"), "39");
    // With every descriptor taken, an entry does not open, and the log says why.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 3;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const int refused = file->Open("e7.txt", VL_FILE_READ, &h);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(refused, static_cast<int>(VL_E_OPENREAD));
    const std::string line = "Unable to open e7.txt in " + EngineDir() + "paks\\p7.vlk: the pack file does not open";
    EXPECT_EQ(std::count(s_lines.begin(), s_lines.end(), line), 1) << line;

    for (const std::string& line :
         {"Unable to mount " + EngineDir() + "paks\\folder.vlk: the file does not open",
          "Unable to mount " + EngineDir() + "paks\\short.vlk: directory runs past the end of the file"})
        EXPECT_EQ(std::count(s_lines.begin(), s_lines.end(), line), 1) << line;
    // Item packs are tried around every load of their pictures: no line for them.
    const std::size_t lines = s_lines.size();
    EXPECT_EQ(pak->Mount("paks\\short.vlk"), 0);
    EXPECT_EQ(s_lines.size(), lines);
}

// The directory read at mounting holds only for the file mounted: a pack
// replaced while mounted, renamed over (as vlpak writes its output) or written
// over in place, opens none of its entries until the packs are mounted again,
// each refusal named, rather than reading the new file at the old offsets, and
// hands no entry's place to a reader that reads the pack file itself. An
// entry opened before the rename goes on reading the file it opened.
TEST_F(PakFileSystemTest, APackReplacedWhileMountedIsNotReadAtTheOldOffsets)
{
    const fs::path pack = fs::path(dir_.Path()) / "paks/game.vlk";
    // As large as the first, its entries the other way round.
    const std::string replacement = Pack({{"b.txt", "SECOND"}, {"a.txt", "FIRST"}}).Build();
    for (const bool byRename : {true, false}) {
        SCOPED_TRACE(byRename ? "renamed over" : "written over in place");
        WritePack("paks/game.vlk", Pack({{"a.txt", "first"}, {"b.txt", "second"}}));
        LoadProject();
        VLFileHandle before = nullptr;
        ASSERT_EQ(file->Open("b.txt", VL_FILE_READ, &before), 0);
        if (byRename) {
            dir_.Write("paks/game.new", replacement);
            fs::rename(fs::path(dir_.Path()) / "paks/game.new", pack);
        } else {
            const fs::file_time_type written = fs::last_write_time(pack);
            dir_.Write("paks/game.vlk", replacement);
            // A copy made a moment later; within one clock tick the times could be equal.
            fs::last_write_time(pack, written + std::chrono::seconds(2));
        }
        s_lines.clear();
        VLFileHandle h = nullptr;
        EXPECT_EQ(file->Open("a.txt", VL_FILE_READ, &h), static_cast<int>(VL_E_OPENREAD));
        EXPECT_EQ(h, nullptr);
        const std::string line =
            "Unable to open a.txt in " + EngineDir() + "paks\\game.vlk: the pack file changed since it was mounted";
        EXPECT_EQ(s_lines, std::vector<std::string>{line});
        // Nor is the entry's place handed to a reader that reads the pack file itself (a movie).
        VLPakEntryInfo info;
        u32 offset = 0;
        EXPECT_EQ(pak->GetEntryInfo("a.txt", &info), static_cast<int>(VL_E_OPENREAD));
        EXPECT_EQ(pak->GetEntryOffset("a.txt", &offset), static_cast<int>(VL_E_OPENREAD));
        EXPECT_EQ(offset, 0xFFFFFFFFu);
        EXPECT_EQ(s_lines.size(), 3u);
        if (byRename) {
            std::string text(6, '\0');
            u32 got = 0;
            EXPECT_EQ(file->Read(before, &text[0], 6, &got), 0);
            EXPECT_EQ(text.substr(0, got), "second");
        }
        EXPECT_EQ(file->Close(before), 0);
        LoadProject();
        EXPECT_EQ(ReadAll("a.txt"), "FIRST");
    }
}

// Mounting thousands of packs takes a while: a program asked to quit stops
// after the pack it is mounting.
TEST_F(PakFileSystemTest, AProgramAskedToQuitStopsMountingPacks)
{
    constexpr int kPacks = 5;
    for (int i = 0; i < kPacks; ++i)
        WritePack("paks/p" + std::to_string(i) + ".vlk", Pack({{"e" + std::to_string(i) + ".txt", std::to_string(i)}}));
    StartCore();
    VLQuitRequest::Raise();
    LoadProject();
    VLQuitRequest::Clear();
    int mounted = 0;
    for (int i = 0; i < kPacks; ++i) mounted += ReadAll("e" + std::to_string(i) + ".txt").has_value();
    EXPECT_EQ(mounted, 1);
    LoadProject();
    mounted = 0;
    for (int i = 0; i < kPacks; ++i) mounted += ReadAll("e" + std::to_string(i) + ".txt").has_value();
    EXPECT_EQ(mounted, kPacks);
}

TEST_F(PakFileSystemTest, ThreadsReadingOnePackGetTheirOwnBytes)
{
    // Streams read on worker threads while the main thread loads from the same
    // pack; every entry is read through the pack's one file handle below.
    std::vector<Entry> entries;
    for (int i = 0; i < 4; ++i) entries.push_back({"stream" + std::to_string(i) + ".bin", Binary(64 * 1024, 10 + i)});
    WritePack("paks/streams.vlk", Pack(entries, true));
    LoadProject();
    std::vector<std::thread> threads;
    std::vector<int> wrong(entries.size(), 0);
    for (std::size_t t = 0; t < entries.size(); ++t) {
        threads.emplace_back([&, t] {
            VLFileHandle h = nullptr;
            if (file->Open(entries[t].path, VL_FILE_READ, &h) != 0) {
                wrong[t] = -1;
                return;
            }
            std::string piece(509, '\0');
            for (int round = 0; round < 40; ++round) {
                file->Seek(h, 0, 0);
                for (std::size_t at = 0; at < entries[t].data.size(); at += piece.size()) {
                    u32 got = 0;
                    file->Read(h, &piece[0], static_cast<u32>(piece.size()), &got);
                    if (entries[t].data.compare(at, got, piece, 0, got) != 0) ++wrong[t];
                }
            }
            file->Close(h);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(entries.size(), 0));
}

TEST_F(PakFileSystemTest, FoldersPackedByTheCommandAreFoundByTheirProjectPaths)
{
    dir_.Write("content/Script/startup.lua", "-- packed");
    dir_.Write("content/images/Sub Folder/b.tga", std::string("\0\1\2", 3));
    const std::string command = std::string(VELMORA_BIN_DIR) + "/vlpak '" + dir_.Path() + "/paks/content.vlk' '" +
                                dir_.Path() + "/content' --scramble";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::remove_all(fs::path(dir_.Path()) / "content");
    LoadProject();
    EXPECT_EQ(ReadAll("script\\startup.lua"), "-- packed");
    EXPECT_EQ(ReadAll(EngineDir() + "Images\\sub folder\\B.TGA"), std::string("\0\1\2", 3));
}

std::vector<std::string> g_reports;
void CollectReport(const char* text) { g_reports.push_back(text ? text : ""); }

bool Reported(const std::string& text)
{
    return std::any_of(g_reports.begin(), g_reports.end(),
                       [&](const std::string& r) { return r.find(text) != std::string::npos; });
}

TEST_F(PakFileSystemTest, StartupScriptFromAPackLoadsPacksInCache)
{
    const std::string script = "require('VLPak') require('VLLog')\n"
                               "VLPak.LoadInCache('data.vlk')\n"
                               "VLPak.LoadInCache('DATA.VLK')\n"
                               "VLPak.LoadInCache('missing.vlk')\n"
                               "VLPak.LoadInCache({})\n"
                               "VLPak.LoadInCache('data.vlk', 2)\n"
                               "VLLog.Log('startup ran from the pack')\n";
    WritePack("paks/data.vlk", Pack({{"script\\startup.lua", script}, {"big.bin", Binary(3 << 20, 8)}}, true));
    StartCore();
    g_reports.clear();
    VLLua::Instance()->SetScriptHook(CollectReport);
    LoadProject();
    EXPECT_TRUE(LogHas("startup ran from the pack"));
    EXPECT_TRUE(Reported("Pack missing.vlk not found"));
    EXPECT_TRUE(Reported("Bad or missing argument (Arg #1)"));
    EXPECT_TRUE(Reported("Invalid number of arguments"));
    EXPECT_FALSE(Reported("Pack data.vlk"));
    EXPECT_FALSE(Reported("Pack DATA.VLK"));
    EXPECT_EQ(g_reports.size(), 3u);
}

// A producer that makes nothing: asking for a resource only brings the file
// index up to date.
class NoProducer : public IVLResourceProducer {
public:
    bool NeedsReload(IVLResource*) override { return false; }
    int Produce(const std::string&, IVLResourceReader*, IVLResource**, bool*, u32*) override { return 1; }
};

// A disk link from one resources folder to another, which a pack also serves:
// the scan meets the folder first through the link, and still enters it by
// its own path, where the pack's files lie. Folders that the pack and the
// disk both hold are listed twice but entered once.
TEST_F(PakFileSystemTest, PackFilesOfAFolderADiskLinkLeadsToAreIndexedOnce)
{
    WritePack("paks/a.vlk", Pack({{"resources\\a\\k.tga", "k"}, {"resources\\b\\y.tga", "y"}}));
    dir_.Write("resources/b/disk.tga", "d");
    fs::create_directories(fs::path(dir_.Path()) / "resources/a");
    fs::create_directory_symlink("../b", fs::path(dir_.Path()) / "resources/a/l");
    LoadProject();
    NoProducer producer;
    IVLResource* out = nullptr;
    VLResources::Instance()->GetResource("none.tga", &producer, nullptr, &out);
    std::vector<std::string> paths;
    for (const VLResourceFileRecord& record : VLResources::Instance()->FileIndex())
        paths.push_back(record.path.substr(VLResources::ToLower(EngineDir()).size()));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"resources\\a\\k.tga", "resources\\a\\l\\disk.tga",
                                               "resources\\b\\disk.tga", "resources\\b\\y.tga"}));
}

} // namespace
