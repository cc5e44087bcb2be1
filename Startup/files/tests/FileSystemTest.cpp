// The disk file system, through its IVLFile face, over a temporary tree.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/VLFile.h"
#include "files/tests/ShortFileSystem.h"
#include "platform/os/OsPath.h"
#include "tests/support/FakeCore.h"
#include "tests/support/TempDir.h"
#include "vlx/IVLSerialize.h"

namespace vlxtest {
namespace {

using namespace vlx;
namespace fs = std::filesystem;

// Makes paths absolute against one folder, as the serialiser does against the
// main vlx file's directory; answers nothing else.
class PrefixSerialize : public IVLSerialize {
public:
    // Keeps the folder put in front of every relative path; GetAbsolutePath joins the two with
    // nothing in between, so the folder must end in a backslash, as the fixture's root does.
    explicit PrefixSerialize(std::string directory) : directory_(std::move(directory)) {}
    // Every path GetAbsolutePath received, in the order asked, so a test can check which strings
    // Execute sent to be made absolute.
    std::vector<std::string> asked;

    // The out pointer is cleared first, so it stays null for any id that AnswerInterface refuses;
    // the result is then 2 instead of 0.
    int QueryInterface(const u64* id, void** out) override
    {
        *out = nullptr;
        return AnswerInterface<IVLSerialize>(id, out, this) ? 0 : 2;
    }
    // A path whose second character is ':' counts as absolute and comes back unchanged; any other
    // gets directory_ in front, e.g. "DATA\\sub" becomes root + "DATA\\sub". The unit index is
    // ignored and the call always succeeds.
    int GetAbsolutePath(int unitIndex, const std::string& path, std::string* out) override
    {
        asked.push_back(path);
        *out = path.size() > 1 && path[1] == ':' ? path : directory_ + path;
        return 0;
    }
    // The remaining members refuse with 1 or give null, zero or false; of these, only
    // GetCurrentFile succeeds.
    int GetRelativePath(int, const std::string&, std::string*) override { return 1; }
    int Write(const void*, u32) override { return 1; }
    int Read(void*, u32) override { return 1; }
    int SplitList(const std::string&, std::vector<std::string>*) override { return 1; }
    int ExtractFileTitle(std::string*, const std::string&) override { return 1; }
    int GetMainDirectory(std::string*) override { return 1; }
    bool HasFileChanged(const std::string&) override { return false; }
    // The comma operator empties the name and then yields 0.
    int GetCurrentFile(std::string* out) override { return out->clear(), 0; }
    bool IsXML() override { return false; }
    VLXmlElement* GetCurrentElement() override { return nullptr; }
    int SetAttributeId(VLXmlElement*, const char*, const u64*) override { return 1; }
    int SetAttributeBool(VLXmlElement*, const char*, bool) override { return 1; }
    int SetAttributeString(VLXmlElement*, const char*, const std::string&) override { return 1; }
    int SetAttributeFloat(VLXmlElement*, const char*, float) override { return 1; }
    int SetAttributeUInt(VLXmlElement*, const char*, u32) override { return 1; }
    int SetAttributeInt(VLXmlElement*, const char*, s32) override { return 1; }
    VLXmlElement* AddElementById(VLXmlElement*, const u64*) override { return nullptr; }
    VLXmlElement* AddElementString(VLXmlElement*, const std::string&) override { return nullptr; }
    VLXmlElement* AddElement(VLXmlElement*, const char*) override { return nullptr; }
    s32 GetAttributeInt(VLXmlElement*, const char*) override { return 0; }
    float GetAttributeFloat(VLXmlElement*, const char*) override { return 0.0f; }
    int GetAttributeString(std::string*, VLXmlElement*, const char*) override { return 1; }
    bool GetAttributeBool(VLXmlElement*, const char*) override { return false; }
    u64 GetAttributeId(VLXmlElement*, const char*) override { return 0; }
    int GetElementName(std::string*, VLXmlElement*) override { return 1; }
    u64 GetElementId(VLXmlElement*) override { return 0; }
    VLXmlElement* FirstChildElement(VLXmlElement*) override { return nullptr; }
    VLXmlElement* NextSiblingElement(VLXmlElement*) override { return nullptr; }

private:
    std::string directory_;
};

// Waits for a file that a started program makes; the program runs on its own
// clock, so the wait is generous and only the file's presence is checked.
bool AppearsSoon(const std::string& path)
{
    // At most 400 polls of 50 ms, about 20 seconds, before giving up.
    for (int i = 0; i < 400; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Each test gets a fresh tree: data.bin with 64 pattern bytes, Data/Sub/File.TXT in mixed case for
// the case-blind tests, and an empty folder. root is the tree in engine form.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tmp.Write("data.bin", Pattern64());
        tmp.Write("Data/Sub/File.TXT", "case-blind");
        fs::create_directory(tmp.File("empty"));
        // Tests build engine paths by appending names to root, so it ends in one backslash; its
        // second character is ':', which PrefixSerialize and the case tests rely on.
        root = vlos::ToEnginePath(tmp.Path()) + "\\";
    }

    // Byte i holds '0' + i, so any offset can be checked by value: offset 16 is '@', 17 is 'A', 20
    // is 'D', and 8 to 11 read "89:;".
    static std::string Pattern64()
    {
        std::string bytes;
        for (int i = 0; i < 64; ++i) bytes += static_cast<char>('0' + i);
        return bytes;
    }

    // A failed open is recorded without stopping the test; the handle is then whatever Open left,
    // normally null.
    VLFileHandle OpenOrFail(const std::string& path, int mode)
    {
        VLFileHandle h = nullptr;
        EXPECT_EQ(file.Open(path, mode, &h), 0) << path;
        return h;
    }

    u32 Position(VLFileHandle h)
    {
        // The 0xDEAD start value shows up if Tell succeeds without writing the position.
        u32 at = 0xDEAD;
        EXPECT_EQ(file.Tell(h, &at), 0);
        return at;
    }

    TempDir tmp;
    std::string root;
    VLFile file;
};

// out starts non-null so a refusal is seen to clear it. Instance must give back the very object
// the fixture made.
TEST_F(FileSystemTest, AnswersItsFileInterfaceOnly)
{
    void* out = &file;
    const u64 fileId = IVLFile::IID;
    EXPECT_EQ(file.QueryInterface(&fileId, &out), 0);
    EXPECT_EQ(out, static_cast<IVLFile*>(&file));
    const u64 otherId = VLID_IVLSerialize;
    EXPECT_EQ(file.QueryInterface(&otherId, &out), 2);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(VLFile::Instance(), &file);
}

// Mode 0 reads an existing file, 1 creates or truncates but needs the folder, 2 updates an
// existing file; a directory fails in every mode, and modes outside 0 to 2 are bad arguments.
TEST_F(FileSystemTest, OpenModesAndTheirFailures)
{
    struct Case {
        const char* name;
        int mode;
        int result;
    };
    const Case cases[] = {
        {"data.bin", 0, 0},
        {"missing.bin", 0, VL_E_OPENREAD},
        {"data.bin", 2, 0},
        {"missing.bin", 2, VL_E_OPENWRITE},
        {"new.bin", 1, 0},
        {"nodir\\new.bin", 1, VL_E_OPENWRITE},
        {"empty", 0, VL_E_OPENREAD},
        {"empty", 1, VL_E_OPENWRITE},
        {"empty", 2, VL_E_OPENWRITE},
        {"data.bin", 5, VL_BADARGUMENT},
        {"data.bin", -1, VL_BADARGUMENT},
    };
    for (const Case& c : cases) {
        // The handle starts non-null, so every failing Open must reset it to null.
        VLFileHandle h = &file;
        EXPECT_EQ(file.Open(root + c.name, c.mode, &h), c.result) << c.name << " mode " << c.mode;
        EXPECT_EQ(h != nullptr, c.result == 0) << c.name << " mode " << c.mode;
        if (h) file.Close(h);
    }
    EXPECT_TRUE(fs::exists(tmp.File("new.bin")));
}

TEST_F(FileSystemTest, NullHandlesAreRefused)
{
    // The 7 must survive every refused call, showing that a refusal writes no out value; for a
    // null handle IsEndOfFile reports true.
    u32 value = 7;
    char byte = 0;
    EXPECT_EQ(file.Close(nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file.Read(nullptr, &byte, 1, &value), VL_BADARGUMENT);
    EXPECT_EQ(file.Write(nullptr, &byte, 1, &value), VL_BADARGUMENT);
    EXPECT_EQ(file.Tell(nullptr, &value), VL_BADARGUMENT);
    EXPECT_EQ(file.Seek(nullptr, 0, 0), VL_BADARGUMENT);
    EXPECT_EQ(file.GetSize(nullptr, &value), VL_BADARGUMENT);
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(file.IsEndOfFile(nullptr));
}

// Out pointers, buffers and XML elements that callers leave null are refused
// rather than written through.
TEST_F(FileSystemTest, NullOutPointersAreRefused)
{
    VLFileHandle h = OpenOrFail(root + "data.bin", VL_FILE_READ);
    EXPECT_EQ(file.Open(root + "data.bin", VL_FILE_READ, nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file.Read(h, nullptr, 4, nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file.Write(h, nullptr, 4, nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file.Tell(h, nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file.GetSize(h, nullptr), VL_BADARGUMENT);
    // A position still at 0 shows that the refused read and write moved nothing.
    EXPECT_EQ(Position(h), 0u);
    file.Close(h);
    EXPECT_EQ(file.GetCurrentDirectory(nullptr), VL_BADARGUMENT);
    // With no entry to fill, FindFirst starts no search and gives null.
    EXPECT_EQ(file.FindFirst(root + "*", nullptr), nullptr);
    VLFindEntry entry;
    VLSearchHandle search = file.FindFirst(root + "*", &entry);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(file.FindNext(search, nullptr), VL_BADARGUMENT);
    file.FindClose(search);
    EXPECT_EQ(file.GetFileAttributes(root + "data.bin", nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file.GetFileTime(root + "data.bin", nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file.GetFileSize(root + "data.bin", nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file.GetStartDirectory(nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file.GetSpecialDirectory(0, nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file.GetDriveType("C:\\", nullptr), VL_BADARGUMENT);
    EXPECT_EQ(file.GetDriveLabel("C:\\", nullptr), VL_BADARGUMENT);
}

TEST_F(FileSystemTest, ZeroByteTransfersReportNothingTransferred)
{
    VLFileHandle h = OpenOrFail(root + "data.bin", VL_FILE_UPDATE);
    char buffer[4];
    // 99 is overwritten with 0: an empty transfer is reported as an error that moved nothing.
    u32 count = 99;
    EXPECT_EQ(file.Read(h, buffer, 0, &count), VL_E_READ);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(file.Write(h, buffer, 0, &count), VL_E_WRITE);
    EXPECT_EQ(count, 0u);
    file.Close(h);
}

TEST_F(FileSystemTest, ShortReadThenEndOfFile)
{
    VLFileHandle h = OpenOrFail(root + "data.bin", VL_FILE_READ);
    char buffer[100];
    u32 count = 0;
    EXPECT_EQ(file.Seek(h, 60, 0), 0);
    // From 60 only 64 - 60 = 4 bytes remain, so the read is short yet succeeds and sets the end
    // flag; the next read then fails.
    EXPECT_EQ(file.Read(h, buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(file.IsEndOfFile(h));
    EXPECT_EQ(file.Read(h, buffer, sizeof buffer, nullptr), VL_E_READ);
    // A move that changes nothing leaves the stream alone, its end flag too;
    // a real move clears it.
    EXPECT_EQ(file.Seek(h, 0, 1), 0);
    EXPECT_TRUE(file.IsEndOfFile(h));
    // The position is already 64, so this seek also changes nothing and the flag stays; -16 from
    // 64 reaches 48 and clears it.
    EXPECT_EQ(file.Seek(h, 64, 0), 0);
    EXPECT_TRUE(file.IsEndOfFile(h));
    EXPECT_EQ(file.Seek(h, -16, 1), 0);
    EXPECT_FALSE(file.IsEndOfFile(h));
    EXPECT_EQ(Position(h), 48u);
    file.Close(h);
}

TEST_F(FileSystemTest, SeekMovesAndRefusesImpossibleTargets)
{
    VLFileHandle h = OpenOrFail(root + "data.bin", VL_FILE_READ);
    struct Step {
        s32 offset;
        int origin;
        int result;
        u32 position;
    };
    // Origins 0, 1, 2 count from the start, the current position and the end. Trace: 32; 32 - 16 =
    // 16; 16; 64; 64 - 4 = 60; 10. Then a target before the start (-1, 10 - 100, 64 - 100) or
    // origin 7 fails and keeps 10, while 100 past the 64-byte end is allowed.
    const Step steps[] = {
        {32, 0, 0, 32},  {-16, 1, 0, 16}, {0, 1, 0, 16},   {0, 2, 0, 64},  {-4, 2, 0, 60},   {10, 0, 0, 10},
        {-1, 0, 1, 10}, {-100, 1, 1, 10}, {-100, 2, 1, 10}, {5, 7, 1, 10}, {100, 0, 0, 100},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(file.Seek(h, s.offset, s.origin), s.result) << s.offset << "/" << s.origin;
        EXPECT_EQ(Position(h), s.position) << s.offset << "/" << s.origin;
    }
    file.Seek(h, 16, 0);
    char bytes[2];
    ASSERT_EQ(file.Read(h, bytes, 2, nullptr), 0);
    // Bytes 16 and 17 of the pattern are '0' + 16 and '0' + 17.
    EXPECT_EQ(std::string(bytes, 2), "@A");
    file.Close(h);
}

TEST_F(FileSystemTest, GetSizeKeepsThePosition)
{
    VLFileHandle h = OpenOrFail(root + "data.bin", VL_FILE_READ);
    file.Seek(h, 20, 0);
    u32 size = 0;
    // GetSize measures the file yet must leave the position at 20, so the next byte read is '0' +
    // 20.
    EXPECT_EQ(file.GetSize(h, &size), 0);
    EXPECT_EQ(size, 64u);
    EXPECT_EQ(Position(h), 20u);
    char byte;
    ASSERT_EQ(file.Read(h, &byte, 1, nullptr), 0);
    EXPECT_EQ(byte, '0' + 20);
    file.Close(h);
}

TEST_F(FileSystemTest, WriterPatchesAfterABackwardSeek)
{
    VLFileHandle h = OpenOrFail(root + "out.bin", VL_FILE_WRITE);
    u32 count = 0;
    EXPECT_EQ(file.Write(h, "chunk...body", 12, &count), 0);
    EXPECT_EQ(count, 12u);
    // 12 - 7 = 5, so "SIZE" overwrites bytes 5 to 8 ("...b") and the size stays 12.
    file.Seek(h, -7, 1);
    EXPECT_EQ(file.Write(h, "SIZE", 4, nullptr), 0);
    u32 size = 0;
    file.GetSize(h, &size);
    EXPECT_EQ(size, 12u);
    file.Close(h);
    EXPECT_EQ(tmp.Read("out.bin"), "chunkSIZEody");
}

TEST_F(FileSystemTest, UpdateModeReadsAndWritesInTurn)
{
    VLFileHandle h = OpenOrFail(root + "data.bin", VL_FILE_UPDATE);
    char bytes[4];
    // The first read leaves the position at 4, the write fills 4 to 7, and the second read must
    // start at 8 ("89:;"): reading and writing alternate with no seek between.
    ASSERT_EQ(file.Read(h, bytes, 4, nullptr), 0);
    ASSERT_EQ(file.Write(h, "WXYZ", 4, nullptr), 0);
    ASSERT_EQ(file.Read(h, bytes, 4, nullptr), 0);
    EXPECT_EQ(std::string(bytes, 4), "89:;");
    file.Close(h);
    EXPECT_EQ(tmp.Read("data.bin").substr(0, 12), "0123WXYZ89:;");
}

TEST_F(FileSystemTest, FilesOfFourGibibytesAreRefusedAndWritesStopBelow)
{
    const std::string big = tmp.File("big.bin");
    // data.bin grows to 16 bytes under 4 GiB and big.bin to exactly 4 GiB, one past what a u32
    // size holds.
    fs::resize_file(tmp.File("data.bin"), 0xFFFFFFF0ull);
    tmp.Write("big.bin", "");
    fs::resize_file(big, 0x100000000ull);
    VLFileHandle h = &file;
    EXPECT_EQ(file.Open(root + "big.bin", VL_FILE_READ, &h), VL_E_OPENREAD);
    EXPECT_EQ(h, nullptr);
    u32 size = 9;
    // The size is set to 0, not left at 9, when the file is refused.
    EXPECT_EQ(file.GetFileSize(root + "big.bin", &size), VL_E_OPENREAD);
    EXPECT_EQ(size, 0u);

    // A file just below the limit grows up to it and no further.
    h = OpenOrFail(root + "data.bin", VL_FILE_UPDATE);
    // GetSize brings back a position past 2 GiB, which no seek from the start reaches.
    EXPECT_EQ(file.Seek(h, 0x7FFFFFFF, 0), 0);
    // A signed 32-bit offset from the start stops at 0x7FFFFFFF; a relative step adds 0x10000001
    // to reach 0x90000000.
    EXPECT_EQ(file.Seek(h, 0x10000001, 1), 0);
    EXPECT_EQ(file.GetSize(h, &size), 0);
    EXPECT_EQ(size, 0xFFFFFFF0u);
    EXPECT_EQ(Position(h), 0x90000000u);
    file.Seek(h, 0, 2);
    EXPECT_EQ(Position(h), 0xFFFFFFF0u);
    u32 count = 0;
    // 0xFFFFFFF0 + 15 = 0xFFFFFFFF, the last size a u32 holds, so only 15 of the 19 bytes are
    // written and the count says so.
    EXPECT_EQ(file.Write(h, "0123456789abcdefXYZ", 19, &count), 0);
    EXPECT_EQ(count, 15u);
    EXPECT_EQ(file.Write(h, "X", 1, &count), VL_E_WRITE);
    EXPECT_EQ(Position(h), 0xFFFFFFFFu);
    // Its result is not checked; the position must still end at 0xFFFFFFFF.
    file.Seek(h, 16, 1);
    EXPECT_EQ(Position(h), 0xFFFFFFFFu);
    EXPECT_EQ(file.GetSize(h, &size), 0);
    EXPECT_EQ(size, 0xFFFFFFFFu);
    EXPECT_EQ(Position(h), 0xFFFFFFFFu);
    file.Close(h);
}

// Buffered bytes reach the system late: whichever call meets the full disk
// first (a write, the seek that patches a chunk size, or the close) must fail,
// and every write after a lost buffer too.
TEST_F(FileSystemTest, AFullDiskFailsTheCallThatMeetsIt)
{
    // One small write of 1000 bytes fits under the 2048 given to ShortFileSystem, but four do not;
    // a single large write of 20000 is over it at once.
    const std::string small(1000, 's');
    const std::string large(20000, 'L');
    struct Case {
        const char* name;
        const std::string* data;
        bool seekBack;
    };
    const Case cases[] = {
        {"buffered bytes fail at the close", &small, false},
        {"buffered bytes fail at the seek back", &small, true},
        {"large writes fail at once", &large, false},
    };
    for (const Case& c : cases) {
        // The file is opened before ShortFileSystem is made, and a new one is made in each round.
        VLFileHandle h = OpenOrFail(root + "full.bin", VL_FILE_WRITE);
        ASSERT_NE(h, nullptr);
        ShortFileSystem disk(2048);
        int failedWrites = 0;
        int writesAfterFailure = 0;
        for (int i = 0; i < 4; ++i) {
            u32 count = 0;
            const int result = file.Write(h, c.data->data(), static_cast<u32>(c.data->size()), &count);
            // A success after the first failure is counted; there must be none, so a lost buffer
            // keeps failing later writes.
            if (failedWrites > 0) writesAfterFailure += result == 0;
            failedWrites += result != 0;
        }
        EXPECT_EQ(writesAfterFailure, 0) << c.name;
        if (c.seekBack) {
            EXPECT_NE(file.Seek(h, 8, 0), 0) << c.name;
        }
        // The close fails with VL_E_WRITE in every case, even when a write or the seek already
        // reported the loss.
        EXPECT_EQ(file.Close(h), VL_E_WRITE) << c.name;
        // Only the large case must fail at a write; small writes may all be taken into the buffer.
        if (c.data == &large) {
            EXPECT_GT(failedWrites, 0) << c.name;
        }
    }
    // Below the limit everything succeeds.
    ShortFileSystem disk(2048);
    VLFileHandle h = OpenOrFail(root + "fits.bin", VL_FILE_WRITE);
    EXPECT_EQ(file.Write(h, small.data(), static_cast<u32>(small.size()), nullptr), 0);
    EXPECT_EQ(file.Seek(h, 8, 0), 0);
    EXPECT_EQ(file.Close(h), 0);
    EXPECT_EQ(fs::file_size(tmp.File("fits.bin")), small.size());
}

TEST_F(FileSystemTest, GetFileSizeOfMissingFilesAndDirectories)
{
    u32 size = 77;
    EXPECT_EQ(file.GetFileSize(root + "missing.bin", &size), VL_E_OPENREAD);
    EXPECT_EQ(size, 0u);
    size = 77;
    // A directory gives the same error as a missing file, and the size is set to 0.
    EXPECT_EQ(file.GetFileSize(root + "empty", &size), VL_E_OPENREAD);
    EXPECT_EQ(size, 0u);
    // A differently spelled name still finds data.bin.
    EXPECT_EQ(file.GetFileSize(root + "DATA.BIN", &size), 0);
    EXPECT_EQ(size, 64u);
}

TEST_F(FileSystemTest, EnginePathsOpenFilesWithoutRegardToCase)
{
    // The drive letter is swapped for 'c' and the rest spelled differently from the disk.
    const std::string lower = "c" + root.substr(1) + "data\\SUB\\file.txt";
    std::string upper = root + "DATA\\SUB\\FILE.TXT";
    // Only ASCII letters are raised, so every other byte stays as it was.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    for (const std::string& path : {lower, upper}) {
        VLFileHandle h = OpenOrFail(path, VL_FILE_READ);
        char text[10];
        u32 count = 0;
        EXPECT_EQ(file.Read(h, text, sizeof text, &count), 0) << path;
        EXPECT_EQ(std::string(text, count), "case-blind");
        file.Close(h);
        EXPECT_TRUE(file.Exists(path));
    }
    // Writing through another spelling rewrites the file that is there.
    VLFileHandle h = OpenOrFail(lower, VL_FILE_WRITE);
    file.Write(h, "new", 3, nullptr);
    file.Close(h);
    EXPECT_EQ(tmp.Read("Data/Sub/File.TXT"), "new");
    // A single entry shows that the write reused File.TXT instead of making a second file.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.File("Data/Sub")), fs::directory_iterator()), 1);
}

TEST_F(FileSystemTest, Windows1252NamesRoundTrip)
{
    VLFileHandle h = OpenOrFail(root + "caf\xE9.txt", VL_FILE_WRITE);
    file.Write(h, "au lait", 7, nullptr);
    file.Close(h);
    // The engine name is Windows-1252 (byte E9) while the disk name is UTF-8 (C3 A9).
    EXPECT_EQ(tmp.Read("caf\xC3\xA9.txt"), "au lait");
    EXPECT_TRUE(file.Exists(root + "CAF\xE9.TXT"));
    VLFindEntry entry;
    VLSearchHandle s = file.FindFirst(root + "caf*", &entry);
    ASSERT_NE(s, nullptr);
    // A search gives the name back in Windows-1252.
    EXPECT_EQ(entry.name, "caf\xE9.txt");
    EXPECT_EQ(entry.size, 7u);
    file.FindClose(s);
}

TEST_F(FileSystemTest, DirectoriesAreNoFiles)
{
    VLFileHandle h = &file;
    EXPECT_EQ(file.Open(root + "Data", VL_FILE_READ, &h), VL_E_OPENREAD);
    EXPECT_EQ(h, nullptr);
    EXPECT_FALSE(file.Exists(root + "Data"));
    EXPECT_FALSE(file.Exists(root + "missing"));
    EXPECT_TRUE(file.Exists(root + "data.bin"));
    // A trailing backslash after a file's name names no file.
    EXPECT_FALSE(file.Exists(root + "data.bin\\"));
    VLFileTime time;
    time.year = 1999;
    EXPECT_EQ(file.GetFileTime(root + "Data", &time), 1);
    EXPECT_EQ(file.GetFileTime(root + "missing", &time), 1);
    // Both failures leave the out time as it was.
    EXPECT_EQ(time.year, 1999u);
}

TEST_F(FileSystemTest, SearchesDeliverEachMatchOnceThenOne)
{
    for (const char* name : {"b.txt", "a.txt", "c.txt", "d.dat"}) tmp.Write(name, name);
    VLFindEntry entry;
    // The pattern matches case-blind, so .txt files answer "*.TXT" and d.dat does not.
    VLSearchHandle s = file.FindFirst(root + "*.TXT", &entry);
    ASSERT_NE(s, nullptr);
    std::vector<std::string> names{entry.name};
    while (file.FindNext(s, &entry) == 0) names.push_back(entry.name);
    // Matches come sorted by name, whatever order they were written in.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    entry.name = "untouched";
    // Past the last match FindNext gives 1 and leaves the entry unchanged.
    EXPECT_EQ(file.FindNext(s, &entry), 1);
    EXPECT_EQ(entry.name, "untouched");
    EXPECT_EQ(file.FindClose(s), 0);

    EXPECT_EQ(file.FindFirst(root + "*.none", &entry), nullptr);
    EXPECT_EQ(file.FindFirst(root + "nodir\\*", &entry), nullptr);
    // A path ending in a backslash, with no pattern, matches nothing.
    EXPECT_EQ(file.FindFirst(root, &entry), nullptr);
    EXPECT_EQ(entry.name, "untouched");
    // A null search gives 1 from FindNext and 0 from FindClose.
    EXPECT_EQ(file.FindNext(nullptr, &entry), 1);
    EXPECT_EQ(file.FindClose(nullptr), 0);
}

TEST_F(FileSystemTest, SearchingAllOfADirectoryDeliversTheDotEntries)
{
    tmp.Write("Data/one.txt", "1");
    VLFindEntry entry;
    VLSearchHandle s = file.FindFirst(root + "data\\*", &entry);
    ASSERT_NE(s, nullptr);
    std::vector<VLFindEntry> entries{entry};
    while (file.FindNext(s, &entry) == 0) entries.push_back(entry);
    file.FindClose(s);
    // Data holds the dot entries, one.txt and Sub.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, ".");
    EXPECT_EQ(entries[1].name, "..");
    EXPECT_EQ(entries[0].attributes, VL_FILE_DIRECTORY);
    EXPECT_EQ(entries[1].attributes, VL_FILE_DIRECTORY);
    EXPECT_EQ(entries[2].name, "one.txt");
    EXPECT_EQ(entries[2].attributes, 0u);
    EXPECT_EQ(entries[2].size, 1u);
    VLFileTime time;
    ASSERT_EQ(file.GetFileTime(root + "Data\\one.txt", &time), 0);
    EXPECT_EQ(entries[2].lastWrite, time);
    // one.txt comes before Sub, so the sort is case-blind: 'o' follows 'S' in byte order but
    // precedes 's'.
    EXPECT_EQ(entries[3].name, "Sub");
}

TEST_F(FileSystemTest, AttributesFromTheModeBits)
{
    tmp.Write("locked.txt", "x");
    fs::create_directory(tmp.File("lockeddir"));
    ASSERT_EQ(chmod(tmp.File("locked.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod(tmp.File("lockeddir").c_str(), 0555), 0);
    struct Case {
        const char* name;
        int result;
        u32 attributes;
    };
    // Attribute 1 is a missing write bit and 2 a directory, so the read-only folder gives 3; a
    // missing path fails with 1 and sets 0.
    const Case cases[] = {
        {"data.bin", 0, 0}, {"locked.txt", 0, 1}, {"Data", 0, 2}, {"lockeddir", 0, 3}, {"missing", 1, 0},
    };
    for (const Case& c : cases) {
        u32 attributes = 0xFF;
        EXPECT_EQ(file.GetFileAttributes(root + c.name, &attributes), c.result) << c.name;
        EXPECT_EQ(attributes, c.attributes) << c.name;
    }
    VLFileHandle h = &file;
    EXPECT_EQ(file.Open(root + "locked.txt", VL_FILE_WRITE, &h), VL_E_OPENWRITE);
    EXPECT_EQ(file.Open(root + "locked.txt", VL_FILE_UPDATE, &h), VL_E_OPENWRITE);
    EXPECT_EQ(h, nullptr);
    EXPECT_TRUE(file.Exists(root + "locked.txt"));
    // Without a write bit the file can be neither opened for writing nor deleted, and its text
    // stays.
    EXPECT_EQ(file.DeleteFile(root + "locked.txt"), 1);
    EXPECT_EQ(tmp.Read("locked.txt"), "x");
    chmod(tmp.File("lockeddir").c_str(), 0755);
}

TEST_F(FileSystemTest, FileTimesAreStableForAnUnchangedFile)
{
    // These seconds are 2007-03-04 05:06:07 UTC, so the expected fields are the UTC calendar time;
    // the 891000000 nanoseconds give 891 milliseconds.
    const struct timespec times[2] = {{1172984767, 891000000}, {1172984767, 891000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, tmp.File("data.bin").c_str(), times, 0), 0);
    VLFileTime first;
    VLFileTime second;
    ASSERT_EQ(file.GetFileTime(root + "DATA.bin", &first), 0);
    ASSERT_EQ(file.GetFileTime(root + "data.bin", &second), 0);
    // Two reads through different spellings of an unchanged file give equal times.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.year, 2007u);
    EXPECT_EQ(first.month, 3u);
    EXPECT_EQ(first.day, 4u);
    EXPECT_EQ(first.hour, 5u);
    EXPECT_EQ(first.minute, 6u);
    EXPECT_EQ(first.second, 7u);
    EXPECT_EQ(first.milliseconds, 891u);
}

TEST_F(FileSystemTest, CurrentAndStartDirectoriesEndInOneBackslash)
{
    std::string out;
    {
        ScopedCurrentDirectory here(tmp.Path());
        // Init(0) records the start directory from the process's current folder.
        EXPECT_EQ(file.Init(0), 0);
        EXPECT_EQ(file.GetCurrentDirectory(&out), 0);
        EXPECT_EQ(out, root);
        EXPECT_EQ(file.SetCurrentDirectory(root + "data\\sub"), 0);
        EXPECT_EQ(file.GetCurrentDirectory(&out), 0);
        // The reported path takes the disk's spelling, "Data\\Sub", and ends in a backslash.
        EXPECT_EQ(out, root + "Data\\Sub\\");
        // Relative paths follow the current directory; the start directory stays.
        EXPECT_TRUE(file.Exists("file.txt"));
        EXPECT_EQ(file.GetStartDirectory(&out), 0);
        EXPECT_EQ(out, root);
        EXPECT_EQ(file.SetCurrentDirectory(root + "missing"), 1);
        EXPECT_EQ(file.SetCurrentDirectory("D:\\"), 1);
        EXPECT_EQ(file.SetCurrentDirectory("C:\\"), 0);
        EXPECT_EQ(file.GetCurrentDirectory(&out), 0);
        EXPECT_EQ(out, "C:\\");
    }
    // Back outside the tree, Init(1) still reports the start directory first recorded.
    EXPECT_EQ(file.Init(1), 0);
    EXPECT_EQ(file.GetStartDirectory(&out), 0);
    EXPECT_EQ(out, root);
}

// An empty path is no path at all, not the current directory: inside an
// empty current directory nothing may find, enter or remove it that way.
TEST_F(FileSystemTest, TheEmptyPathNamesNothing)
{
    ScopedCurrentDirectory here(tmp.File("empty"));
    u32 attributes = 0xFF;
    EXPECT_EQ(file.GetFileAttributes("", &attributes), 1);
    // The attributes are set to 0 on failure.
    EXPECT_EQ(attributes, 0u);
    EXPECT_EQ(file.SetCurrentDirectory(""), 1);
    EXPECT_EQ(file.RemoveDirectory(""), 1);
    EXPECT_EQ(file.CreateDirectory(""), 1);
    EXPECT_EQ(file.DeleteFile(""), 1);
    EXPECT_FALSE(file.Exists(""));
    EXPECT_FALSE(file.IsDirectory(""));
    VLFileTime time;
    EXPECT_EQ(file.GetFileTime("", &time), 1);
    VLFileHandle h = nullptr;
    // An empty name fails to open like a missing file and leaves the handle null.
    EXPECT_EQ(file.Open("", VL_FILE_READ, &h), static_cast<int>(VL_E_OPENREAD));
    EXPECT_EQ(h, nullptr);
    EXPECT_TRUE(fs::is_directory(tmp.File("empty")));

    // A bare pattern still searches the current directory.
    tmp.Write("empty/one.txt", "1");
    VLFindEntry found;
    VLSearchHandle search = file.FindFirst("*.txt", &found);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(found.name, "one.txt");
    file.FindClose(search);
}

TEST_F(FileSystemTest, IsDirectoryLooksThePathUpAsASearch)
{
    struct Case {
        std::string path;
        bool directory;
    };
    const std::vector<Case> cases = {
        {root + "Data", true}, {root + "data", true}, {root + "data\\sub", true}, {root + "data.bin", false},
        {root + "missing", false}, {root + "Data\\", false}, {root + "D?ta", true}, {"E:\\Data", false},
    };
    // The last name of the path is matched case-blind as a pattern, so "D?ta" finds Data; a
    // trailing backslash and drive E: find nothing.
    for (const Case& c : cases) EXPECT_EQ(file.IsDirectory(c.path), c.directory) << c.path;
}

TEST_F(FileSystemTest, CreatesAndRemovesDirectoriesAndFiles)
{
    EXPECT_EQ(file.CreateDirectory(root + "made"), 0);
    EXPECT_TRUE(fs::is_directory(tmp.File("made")));
    // Creating "MADE" fails because "made" already exists; a missing parent and drive Q: fail too.
    EXPECT_EQ(file.CreateDirectory(root + "MADE"), 1);
    EXPECT_EQ(file.CreateDirectory(root + "no\\parent"), 1);
    EXPECT_EQ(file.CreateDirectory("Q:\\made"), 1);

    // A name made through the engine is found at once in another spelling.
    VLFileHandle h = OpenOrFail(root + "made\\Inner.txt", VL_FILE_WRITE);
    file.Close(h);
    EXPECT_TRUE(file.Exists(root + "MADE\\inner.TXT"));
    // A folder that still holds a file cannot be removed, and DeleteFile refuses a folder.
    EXPECT_EQ(file.RemoveDirectory(root + "made"), 1);
    EXPECT_EQ(file.DeleteFile(root + "made"), 1);
    // The file is found in any spelling; once gone, a second delete fails with 1.
    EXPECT_EQ(file.DeleteFile(root + "made\\INNER.txt"), 0);
    EXPECT_EQ(file.DeleteFile(root + "made\\inner.txt"), 1);
    EXPECT_EQ(file.RemoveDirectory(root + "Made"), 0);
    EXPECT_FALSE(fs::exists(tmp.File("made")));
    EXPECT_EQ(file.RemoveDirectory(root + "made"), 1);
    EXPECT_EQ(file.CreateDirectory(root + "Made"), 0);
    EXPECT_TRUE(file.IsDirectory(root + "made"));
}

TEST_F(FileSystemTest, AbsolutePathsHaveAColonSecond)
{
    struct Case {
        const char* path;
        int absolute;
    };
    // Only a colon as second character counts, so "\\dir" and UNC paths are not absolute, nor are
    // "C" and "".
    const Case cases[] = {
        {"C:name", 1}, {"C:\\dir", 1}, {"d:", 1}, {"\\dir", 0}, {"\\\\server\\share", 0}, {"C", 0}, {"", 0}, {"dir\\x", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(file.IsAbsolutePath(c.path), c.absolute) << c.path;
}

TEST_F(FileSystemTest, SpecialDirectories)
{
    std::string out = "old text";
    // Kind 1 is refused with 1 and the old text is emptied.
    EXPECT_EQ(file.GetSpecialDirectory(1, &out), 1);
    EXPECT_EQ(out, "");

    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    const char* docs = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string savedDocs = docs ? docs : "";
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("HOME", "/home/joueur", 1);
    EXPECT_EQ(file.GetSpecialDirectory(0, &out), 0);
    // With XDG_DOCUMENTS_DIR unset, HOME + "/Documents" comes back in engine form on drive C.
    EXPECT_EQ(out, "C:\\home\\joueur\\Documents");
    unsetenv("HOME");
    out = "old text";
    // With no HOME, kind 0 fails with 4 and empties the text.
    EXPECT_EQ(file.GetSpecialDirectory(0, &out), 4);
    EXPECT_EQ(out, "");
    // Both variables are restored as they were, so later tests see the caller's environment.
    if (home) setenv("HOME", savedHome.c_str(), 1);
    if (docs) setenv("XDG_DOCUMENTS_DIR", savedDocs.c_str(), 1);
}

TEST_F(FileSystemTest, OnlyTheRootOfDriveCIsADrive)
{
    struct Case {
        const char* path;
        int result;
        int type;
    };
    // "C:\\", "c:/" and "\\" give type 1; any other path fails with 4 and sets the type to 0.
    const Case cases[] = {
        {"C:\\", 0, 1}, {"c:/", 0, 1}, {"\\", 0, 1}, {"D:\\", 4, 0}, {"C:\\tmp", 4, 0}, {"", 4, 0},
    };
    for (const Case& c : cases) {
        int type = 9;
        EXPECT_EQ(file.GetDriveType(c.path, &type), c.result) << c.path;
        EXPECT_EQ(type, c.type) << c.path;
    }
    std::string label = "untouched";
    // For an unknown drive the label stays as it was.
    EXPECT_EQ(file.GetDriveLabel("D:\\", &label), 1);
    EXPECT_EQ(label, "untouched");
    EXPECT_EQ(file.GetDriveLabel("C:\\", &label), 0);
    EXPECT_EQ(label, "Velmora");
}

TEST_F(FileSystemTest, ExecuteStartsAProgramWithoutAShell)
{
    // The command is split on spaces with quotes respected and run without a shell, so "a;touch"
    // is one argument: plain, "with space", "a;touch" and b are made, but no a.
    EXPECT_EQ(file.Execute("touch plain \"with space\" a;touch b", root + "Data"), 0);
    EXPECT_TRUE(AppearsSoon(tmp.File("Data/plain")));
    EXPECT_TRUE(AppearsSoon(tmp.File("Data/with space")));
    EXPECT_TRUE(AppearsSoon(tmp.File("Data/a;touch")));
    EXPECT_TRUE(AppearsSoon(tmp.File("Data/b")));
    EXPECT_FALSE(fs::exists(tmp.File("Data/a")));
    // A program that cannot start and an empty command still give 0.
    EXPECT_EQ(file.Execute("no-such-program-anywhere", ""), 0);
    EXPECT_EQ(file.Execute("", ""), 0);
}

TEST_F(FileSystemTest, ExecuteMakesCommandAndDirectoryAbsoluteFirst)
{
    const char* touch = fs::exists("/usr/bin/touch") ? "/usr/bin/touch" : "/bin/touch";
    fs::create_symlink(touch, tmp.File("tool"));
    FakeCore core;
    PrefixSerialize serialize(root);
    core.Add(&serialize);
    // "tool.exe" starts the program "tool" when only that exists.
    EXPECT_EQ(file.Execute("tool.exe made", "DATA\\sub"), 0);
    EXPECT_TRUE(AppearsSoon(tmp.File("Data/Sub/made")));
    EXPECT_EQ(serialize.asked, (std::vector<std::string>{"tool.exe made", "DATA\\sub"}));
    // Without a directory the program runs in the engine's own.
    serialize.asked.clear();
    ScopedCurrentDirectory here(tmp.File("empty"));
    // root's second character is ':', so PrefixSerialize returns this command unchanged; with no
    // directory asked, the program runs in the current folder, and "TOOL" still finds tool.
    EXPECT_EQ(file.Execute(root + "TOOL second", ""), 0);
    EXPECT_TRUE(AppearsSoon(tmp.File("empty/second")));
    EXPECT_EQ(serialize.asked, (std::vector<std::string>{root + "TOOL second"}));
}

} // namespace
} // namespace vlxtest
