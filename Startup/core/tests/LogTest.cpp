/*
 * Tests VLLog. Each line is a level name, " : " and the text, ended by CRLF, and goes to log.txt
 * on the in-memory file system while the LogOnDisk property is on or the core is in editor mode.
 * It also goes to a callback when one is set. SetUp adds the file system, a properties recorder
 * and a Lua recorder to a fake core and runs Init stages 0 to 2, which register the property and
 * the VLLog Lua library. DiskOn then sets the property through its registered value pointer. Other
 * tests cover lines held during start-up, restarting the file, several threads and the script
 * window rule.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/FakeCore.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/RecordingLua.h"
#include "tests/support/RecordingProperties.h"
#include "core/HostCore.h"
#include "core/VLLog.h"

namespace {

using vlx::VLLog;

const char* const kLogPath = "C:\\velmora\\log.txt";

struct CallbackLine {
    std::string text;
    int level;
    int extra;
};
// Global because the callback is a plain function pointer with no context argument.
std::vector<CallbackLine> g_lines;

void RecordLine(const char* text, int level, int extra) { g_lines.push_back({text, level, extra}); }

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared for each test, since g_lines outlives the fixture.
        g_lines.clear();
        core.Add(&files);
        core.Add(&properties);
        core.Add(&lua);
        // A fresh log for each test, taken through stages 0, 1 and 2 in order before any line is
        // written.
        log = new VLLog();
        log->Init(0);
        log->Init(1);
        log->Init(2);
    }
    void TearDown() override { delete log; }

    // What the properties manager does when the project stores the value.
    void DiskOn() { *static_cast<bool*>(properties.registered.back().value) = true; }

    vlxtest::FakeCore core;
    vlxtest::MemoryFileSystem files;
    vlxtest::RecordingProperties properties;
    vlxtest::RecordingLua lua;
    VLLog* log = nullptr;
};

TEST_F(LogTest, LinesCarryTheLevelNameAndEndInCrLf)
{
    DiskOn();
    struct Case {
        int level;
        const char* line;
    };
    // Levels 0 to 2 have their own names, while 3, any higher level and negative levels all print
    // LUA. ERR and LUA are padded to four characters, so the colons line up.
    const Case cases[] = {
        {0, "INFO : zero\r\n"},
        {1, "WARN : one\r\n"},
        {2, "ERR  : two\r\n"},
        {3, "LUA  : three\r\n"},
        {9, "LUA  : nine\r\n"},
        {-1, "LUA  : minus\r\n"},
    };
    const char* texts[] = {"zero", "one", "two", "three", "nine", "minus"};
    std::string expected;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        log->Write(texts[i], cases[i].level, 0);
        expected += cases[i].line;
    }
    EXPECT_EQ(files.Text(kLogPath), expected);
    // No file handle is left open after writing.
    EXPECT_EQ(files.OpenHandles(), 0u);
}

TEST_F(LogTest, TextIsWrittenUnchanged)
{
    DiskOn();
    log->Write("a\nb : 100%s", 0, 0);
    // The text is not used as a format string: the % sequence and the inner newline pass through
    // as they are.
    EXPECT_EQ(files.Text(kLogPath), "INFO : a\nb : 100%s\r\n");
}

TEST_F(LogTest, ErrorWritesAnErrLineWithoutItsCode)
{
    DiskOn();
    log->SetCallback(RecordLine);
    // Error returns 0 and writes at level 2. Its code reaches neither the file nor the callback,
    // whose extra is 0.
    EXPECT_EQ(log->Error("disk full", 42), 0);
    EXPECT_EQ(files.Text(kLogPath), "ERR  : disk full\r\n");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].level, 2);
    EXPECT_EQ(g_lines[0].extra, 0);
}

TEST_F(LogTest, WithDiskAndEditorOffOnlyTheCallbackHearsLines)
{
    log->SetCallback(RecordLine);
    EXPECT_EQ(log->Write("first", 1, 2), 0);
    log->Write("second", 3, 1);
    // With the property off and no editor mode, log.txt is not even opened.
    EXPECT_FALSE(files.Has(kLogPath));
    EXPECT_TRUE(files.opens.empty());
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0].text, "first");
    EXPECT_EQ(g_lines[0].level, 1);
    EXPECT_EQ(g_lines[0].extra, 2);
    EXPECT_EQ(g_lines[1].extra, 1);
}

// While the program starts, lines the disk did not take are kept (the last
// ones only): the disk gets them ahead of its next line; a start-up that fails
// takes them without touching log.txt.
TEST_F(LogTest, HeldLinesReachTheDiskInOrderBeforeTheNextLineOrTheCaller)
{
    // While lines are held, a line the disk does not take is kept.
    log->HoldLines(true);
    log->Write("before the property", 1, 0);
    EXPECT_FALSE(files.Has(kLogPath));
    DiskOn();
    log->Write("after it", 0, 0);
    // The kept line is written ahead of the new one.
    EXPECT_EQ(files.Text(kLogPath), "WARN : before the property\r\nINFO : after it\r\n");

    *static_cast<bool*>(properties.registered.back().value) = false;
    for (size_t i = 0; i < VLLog::kHeldLineCount + 3; ++i) log->Write(("line " + std::to_string(i)).c_str(), 2, 0);
    const std::vector<std::string> taken = log->TakeHeldLines();
    ASSERT_EQ(taken.size(), VLLog::kHeldLineCount);
    EXPECT_EQ(taken.front(), "ERR  : line 3");
    EXPECT_EQ(taken.back(), "ERR  : line " + std::to_string(VLLog::kHeldLineCount + 2));
    // Taking the lines empties the store.
    EXPECT_TRUE(log->TakeHeldLines().empty());
    // Taking held lines never writes them to log.txt.
    EXPECT_EQ(files.Text(kLogPath), "WARN : before the property\r\nINFO : after it\r\n");

    // Not holding, nothing is kept.
    log->HoldLines(false);
    log->Write("dropped", 2, 0);
    EXPECT_TRUE(log->TakeHeldLines().empty());
}

// A start that ends with the disk log on writes what it held, though no later
// line comes; with the disk log off the held lines are forgotten.
TEST_F(LogTest, HeldLinesReachTheDiskWhenHoldingEndsWithTheDiskOn)
{
    log->HoldLines(true);
    log->Write("forgotten", 2, 0);
    // Holding ends with the disk off, so the held line is dropped.
    log->HoldLines(false);
    EXPECT_FALSE(files.Has(kLogPath));

    log->HoldLines(true);
    log->Write("module refused", 2, 0);
    DiskOn();
    log->HoldLines(false);
    EXPECT_EQ(files.Text(kLogPath), "ERR  : module refused\r\n");
}

TEST_F(LogTest, EditorModeWritesWithoutTheProperty)
{
    core.SetEditorMode(true);
    // In editor mode lines are written without DiskOn.
    log->Write("edit", 0, 0);
    EXPECT_EQ(files.Text(kLogPath), "INFO : edit\r\n");
}

TEST_F(LogTest, FirstLineAfterStartOrUnloadStartsTheFileAfresh)
{
    files.files[kLogPath] = "old run\r\n";
    DiskOn();
    // The first write replaces the old run's text; later writes append.
    log->Write("a", 0, 0);
    log->Write("b", 0, 0);
    EXPECT_EQ(files.Text(kLogPath), "INFO : a\r\nINFO : b\r\n");

    log->Release(2); // a project reload begins with an unload
    log->Init(2);
    DiskOn();
    log->Write("c", 0, 0);
    EXPECT_EQ(files.Text(kLogPath), "INFO : c\r\n");

    std::vector<int> modes;
    for (const auto& open : files.opens) modes.push_back(open.second);
    // The open modes are 1 for the first write after the start, 2 for the appending write, and 1
    // again after the unload and Init(2).
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 1}));
}

TEST_F(LogTest, DeletedFileLosesLinesUntilTheNextRestart)
{
    DiskOn();
    log->Write("a", 0, 0);
    files.DeleteFile(kLogPath);
    // Once the file is deleted, lines are lost rather than creating a new file.
    log->Write("lost", 0, 0);
    EXPECT_FALSE(files.Has(kLogPath));
    // Release(2) makes the restart pending again, so the next line creates the file afresh.
    log->Release(2);
    log->Write("back", 0, 0);
    EXPECT_EQ(files.Text(kLogPath), "INFO : back\r\n");
}

TEST_F(LogTest, FailedOpenKeepsTheRestartPending)
{
    files.files[kLogPath] = "old run\r\n";
    DiskOn();
    files.failOpens = true;
    log->SetCallback(RecordLine);
    // The line still reaches the callback. Because the open failed, the restart stays pending, so
    // the next successful write still replaces the old run's text.
    log->Write("dropped", 0, 0);
    EXPECT_EQ(g_lines.size(), 1u);
    files.failOpens = false;
    log->Write("kept", 0, 0);
    EXPECT_EQ(files.Text(kLogPath), "INFO : kept\r\n");
}

TEST_F(LogTest, NullTextLogsAnEmptyLine)
{
    DiskOn();
    log->SetCallback(RecordLine);
    // A null text writes the level name with nothing after it and gives the callback an empty
    // string.
    log->Write(nullptr, 0, 0);
    log->Error(nullptr, 1);
    EXPECT_EQ(files.Text(kLogPath), "INFO : \r\nERR  : \r\n");
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0].text, "");
}

TEST_F(LogTest, StagesRegisterThePropertyAndTheLibrary)
{
    ASSERT_EQ(properties.registered.size(), 1u);
    const vlx::VLPropertyDesc& desc = properties.registered[0];
    EXPECT_EQ(desc.type, vlx::VL_PROP_BOOL);
    EXPECT_EQ(desc.label, "Log on disk");
    EXPECT_EQ(desc.key, "LogOnDisk");
    EXPECT_EQ(desc.category, "General");
    EXPECT_EQ(desc.id, 0x00087969992F0616ull);
    EXPECT_EQ(desc.updater, nullptr);
    // The disk switch starts off.
    EXPECT_FALSE(*static_cast<bool*>(desc.value));

    // Running Init(2) again registers the property a second time.
    log->Init(2);
    EXPECT_EQ(properties.registered.size(), 2u);

    ASSERT_EQ(lua.libraries.count("VLLog"), 1u);
    vlx::VLLuaLibrary* library = lua.libraries["VLLog"];
    // The log object itself is the Lua library, with one function, Log, and no constants.
    EXPECT_EQ(library, static_cast<vlx::VLLuaLibrary*>(log));
    EXPECT_EQ(vlxtest::RecordingLua::FunctionNames(library), std::vector<std::string>{"Log"});
    EXPECT_EQ(vlxtest::RecordingLua::ConstantCount(library), 0u);
}

TEST_F(LogTest, StageZeroClearsCallbackAndDiskSwitch)
{
    DiskOn();
    log->SetCallback(RecordLine);
    // Init(0) clears the callback and sets the disk switch back off.
    log->Init(0);
    log->Write("quiet", 0, 0);
    EXPECT_TRUE(g_lines.empty());
    EXPECT_FALSE(files.Has(kLogPath));
}

TEST_F(LogTest, AnswersOnlyItsInterface)
{
    core.Add(log);
    vlx::IVLLog* found = vlx::HostQuery<vlx::IVLLog>();
    EXPECT_EQ(found, static_cast<vlx::IVLLog*>(log));

    void* out = &out;
    const vlx::u64 other = vlx::VLID_IVLFile;
    // Only IVLLog is answered; the file interface gets 2 and a null out.
    EXPECT_EQ(log->QueryInterface(&other, &out), 2);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(VLLog::Instance(), log);
}

TEST_F(LogTest, LinesFromSeveralThreadsStayWhole)
{
    DiskOn();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            // Four threads write 50 lines each at the same time.
            for (int i = 0; i < 50; ++i) log->Write(("thread " + std::to_string(t)).c_str(), 0, 0);
        });
    }
    for (std::thread& thread : threads) thread.join();

    const std::string text = files.Text(kLogPath);
    size_t lines = 0;
    for (size_t p = 0; p < text.size(); ++lines) {
        const size_t end = text.find("\r\n", p);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(p, end - p);
        EXPECT_EQ(line.substr(0, 14), "INFO : thread ");
        // Every line is "INFO : thread " plus one digit, 15 characters in all, so a line mixed
        // with another thread's text would fail here.
        EXPECT_EQ(line.size(), 15u);
        p = end + 2;
    }
    // All 200 lines must arrive.
    EXPECT_EQ(lines, 200u);
}

TEST(LogScriptWindow, WindowRules)
{
    struct Case {
        bool given;
        double value;
        int window;
        bool valid;
    };
    // Windows past the int range are invalid like any other, not wrapped onto 0-3.
    const Case cases[] = {
        {false, 0, 1, true},          {true, 0, 0, true},           {true, 3, 3, true},
        {true, 3.9, 3, true},         {true, -0.5, 0, true},        {true, 4, 0, false},
        {true, 7, 0, false},          {true, -1, 0, false},         {true, 4294967297.0, 0, false},
        {true, 4294967296.0, 0, false}, {true, -4294967295.0, 0, false}, {true, 1e300, 0, false},
        {true, std::nan(""), 0, false}, {true, -HUGE_VAL, 0, false},
    };
    // Without a value the window is 1. A given value is truncated toward zero, so 3.9 gives 3 and
    // -0.5 gives 0. Anything outside 0 to 3 after truncation, NaN included, is rejected with the
    // window set to 0.
    for (const Case& c : cases) {
        int window = -5;
        EXPECT_EQ(VLLog::ScriptWindow(c.given, c.value, &window), c.valid) << c.value;
        EXPECT_EQ(window, c.window) << c.value;
    }
}

TEST(LogWithoutServices, StagesAndWritesNeedNoCoreServices)
{
    // The fake core holds no services, yet the stages and an editor-mode write still return 0.
    vlxtest::FakeCore core;
    core.SetEditorMode(true);
    VLLog log;
    log.Init(0);
    log.Init(1);
    log.Init(2);
    EXPECT_EQ(log.Write("nowhere", 0, 0), 0);
    EXPECT_EQ(log.Release(2), 0);
}

} // namespace
