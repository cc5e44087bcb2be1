/*
 * Tests the engine allocator that InitAllocator picks from the [DEBUG] lines of config.ini: the
 * plain heap, a leak-tracking one that writes leaks.txt at ShutdownAllocator, guarded blocks under
 * CHECKMEM, and editor-mode owner counting. Each test writes config.ini into its own temp folder
 * through the fixture's Start. It then calls the returned VLAllocator function table, shuts the
 * allocator down and compares leaks.txt with text built by SummaryOf and BlockLine. Message boxes
 * go to a sink that records them in boxes_ instead of showing them. TearDown writes an empty
 * config.ini and reinstalls, so the next test begins with the plain allocator.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/VLAllocatorSetup.h"
#include "core/VLMemoryTracker.h"
#include "platform/os/OsMessageBox.h"
#include "platform/os/OsPath.h"
#include "tests/support/TempDir.h"

namespace {

using vlx::VLAllocator;
using vlx::VLMemoryTracker;

// One captured message box, holding the text and caption exactly as the sink received them.
struct Box {
    std::string text;
    std::string caption;
};

// The nine summary figures of leaks.txt.
struct Figures {
    // The test tables brace-initialise this struct by position, so this field order must stay the
    // order of the nine report lines.
    std::size_t leaks;
    std::size_t allocated;
    std::size_t reallocated;
    std::size_t maxAllocated;
    std::size_t maxReallocated;
    std::size_t allocations;
    std::size_t reallocations;
    std::size_t softReallocations;
    std::size_t hardReallocationSize;
};

// Builds the exact summary block expected at the head of leaks.txt. Lines end in CRLF, and a blank
// line closes the block. The three peak and size figures are also shown in MB by shifting right 20
// bits, so 3u << 20 bytes prints as 3 MB. Nine lines of at most 20-digit numbers fit well inside
// 1024 bytes.
std::string SummaryOf(const Figures& f)
{
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Total leaks            : %zu bytes\r\n"
                  "Remaining allocated    : %zu bytes\r\n"
                  "Remaining reallocated  : %zu bytes\r\n"
                  "Max allocated          : %zu bytes (%zu MB)\r\n"
                  "Max reallocated        : %zu bytes (%zu MB)\r\n"
                  "Nb allocation          : %zu\r\n"
                  "Nb reallocation        : %zu\r\n"
                  "Nb soft reallocation   : %zu\r\n"
                  "Size hard reallocation : %zu bytes (%zu MB)\r\n"
                  "\r\n",
                  f.leaks, f.allocated, f.reallocated, f.maxAllocated, f.maxAllocated >> 20, f.maxReallocated,
                  f.maxReallocated >> 20, f.allocations, f.reallocations, f.softReallocations, f.hardReallocationSize,
                  f.hardReallocationSize >> 20);
    return text;
}

// Expected entry for one live block. The address prints as at least 8 hex digits, the allocation
// number and size are zero-padded to 8, and the owner prints as a signed int, so an unowned block
// shows -1. An empty line follows each entry.
std::string BlockLine(const void* address, std::size_t number, std::size_t size, int owner)
{
    char text[160];
    std::snprintf(text, sizeof text, "%08zX: NAlloc = %08zu : Size = %08zu : Unit = %d\r\n\r\n",
                  static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(address)), number, size, owner);
    return text;
}

// Keeps only lines that end in CRLF, so any text after the last CRLF is dropped: "a\r\nb" gives
// just "a". Two CRLFs in a row give an empty string.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The first number of a summary line.
std::size_t FigureOf(const std::string& line)
{
    // stoul skips the blanks after the colon and stops at the first non-digit, so " 150 bytes"
    // gives 150. If a line has no colon, npos + 1 wraps to 0 and parsing starts at the first
    // character.
    return std::stoul(line.substr(line.find(':') + 1));
}

// Each test runs in a folder of its own with its own config.ini, and leaves
// the process with the plain allocator installed.
class AllocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current directory moves into the temp folder before any config.ini is read, so
        // InitAllocator finds this test's file. The report directory is the same folder in engine
        // path form, with a trailing backslash.
        cwd_ = std::make_unique<vlxtest::ScopedCurrentDirectory>(dir_.Path());
        reportDirectory_ = vlos::ToEnginePath(dir_.Path()) + "\\";
        // Corruption messages are recorded here instead of shown, so the tests can compare them
        // and never wait on a dialog.
        vlos::SetMessageBoxSink([this](const std::string& text, const std::string& caption, unsigned) {
            boxes_.push_back(Box{text, caption});
        });
    }

    void TearDown() override
    {
        // An empty config.ini makes InitAllocator choose the plain allocator, which is then
        // installed. The file is written before cwd_ is reset, while the current directory is
        // still the temp folder.
        dir_.Write("config.ini", "");
        vlx::InitAllocator(false);
        vlx::InstallAllocator(vlx::GetAllocator());
        vlos::SetMessageBoxSink(nullptr);
        cwd_.reset();
    }

    // Chooses and installs the allocator for a config.ini with these [DEBUG] lines.
    VLAllocator Start(const std::string& debugLines, bool editorMode = false)
    {
        dir_.Write("config.ini", "[DEBUG]\n" + debugLines);
        vlx::InitAllocator(editorMode);
        vlx::InstallAllocator(vlx::GetAllocator());
        VLMemoryTracker::SetReportDirectory(reportDirectory_.c_str());
        // Returns a copy of the function table, so a test can keep calling these functions after
        // ShutdownAllocator or after a later Start.
        return *vlx::GetAllocator();
    }

    bool ReportExists() const
    {
        // Any failure to open leaks.txt for reading counts as "no report".
        std::FILE* file = std::fopen(dir_.File("leaks.txt").c_str(), "rb");
        if (file) std::fclose(file);
        return file != nullptr;
    }

    vlxtest::TempDir dir_;
    std::unique_ptr<vlxtest::ScopedCurrentDirectory> cwd_;
    std::string reportDirectory_;
    std::vector<Box> boxes_;
};

// One row of the summary test: act runs against the installed allocator, and expected is the
// summary leaks.txt must show afterwards.
struct ReportCase {
    const char* name;
    void (*act)(const VLAllocator& allocator);
    Figures expected;
};

// Realloc(nullptr, n) counts as an allocation, not a reallocation, and the max figures are peaks
// of live bytes. In "both families at once" the 200-byte Alloc block and the 3 MB Realloc block
// are live together, so max allocated is 200 + 3145728. Max reallocated counts only the Realloc
// block.
const ReportCase kReportCases[] = {
    {"no allocation", [](const VLAllocator&) {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Realloc(null, 0) changes nothing",
     [](const VLAllocator& a) { EXPECT_TRUE(a.Realloc(nullptr, 0) == nullptr); },
     {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Free(null) changes nothing", [](const VLAllocator& a) { a.Free(nullptr); }, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Realloc(p, 0) releases p",
     [](const VLAllocator& a) {
         void* p = a.Realloc(nullptr, 100);
         EXPECT_TRUE(a.Realloc(p, 0) == nullptr);
     },
     {0, 0, 0, 100, 100, 1, 0, 0, 0}},
    {"Alloc then Free", [](const VLAllocator& a) { a.Free(a.Alloc(300)); }, {0, 0, 0, 300, 0, 1, 0, 0, 0}},
    {"both families at once",
     [](const VLAllocator& a) {
         void* block = a.Alloc(200);
         void* resizable = a.Realloc(nullptr, 3u << 20);
         a.Free(block);
         a.Realloc(resizable, 0);
     },
     {0, 0, 0, 200 + (3u << 20), 3u << 20, 2, 0, 0, 0}},
};

TEST_F(AllocatorTest, LeakReportSummaryWithoutLeaks)
{
    for (const ReportCase& c : kReportCases) {
        SCOPED_TRACE(c.name);
        // Each case runs once without CHECKMEM guards and once with them, and both runs must give
        // the same summary, so guard bytes never enter the figures.
        for (bool guards : {false, true}) {
            const VLAllocator allocator = Start(guards ? "TRACKLEAKS=1\nCHECKMEM=1\n" : "TRACKLEAKS=1\n");
            c.act(allocator);
            // Shutdown writes leaks.txt, and the file must hold only this round's figures.
            vlx::ShutdownAllocator();
            EXPECT_EQ(dir_.Read("leaks.txt"), SummaryOf(c.expected));
        }
    }
}

TEST_F(AllocatorTest, LeakReportListsLiveBlocksNewestFirst)
{
    for (bool guards : {false, true}) {
        SCOPED_TRACE(guards ? "guards" : "no guards");
        const VLAllocator a = Start(guards ? "TRACKLEAKS=1\nCHECKMEM=1\n" : "TRACKLEAKS=1\n");
        VLMemoryTracker::PushOwner(5); // makes the owner stack: allocation 1
        auto* unitBlock = static_cast<unsigned char*>(a.Alloc(100));
        VLMemoryTracker::PopOwner();
        // No owner is pushed for this block, so the report lists it with owner -1.
        auto* freeBlock = static_cast<unsigned char*>(a.Realloc(nullptr, 50));
        vlx::ShutdownAllocator();
        // The report is read here, before the releases below, so it still lists both blocks.
        const std::string report = dir_.Read("leaks.txt");
        // Releases still arrive after the shutdown.
        a.Free(unitBlock);
        a.Realloc(freeBlock, 0);

        const std::vector<std::string> lines = Lines(report);
        ASSERT_GE(lines.size(), 10u);
        EXPECT_EQ(lines[0], "Total leaks            : 150 bytes");
        EXPECT_EQ(lines[1], "Remaining allocated    : 100 bytes");
        EXPECT_EQ(lines[2], "Remaining reallocated  : 50 bytes");
        // The count is three: the owner stack and then the two blocks, which is why the blocks are
        // numbered 2 and 3.
        EXPECT_EQ(lines[5], "Nb allocation          : 3");
        EXPECT_EQ(lines[9], "");
        // With guards, the listed address is 16 bytes before the pointer handed out, where the
        // guarded block starts.
        const std::size_t front = guards ? 16 : 0;
        // Newest first: block 3 (the 50-byte Realloc block with no owner) comes before block 2
        // (the 100-byte block of owner 5).
        const std::string blocks = BlockLine(freeBlock - front, 3, 50, -1) + BlockLine(unitBlock - front, 2, 100, 5);
        // The block list starts right after the blank line that closes the summary.
        const std::size_t summaryEnd = report.find("\r\n\r\n") + 4;
        EXPECT_EQ(report.substr(summaryEnd), blocks);
    }
}

TEST_F(AllocatorTest, ResizesCountSoftAndHardReallocations)
{
    const VLAllocator a = Start("TRACKLEAKS=1\n");
    void* p = a.Realloc(nullptr, 64);
    std::size_t soft = 0;
    std::size_t hard = 0;
    std::size_t size = 64;
    // The size goes from 64 to 32, 4096, 1 MB and then 16. The peak is therefore 1 MB, there are
    // four reallocations after one allocation, and hard adds the old size whenever the block
    // moved.
    for (std::size_t next : {32u, 4096u, 1u << 20, 16u}) {
        void* q = a.Realloc(p, next);
        ASSERT_TRUE(q != nullptr);
        // Whether a resize stays in place is up to the heap, so the expected soft and hard figures
        // are counted from what Realloc returned.
        if (q == p) ++soft;
        else hard += size;
        p = q;
        size = next;
    }
    a.Realloc(p, 0);
    vlx::ShutdownAllocator();
    EXPECT_EQ(dir_.Read("leaks.txt"), SummaryOf({0, 0, 0, 1u << 20, 1u << 20, 1, 4, soft, hard}));
}

TEST_F(AllocatorTest, OwnerTableGrowsToTheHighestOwner)
{
    // Editor mode without TRACKLEAKS: short headers, owners counted, no report.
    const VLAllocator a = Start("", true);
    VLMemoryTracker::PushOwner(5);
    void* block = a.Alloc(40);
    void* resizable = a.Realloc(nullptr, 10);
    VLMemoryTracker::PopOwner();
    // Blocks from both families count toward the owner pushed when they were made: 40 + 10 = 50.
    EXPECT_EQ(VLMemoryTracker::GetOwnerBytes(5), 50u);
    // Owners that were never used, negative or far past 5 all read as zero.
    for (int owner : {-1, 0, 1, 2, 3, 4, 6, 1000}) EXPECT_EQ(VLMemoryTracker::GetOwnerBytes(owner), 0u) << owner;

    // Growing the block from 10 to 30 bytes adds 20 to its owner, giving 70.
    resizable = a.Realloc(resizable, 30);
    EXPECT_EQ(VLMemoryTracker::GetOwnerBytes(5), 70u);
    a.Realloc(resizable, 0);
    // Releasing through Realloc(p, 0) removes the block's current 30 bytes, leaving 40.
    EXPECT_EQ(VLMemoryTracker::GetOwnerBytes(5), 40u);
    a.Free(block);
    EXPECT_EQ(VLMemoryTracker::GetOwnerBytes(5), 0u);

    VLMemoryTracker::PushOwner(7);
    void* unowned = nullptr;
    // With owner -1 pushed on top of 7, this block belongs to no owner, and freeing it must not
    // change owner 7's figure.
    VLMemoryTracker::PushOwner(-1);
    unowned = a.Alloc(8);
    VLMemoryTracker::PopOwner();
    // Held through a volatile pointer: the optimiser may drop an allocation
    // whose pointer nothing reads, and this one must reach the record.
    int* volatile owned = new int[10];
    VLMemoryTracker::PopOwner();
    // operator new goes through the installed record.
    EXPECT_GE(VLMemoryTracker::GetOwnerBytes(7), sizeof(int) * 10);
    delete[] owned;
    a.Free(unowned);
    EXPECT_EQ(VLMemoryTracker::GetOwnerBytes(7), 0u);

    vlx::ShutdownAllocator();
    // Without TRACKLEAKS, shutdown writes no report and shows no message.
    EXPECT_FALSE(ReportExists());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(AllocatorTest, CheckMemWithoutTrackLeaksKeepsThePlainAllocator)
{
    const VLAllocator plain = Start("");
    const VLAllocator checked = Start("CHECKMEM=1\n");
    // CHECKMEM on its own selects nothing new: the three function pointers are the plain
    // allocator's.
    EXPECT_EQ(checked.Alloc, plain.Alloc);
    EXPECT_EQ(checked.Free, plain.Free);
    EXPECT_EQ(checked.Realloc, plain.Realloc);
    VLMemoryTracker::PushOwner(5);
    void* block = checked.Alloc(40);
    VLMemoryTracker::PopOwner();
    // The plain allocator keeps no owner figures.
    EXPECT_EQ(VLMemoryTracker::GetOwnerBytes(5), 0u);
    checked.Free(block);
    EXPECT_TRUE(checked.Realloc(nullptr, 0) == nullptr);
    checked.Free(nullptr);
    vlx::ShutdownAllocator();
    EXPECT_FALSE(ReportExists());

    const VLAllocator editor = Start("", true);
    // Editor mode on its own does replace the plain functions.
    EXPECT_NE(editor.Alloc, plain.Alloc);
}

enum class Trigger { Release, Resize, CheckAll };

// One corruption scenario: which family made the block, whether the byte just before it or just
// after it is overwritten, which call should notice, and the word the message must contain.
struct GuardCase {
    const char* name;
    bool resizable;
    bool front;
    Trigger trigger;
    const char* where; // null: no message
};

// The last row shows that CheckAll looks only at Realloc blocks: damage after an Alloc block goes
// unreported there.
const GuardCase kGuardCases[] = {
    {"Alloc block, byte after, Free", false, false, Trigger::Release, "after"},
    {"Alloc block, byte before, Free", false, true, Trigger::Release, "before"},
    {"Realloc block, byte after, Realloc(p, 0)", true, false, Trigger::Release, "after"},
    {"Realloc block, byte after, resize", true, false, Trigger::Resize, "after"},
    {"Realloc block, byte before, resize", true, true, Trigger::Resize, "before"},
    {"Realloc block, byte after, CheckAll", true, false, Trigger::CheckAll, "after"},
    {"Realloc block, byte before, CheckAll", true, true, Trigger::CheckAll, "before"},
    {"Alloc block, byte after, CheckAll leaves it out", false, false, Trigger::CheckAll, nullptr},
};

TEST_F(AllocatorTest, DamagedGuardShowsTheCorruptionMessage)
{
    for (const GuardCase& c : kGuardCases) {
        SCOPED_TRACE(c.name);
        const VLAllocator a = Start("TRACKLEAKS=1\nCHECKMEM=1\n");
        // boxes_ is cleared after Start, so only messages from this case are counted.
        boxes_.clear();
        // Owner 0x2A must appear as lowercase hex "2a" in the message.
        VLMemoryTracker::PushOwner(0x2A);
        auto* p = static_cast<unsigned char*>(c.resizable ? a.Realloc(nullptr, 24) : a.Alloc(24));
        VLMemoryTracker::PopOwner();
        // One byte past the 24 usable bytes, or one byte before them, lands in a guard.
        unsigned char* damaged = c.front ? p - 1 : p + 24;
        *damaged = 0;
        switch (c.trigger) {
        case Trigger::Release:
            if (c.resizable) a.Realloc(p, 0);
            else a.Free(p);
            p = nullptr;
            break;
        case Trigger::Resize:
            p = static_cast<unsigned char*>(a.Realloc(p, 48));
            break;
        case Trigger::CheckAll:
            VLMemoryTracker::CheckAll();
            *damaged = 0xAB;
            break;
        }
        // Messages up to this point are what the trigger caused; the release below must add none.
        const std::vector<Box> seen = boxes_;
        if (p && c.resizable) a.Realloc(p, 0);
        else if (p) a.Free(p);
        // The resize wrote whole guards at the block's new place.
        EXPECT_EQ(boxes_.size(), seen.size());
        // The blocks the message made are listed like any other.
        vlx::ShutdownAllocator();
        const std::vector<std::string> lines = Lines(dir_.Read("leaks.txt"));
        ASSERT_GE(lines.size(), 3u);
        // Total leaks must equal remaining allocated plus remaining reallocated, whatever the
        // message left live.
        EXPECT_EQ(FigureOf(lines[0]), FigureOf(lines[1]) + FigureOf(lines[2]));
        if (!c.where) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text,
                  std::string("Memory ") + c.where + " block is corrupted.\nBlock size:24 Unit owner:2a\nBlock creation stack:\n");
        EXPECT_EQ(seen[0].caption, "Memory corruption");
    }
}

TEST_F(AllocatorTest, UnownedBlockReadsFfffffffInTheMessage)
{
    const VLAllocator a = Start("TRACKLEAKS=1\nCHECKMEM=1\n");
    // No owner is pushed, so owner -1 prints in the message as 32-bit hex.
    auto* p = static_cast<unsigned char*>(a.Alloc(3));
    // p[3] is the first byte past a 3-byte block.
    p[3] = 0;
    a.Free(p);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Memory after block is corrupted.\nBlock size:3 Unit owner:ffffffff\nBlock creation stack:\n");
}

TEST_F(AllocatorTest, OperatorNewBlocksOutliveAChangeOfAllocator)
{
    // Four allocator setups in turn: the first block is made with no allocator installed, the
    // second under the guarded tracker and the third in editor mode. All three are deleted under a
    // fourth setup that tracks leaks without guards.
    vlx::InstallAllocator(nullptr);
    auto* early = new std::vector<int>(100, 7);
    Start("TRACKLEAKS=1\nCHECKMEM=1\n");
    auto* guarded = new std::vector<int>(100, 8);
    Start("", true);
    auto* shortForm = new std::string(100, 's');
    Start("TRACKLEAKS=1\n");
    delete early;
    delete guarded;
    delete shortForm;
    vlx::ShutdownAllocator();
    // Blocks of an ended session are returned to their heap without touching
    // the figures of the running one.
    EXPECT_EQ(dir_.Read("leaks.txt"), SummaryOf({0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(boxes_.empty());

    // A zero-size new must still return a non-null pointer, and deleting null must be accepted.
    void* empty = ::operator new(0);
    EXPECT_TRUE(empty != nullptr);
    ::operator delete(empty);
    ::operator delete(nullptr);
    // volatile keeps the SIZE_MAX request from being seen as a constant. The nothrow form must
    // return null and the throwing array form must throw bad_alloc.
    volatile std::size_t huge = SIZE_MAX;
    EXPECT_TRUE(::operator new(huge, std::nothrow) == nullptr);
    EXPECT_THROW(static_cast<void>(::operator new[](huge)), std::bad_alloc);
}

TEST_F(AllocatorTest, LongReportDirectoryWritesNoReport)
{
    Start("TRACKLEAKS=1\n");
    // Adding 300 characters makes the directory too long, and then no leaks.txt appears in the
    // folder.
    const std::string longDirectory = reportDirectory_ + std::string(300, 'x') + "\\";
    VLMemoryTracker::SetReportDirectory(longDirectory.c_str());
    vlx::ShutdownAllocator();
    EXPECT_FALSE(ReportExists());
}

} // namespace
