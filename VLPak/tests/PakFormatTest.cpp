/*
 * Checks that the pack reader refuses each kind of damaged pack with its own reason, caps path
 * length, reads odd but valid directories as written, and keeps reading from a pack that is cut
 * short while open. Each damage case patches one field of the same two-entry pack. Refusal asks
 * the reader directly, and the same bytes are then mounted in a running core. LoadProject must run
 * before file or pak is used.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "PakFixture.h"
#include "VLPakReader.h"

using namespace vlx;

namespace {

// Overwrites four bytes at `at`, lowest byte first; the string never grows, so at + 4 must not
// pass its end.
void PutU32(std::string* bytes, std::size_t at, u32 value)
{
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Two entries: "a.txt" (record at 16, 32 bytes long) and "dir\b.txt" (at 48, 36 bytes).
std::string GoodPack()
{
    vlxtools::PakWriter writer;
    writer.Add("a.txt", "alpha");
    writer.Add("dir\\b.txt", "bravo!");
    // The directory is 68 bytes (32 + 36), so data starts at 84: "alpha" at 84 and "bravo!" at 89,
    // in a 95-byte pack.
    return writer.Build();
}

// The reader's verdict on a whole pack file: empty when it is accepted.
std::string Refusal(const std::string& pack)
{
    const u8* bytes = reinterpret_cast<const u8*>(pack.data());
    VLPakHeader header;
    std::vector<VLPakEntry> entries;
    std::string error;
    // The header is checked first, so its fault is reported even if the directory is also bad; the
    // directory is read from just past the 16-byte header.
    if (!VLPakReader::ReadHeader(bytes, pack.size(), pack.size(), &header, &error)) return error;
    if (!VLPakReader::ReadDirectory(header, bytes + VLPakHeader::kSize, header.directorySize, pack.size(), &entries,
                                    &error))
        return error;
    return "";
}

class PakFormatTest : public vlxtest::PakFixture {};

TEST_F(PakFormatTest, CorruptPacksAreRefusedEachWithItsReason)
{
    // Worked case: "data past the file" makes record 1 seven bytes long, so data starting at 89
    // would end at 96, one byte past the 95-byte pack.
    const struct {
        const char* name;
        std::function<void(std::string*)> damage;
        const char* reason;
    } cases[] = {
        {"shorter than a header", [](std::string* p) { p->resize(15); }, "header is cut short"},
        {"\"PAK\" and a zero", [](std::string* p) { (*p)[3] = '\0'; }, "not a pack file"},
        {"lower-case magic", [](std::string* p) { (*p)[0] = 'p'; }, "not a pack file"},
        {"no entries", [](std::string* p) { PutU32(p, 4, 0); }, "pack holds no entries"},
        {"directory past the file", [](std::string* p) { PutU32(p, 8, 0x7FFFFFF0); },
         "directory runs past the end of the file"},
        {"more entries than room", [](std::string* p) { PutU32(p, 4, 3); }, "more entries than the directory can hold"},
        {"record length 0", [](std::string* p) { PutU32(p, 16 + 12, 0); }, "record 0 is shorter than a record"},
        {"record past the directory", [](std::string* p) { PutU32(p, 48 + 12, 40); }, "record 1 runs past the directory"},
        {"fields past the directory",
         [](std::string* p) {
             PutU32(p, 16 + 12, 60); // record 1 starts 12 bytes before the block ends
         },
         "record 1 runs past the directory"},
        {"path without its zero",
         [](std::string* p) {
             // Overwrites the zero after "a.txt" (byte 45) and the padding up to byte 47, the last
             // byte of record 0.
             for (std::size_t i = 16 + 24 + 5; i < 48; ++i) (*p)[i] = 'x';
         },
         "record 0 has a path without its terminating zero"},
        {"data past the file", [](std::string* p) { PutU32(p, 48 + 4, 7); }, "record 1 has its data past the end of the file"},
        {"offset past the file", [](std::string* p) { PutU32(p, 16, 0xFFFFFFFF); },
         "record 0 has its data past the end of the file"},
    };
    // The intact pack must pass, so each refusal below comes from its single patch.
    ASSERT_EQ(Refusal(GoodPack()), "");
    LoadProject();
    for (const auto& c : cases) {
        std::string pack = GoodPack();
        c.damage(&pack);
        EXPECT_EQ(Refusal(pack), c.reason) << c.name;
        dir_.Write("corrupt.vlk", pack);
        // A refused pack mounts with 0 and must not expose a.txt.
        EXPECT_EQ(pak->Mount("corrupt.vlk"), 0) << c.name;
        EXPECT_FALSE(pak->Exists("a.txt")) << c.name;
    }
}

TEST_F(PakFormatTest, PathsLongerThanThePlatformOpensAreRefused)
{
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {std::string(VLPakReader::kMaxPathLength, 'a'), ""},
        {std::string(VLPakReader::kMaxPathLength + 1, 'a'), "record 1 has a path longer than 4095 bytes"},
        // Every level a folder: a pack would otherwise spend a trie node and a payload on each.
        {std::string(200000, '\\'), "record 1 has a path longer than 4095 bytes"},
    };
    ASSERT_EQ(VLPakReader::kMaxPathLength, 4095u);
    for (const auto& c : cases) {
        vlxtools::PakWriter writer;
        writer.Add("a.txt", "alpha");
        // The long path is the second entry, hence "record 1" in the expected messages.
        writer.Add(c.path, "long");
        EXPECT_EQ(Refusal(writer.Build()), c.reason) << c.path.size();
    }
}

TEST_F(PakFormatTest, DirectoryEdgeCasesReadAsTheFormatSays)
{
    std::string pack = GoodPack();
    // Data at offset 0: the header's own bytes, no questions asked.
    PutU32(&pack, 48, 0);
    // Sixteen bytes from offset 0 is exactly the header, which the read below compares against.
    PutU32(&pack, 48 + 4, 16);
    dir_.Write("edge.vlk", pack);
    // Only bit 0 of the flags is read.
    std::string flagged = GoodPack();
    // Bit 0 is the scramble flag the writer sets, so with it clear and every other bit set the
    // data still reads plain.
    PutU32(&flagged, 12, 0xFFFFFFFE);
    dir_.Write("flagged.vlk", flagged);
    LoadProject();
    ASSERT_GT(pak->Mount("edge.vlk"), 0);
    EXPECT_EQ(ReadAll("dir\\b.txt"), pack.substr(0, 16));
    EXPECT_EQ(ReadAll("a.txt"), "alpha");
    ASSERT_GT(pak->Mount("flagged.vlk"), 0);
    EXPECT_EQ(ReadAll("a.txt"), "alpha");
}

TEST_F(PakFormatTest, APackCutShortWhileMountedReadsWhatIsLeft)
{
    const std::string tail(100000, 't');
    vlxtools::PakWriter writer;
    writer.Add("tail.bin", tail);
    dir_.Write("cut.vlk", writer.Build());
    LoadProject();
    ASSERT_GT(pak->Mount("cut.vlk"), 0);
    // Cut while the entry is open: a later open is refused, as the file changed.
    VLFileHandle h = nullptr;
    ASSERT_EQ(file->Open("tail.bin", VL_FILE_READ, &h), 0);
    // The entry's data is the last 100000 bytes of the pack, so cutting 40000 leaves 60000 of it.
    std::filesystem::resize_file(std::filesystem::path(dir_.Path()) / "cut.vlk", writer.Size() - 40000);
    std::string buffer(tail.size(), '\0');
    u32 got = 0;
    // The read still reports success, only with the shorter count.
    EXPECT_EQ(file->Read(h, &buffer[0], static_cast<u32>(tail.size()), &got), 0);
    EXPECT_EQ(got, 60000u); // what the file still holds, not what was asked for
    EXPECT_EQ(buffer.substr(0, 60000), tail.substr(0, 60000));
    u32 position = 0;
    file->Tell(h, &position);
    EXPECT_EQ(position, 60000u);
    file->Close(h);
}

} // namespace
