/*
 * Checks the statistics file that VLProfiler writes from script-call samples. The fixture
 * registers an in-memory file system with a fake core and hands the profiler a frame source and a
 * unit-name source. Each test adds samples, calls WriteStatistics, and then reads back the text
 * stored at the statistics path. TableRows cuts one table's rows out of that text, so a test can
 * check a single table without matching the whole file.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/support/MemoryFileSystem.h"
#include "core/VLProfiler.h"
#include "tests/support/FakeCore.h"

namespace {

using vlx::VLProfiler;

const char* const kStatisticsPath = "C:\\velmora\\statistics.log";
// Table widths: 80 is the five pipes plus cells of 24, 24, 9 and 18 characters; 30 is three pipes
// plus the 9-character frame cell and the 18-character time cell.
const std::string kRule80(80, '-');
const std::string kRule30(30, '-');

// The frame source is a plain function with no state, so the current frame lives in this global;
// SetUp resets it to 0 so no test sees another's frame.
vlx::u32 g_frame = 0;
vlx::u32 CurrentFrame() { return g_frame; }

// Only units 5 and 6 have names, and all others give an empty cell; the name for 6 is 30
// characters, so it checks that the 24-character cell cuts it.
std::string NameOfUnit(vlx::s32 index)
{
    if (index == 5) return "Hero";
    if (index == 6) return "AVeryLongUnitNameThatIsCutAt24";
    return "";
}

// Every line, the last included, ends with CRLF, the line end the written file is compared
// against.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The lines of one table: the rows between its header's closing rule and the
// rule that ends it.
std::vector<std::string> TableRows(const std::string& text, const std::string& title, const std::string& rule)
{
    std::vector<std::string> lines;
    for (size_t p = 0; p < text.size();) {
        const size_t end = text.find("\r\n", p);
        lines.push_back(text.substr(p, end - p));
        p = end + 2;
    }
    std::vector<std::string> rows;
    size_t i = 0;
    while (i < lines.size() && lines[i] != title) ++i;
    i += 4; // title, rule, header, rule
    for (; i < lines.size() && lines[i] != rule; ++i) rows.push_back(lines[i]);
    return rows;
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core.Add(&files);
        g_frame = 0;
        profiler.SetFrameSource(CurrentFrame);
        profiler.SetUnitNameSource(NameOfUnit);
    }

    // The frame is set before the sample is added, so the sample records this frame.
    void Call(const char* function, vlx::s32 unit, vlx::u32 frame, double seconds)
    {
        g_frame = frame;
        profiler.AddNamedSample(VLProfiler::kScriptCall, function, unit, seconds);
    }

    vlxtest::FakeCore core;
    vlxtest::MemoryFileSystem files;
    VLProfiler profiler;
};

// A sample that is not a named sample does not open the file, so the earlier contents stay as they
// were.
TEST_F(ProfilerTest, WithoutScriptCallsNothingIsWritten)
{
    files.files[kStatisticsPath] = "earlier run";
    profiler.AddSample(VLProfiler::kManagerUpdate, 3, 0.5);
    profiler.WriteStatistics();
    EXPECT_EQ(files.Text(kStatisticsPath), "earlier run");
    EXPECT_TRUE(files.opens.empty());
}

// The frame table sums the calls in each frame, so frame 7 gives 0.001 + 0.003 = 0.004. It holds
// one row per frame from 0 up to the highest frame seen, so frames up to 9 give ten rows, eight of
// them zero rows.
TEST_F(ProfilerTest, StatisticsLayout)
{
    Call("OnClick", -1, 7, 0.001);
    Call("OnUpdate", -1, 7, 0.003);
    Call("OnTimer", -1, 9, 0.002);
    profiler.WriteStatistics();

    const std::string row0 = "|0        |0                 |";
    const std::string expected = Lines({
        "Velmora profiler statistics",
        "",
        "Lua calls statistics",
        "---------------------",
        "",
        "Highest times:",
        kRule80,
        "|Function                |Unit                    |Frame    |Time              |",
        kRule80,
        "|OnUpdate                |                        |7        |0.003             |",
        "|OnTimer                 |                        |9        |0.002             |",
        "|OnClick                 |                        |7        |0.001             |",
        kRule80,
        "",
        "Highest frame times:",
        kRule30,
        "|Frame    |Time              |",
        kRule30,
        "|7        |0.004             |",
        "|9        |0.002             |",
        row0, row0, row0, row0, row0, row0, row0, row0,
        kRule30,
    });
    EXPECT_EQ(files.Text(kStatisticsPath), expected);
    EXPECT_EQ(files.opens.size(), 1u);
    EXPECT_EQ(files.opens[0].second, 1);
    EXPECT_EQ(files.OpenHandles(), 0u);
}

// Cells are cut to their width: the 30-character name keeps 24 characters, and frame 1234567890
// keeps its first nine digits, the same text as frame 123456789. The time 123456789.0 prints with
// six significant digits, and rows are sorted by time, highest first.
TEST_F(ProfilerTest, CellsArePaddedOrCut)
{
    Call("AFunctionNameOfThirtyCharsXYZ0", 6, 123456789, 1e-05);
    Call("Short", 5, 1234567890, 123456789.0);
    profiler.WriteStatistics();
    const std::vector<std::string> rows = TableRows(files.Text(kStatisticsPath), "Highest times:", kRule80);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "|Short                   |Hero                    |123456789|1.23457e+08       |");
    EXPECT_EQ(rows[1], "|AFunctionNameOfThirtyCha|AVeryLongUnitNameThatIsC|123456789|1e-05             |");
}

// Call i takes i milliseconds in frame i, so the kept hundred are frames 51 to 150, and each
// table's rows run from 0.15 down to 0.051.
TEST_F(ProfilerTest, TablesKeepTheHundredHighest)
{
    for (int i = 1; i <= 150; ++i) Call("f", -1, static_cast<vlx::u32>(i), i * 0.001);
    profiler.WriteStatistics();
    const std::string text = files.Text(kStatisticsPath);

    const std::vector<std::string> calls = TableRows(text, "Highest times:", kRule80);
    ASSERT_EQ(calls.size(), 100u);
    EXPECT_EQ(calls.front(), "|f                       |                        |150      |0.15              |");
    EXPECT_EQ(calls.back(), "|f                       |                        |51       |0.051             |");

    const std::vector<std::string> frames = TableRows(text, "Highest frame times:", kRule30);
    ASSERT_EQ(frames.size(), 100u);
    EXPECT_EQ(frames.front(), "|150      |0.15              |");
    EXPECT_EQ(frames.back(), "|51       |0.051             |");
}

// The frame table is capped at 100 rows. The single late frame leads it, and rows 1 to 99 are zero
// rows.
TEST_F(ProfilerTest, HighFrameNumbersNeedNoTableOfEveryFrame)
{
    Call("late", -1, 4000000000u, 0.25);
    profiler.WriteStatistics();
    const std::vector<std::string> frames =
        TableRows(files.Text(kStatisticsPath), "Highest frame times:", kRule30);
    ASSERT_EQ(frames.size(), 100u);
    EXPECT_EQ(frames[0], "|400000000|0.25              |"); // the cell cuts to nine characters
    EXPECT_EQ(frames[1], "|0        |0                 |");
    EXPECT_EQ(frames[99], "|0        |0                 |");
}

// Category 5 is not a script call, so it appears in neither table.
TEST_F(ProfilerTest, OnlyScriptCallsReachTheFile)
{
    profiler.AddNamedSample(5, "other", -1, 9.0);
    Call("call", -1, 0, 0.5);
    profiler.WriteStatistics();
    const std::string text = files.Text(kStatisticsPath);
    EXPECT_EQ(text.find("other"), std::string::npos);
    EXPECT_EQ(TableRows(text, "Highest times:", kRule80).size(), 1u);
    EXPECT_EQ(TableRows(text, "Highest frame times:", kRule30),
              std::vector<std::string>{"|0        |0.5               |"});
}

TEST_F(ProfilerTest, NamedSamplesNeedNoScriptCallToWriteTheFile)
{
    profiler.AddNamedSample(5, "other", -1, 1.0);
    profiler.WriteStatistics();
    const std::string text = files.Text(kStatisticsPath);
    EXPECT_TRUE(TableRows(text, "Highest times:", kRule80).empty());
    EXPECT_TRUE(TableRows(text, "Highest frame times:", kRule30).empty());
}

// Plain samples and named samples go to separate lists. A null function name is stored as an empty
// string, and unit 7 has no name.
TEST_F(ProfilerTest, SamplesAreKeptInOrder)
{
    profiler.AddSample(VLProfiler::kRender, VLProfiler::kRenderCollect, 0.1);
    profiler.AddSample(VLProfiler::kUnitScriptUpdate, 12, 0.2);
    Call("OnInit", 5, 3, 0.3);
    Call(nullptr, 7, 4, 0.4);

    ASSERT_EQ(profiler.Samples().size(), 2u);
    EXPECT_EQ(profiler.Samples()[0].category, 1);
    EXPECT_EQ(profiler.Samples()[0].id, static_cast<vlx::s32>(0x90000002u));
    EXPECT_EQ(profiler.Samples()[1].id, 12);
    EXPECT_EQ(profiler.Samples()[1].seconds, 0.2);

    ASSERT_EQ(profiler.NamedSamples().size(), 2u);
    EXPECT_EQ(profiler.NamedSamples()[0].functionName, "OnInit");
    EXPECT_EQ(profiler.NamedSamples()[0].unitName, "Hero");
    EXPECT_EQ(profiler.NamedSamples()[0].frame, 3u);
    EXPECT_EQ(profiler.NamedSamples()[1].functionName, "");
    EXPECT_EQ(profiler.NamedSamples()[1].unitName, "");
}

TEST_F(ProfilerTest, NoFileSystemOrNoOpenWritesNothing)
{
    Call("f", -1, 1, 0.1);
    files.failOpens = true;
    profiler.WriteStatistics();
    EXPECT_FALSE(files.Has(kStatisticsPath));

    vlxtest::FakeCore bare; // answers no IVLFile while it lives
    // failOpens is reset, so only the missing file system keeps the file from being written.
    files.failOpens = false;
    profiler.WriteStatistics();
    EXPECT_FALSE(files.Has(kStatisticsPath));
}

// A new profiler becomes the instance; with no sources set, the frame is 0 and the unit name is
// empty.
TEST(ProfilerDefaults, WithoutCoreFramesAreZeroAndUnitsUnnamed)
{
    VLProfiler profiler;
    EXPECT_EQ(VLProfiler::Instance(), &profiler);
    profiler.AddNamedSample(VLProfiler::kScriptCall, "f", 3, 0.1);
    EXPECT_EQ(profiler.NamedSamples()[0].frame, 0u);
    EXPECT_EQ(profiler.NamedSamples()[0].unitName, "");
}

} // namespace
