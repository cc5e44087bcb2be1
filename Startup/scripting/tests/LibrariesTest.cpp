/*
 * Runs the engine's script libraries VLCore, VLLog, VLTime, math and VLFileManager inside script
 * states built by LuaFixture, and checks the values, log lines and reports they produce. Each test
 * makes a state with NewScript, loads a library with require through Run, and reads results as
 * text through Eval, which turns numbers, strings, booleans and nil into text and any other value
 * into its type name. Errors a library reports collect in s_reports, each starting with the script
 * file and line that Prefix builds. Log lines are caught by CollectWindow into g_lines, which the
 * log test clears before it installs the callback.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <lua.hpp>
#include <vector>
#include "LuaFixture.h"
#include "core/VLLog.h"
#include "core/VLQuitRequest.h"
#include "core/VLRandomGenerator.h"
#include "vlx/IVLLog.h"

namespace {

using vlxtest::LuaFixture;

// Filled in call order by CollectWindow, so a test must clear it before installing the callback or
// it sees earlier lines.
std::vector<std::pair<std::string, int>> g_lines; // text and window of each log line

// Log callback that keeps the text and the third argument, the window, and ignores the second
// argument.
void CollectWindow(const char* text, int, int extra) { g_lines.emplace_back(text, extra); }

class LibrariesTest : public LuaFixture {
protected:
    // Start of a report raised on the given line of the chunk Run loads, whose name is the project
    // folder followed by test.lua; Prefix(1) is that folder, then test.lua:1:.
    std::string Prefix(int line) const { return EngineDir() + "test.lua:" + std::to_string(line) + ":"; }
};

TEST_F(LibrariesTest, CoreLibrary)
{
    lua_State* L = NewScript();
    EXPECT_EQ(Run(L, "require('VLCore')"), "");
    EXPECT_EQ(Eval(L, "VLCore.GetVersion()"), "90139");
    EXPECT_EQ(Eval(L, "VLCore.EditorMode()"), "false");
    // Editor mode is read at call time, so the state that already required VLCore sees the change.
    core_->SetEditorMode(true);
    EXPECT_EQ(Eval(L, "VLCore.EditorMode()"), "true");
    // BeginLoad and EndLoad push no results at all.
    EXPECT_EQ(Eval(L, "select('#', VLCore.BeginLoad())"), "0");
    EXPECT_EQ(Eval(L, "select('#', VLCore.EndLoad())"), "0");
}

TEST_F(LibrariesTest, LogLinesCarryTheScriptLevelAndWindow)
{
    g_lines.clear();
    vlx::VLLog::Instance()->SetCallback(CollectWindow);
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "require('VLLog')"), "");
    // Sets a unit with index -1 and a vector of three zero components as globals, so Log can be
    // given values of the binding's own types.
    lua->PushUnit(L, -1);
    lua_setglobal(L, "u");
    const float xyz[3] = {};
    lua->PushVector3(L, xyz);
    lua_setglobal(L, "v");
    ASSERT_EQ(Run(L, "VLLog.Log(true) VLLog.Log(nil, 0) VLLog.Log(u, 3) VLLog.Log(v) VLLog.Log(2.5) "
                     "VLLog.Log('x', 7) VLLog.Log('y', -1) VLLog.Log({}) VLLog.Log(print)"),
              "");
    // Non-strings log as their value (true, nil, 2.5) or their kind (unit, struct, table,
    // function). Windows 0 and 3 are kept, 7 and -1 fall back to window 0, and with no window
    // argument the line goes to window 1.
    const std::vector<std::pair<std::string, int>> expected = {
        {"true", 1}, {"nil", 0}, {"unit", 3}, {"struct", 1}, {"2.5", 1},
        {"x", 0},    {"y", 0},   {"table", 1}, {"function", 1},
    };
    EXPECT_EQ(g_lines, expected);
    EXPECT_EQ(s_reports, (std::vector<std::string>{Prefix(1) + "Invalid log window index.",
                                                   Prefix(1) + "Invalid log window index."}));
    // On disk a script line has the level name "LUA " and then " : ".
    core_->SetEditorMode(true);
    ASSERT_EQ(Run(L, "VLLog.Log(true)"), "");
    // The text is searched anywhere in log.txt, with the CR LF the file writes after it.
    EXPECT_NE(dir_.Read("log.txt").find("LUA  : true\r\n"), std::string::npos);
}

TEST_F(LibrariesTest, TimeLibrary)
{
    lua_State* L = NewScript();
    // GetLocalTime returns a binding structure rather than a table, so its kind is checked with
    // the binding's GetType instead of Lua's type().
    ASSERT_EQ(Run(L, "require('VLTime') t = VLTime.GetLocalTime()"), "");
    EXPECT_EQ(Eval(L, "type(VLTime.GetTime())"), "number");
    vlx::LuaValueType type = vlx::LUA_VALUE_NIL;
    lua_getglobal(L, "t");
    lua->GetType(L, -1, &type);
    lua_pop(L, 1);
    EXPECT_EQ(type, vlx::LUA_VALUE_STRUCTURE);
    EXPECT_EQ(Eval(L, "t.month >= 1 and t.month <= 12 and t.day >= 1 and t.day <= 31"), "true");
    EXPECT_EQ(Eval(L, "t.year >= 2000 and t.hour < 24 and t.minute < 60 and t.second < 60 and t.millisecond < 1000"),
              "true");
    // A field the structure does not have reads as nil rather than raising.
    EXPECT_EQ(Eval(L, "t.dayOfYear"), "nil");
}

TEST_F(LibrariesTest, MathRandomDrawsFromTheEngineGenerator)
{
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "require('math') math.randomseed(1)"), "");
    // The generator's first draw after seed 1 is 41.
    EXPECT_EQ(Eval(L, "math.random() * 32767"), "41");
    // Seeding from C++ restarts the same stream; with Lua's floor(r*m)+1 mapping, the draw that
    // scaled to 41 above gives 42 for math.random(32767).
    vlx::RandomSeed(1);
    EXPECT_EQ(Eval(L, "math.random(32767)"), "42");
    // An interval holding one value returns that value; a reversed interval raises Lua's own
    // error.
    EXPECT_EQ(Eval(L, "math.random(5, 5)"), "5");
    EXPECT_NE(Run(L, "math.random(3, 1)").find("interval is empty"), std::string::npos);
    // Reseeding from a script reseeds the stream the engine draws from.
    ASSERT_EQ(Run(L, "math.randomseed(1)"), "");
    EXPECT_EQ(vlx::RandomNext(), 41u);
}

TEST_F(LibrariesTest, FileManagerListsSortsAndReports)
{
    namespace fs = std::filesystem;
    // Sub is a directory, so it is listed with . and .. ahead of the files in every order below.
    fs::create_directories(fs::path(dir_.Path()) / "data" / "Sub");
    dir_.Write("data/b.TXT", "12345");
    dir_.Write("data/a.lua", "1");
    dir_.Write("data/C.dat", "123");
    // GetVLXPath and GetVLXIndex read entry 0, whose path is set here to Project.vlx in the test
    // folder.
    vlx::VLSerialize::Instance()->GetVLXEntry(0)->path = EngineDir() + "Project.vlx";
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "require('VLFileManager') require('table')"), "");
    // By name, directories come first and then files regardless of letter case; by size the files
    // go 1, 3, 5 bytes; by extension Sub, having none, leads. The folder in the pattern also
    // matches in any case (DATA).
    EXPECT_EQ(Eval(L, "table.concat(VLFileManager.FindFiles('data\\\\*', SORT_FIND_FILES_BY_NAME), ',')"),
              ".,..,Sub,a.lua,b.TXT,C.dat");
    EXPECT_EQ(Eval(L, "table.concat(VLFileManager.FindFiles('data\\\\*.*', SORT_FIND_FILES_BY_SIZE), ',')"),
              ".,..,Sub,a.lua,C.dat,b.TXT");
    EXPECT_EQ(Eval(L, "table.concat(VLFileManager.FindFiles('DATA\\\\*', SORT_FIND_FILES_BY_EXT), ',')"),
              "Sub,.,..,C.dat,a.lua,b.TXT");
    // An unknown sort value, 7, still lists all six entries.
    EXPECT_EQ(Eval(L, "#VLFileManager.FindFiles('data\\\\*', 7)"), "6");
    // A missing file gives a number, not an error or a report.
    EXPECT_EQ(Eval(L, "VLFileManager.GetFileAttributes('nowhere.txt')"), "1024");
    // Both the folders and the extension are removed.
    EXPECT_EQ(Eval(L, "VLFileManager.ExtractFileName('c:\\\\x\\\\name.ext')"), "name");
    EXPECT_EQ(Eval(L, "VLFileManager.GetVLXPath(0)"), EngineDir());
    // An index past the list returns nothing and adds the first report.
    EXPECT_EQ(Eval(L, "select('#', VLFileManager.GetVLXPath(99))"), "0");
    // Matching is exact in letter case: project.VLX is not found (-1) while Project.vlx is entry
    // 0.
    EXPECT_EQ(Eval(L, "VLFileManager.GetVLXIndex('project.VLX')"), "-1");
    EXPECT_EQ(Eval(L, "VLFileManager.GetVLXIndex('Project.vlx')"), "0");
    dir_.Write("blocker", "");
    // blocker is a regular file, so no directory can be made below it and the call returns false.
    EXPECT_EQ(Eval(L, "VLFileManager.CreateDirectory('blocker\\\\deeper\\\\', true)"), "false");
    EXPECT_EQ(Eval(L, "VLFileManager.CreateDirectory('made\\\\two\\\\three', true)"), "true");
    EXPECT_TRUE(fs::is_directory(fs::path(dir_.Path()) / "made" / "two" / "three"));
    EXPECT_EQ(Eval(L, "VLFileManager.DeleteDirectory('made\\\\two\\\\three')"), "true");
    // A file that cannot be opened returns nothing and reports its full engine path.
    EXPECT_EQ(Eval(L, "select('#', VLFileManager.LoadInCache('missing.bin'))"), "0");
    // With nil for the other arguments the text returns unchanged, | included; a table as the
    // first argument returns nothing and reports.
    EXPECT_EQ(Eval(L, "VLFileManager.AdjustPath('a\\\\x.png|b.png', nil, nil)"), "a\\x.png|b.png");
    EXPECT_EQ(Eval(L, "select('#', VLFileManager.AdjustPath({}, nil, nil))"), "0");
    // Reports arrive in the order of the failing calls.
    EXPECT_EQ(s_reports, (std::vector<std::string>{Prefix(1) + "Vlx index out of range",
                                                   Prefix(1) + "Unable to open " + EngineDir() + "missing.bin",
                                                   Prefix(1) + "AdjustPath: argument #1 is invalid."}));
}

// Patterns far longer than any name, and a listing asked for while the
// program quits: the one finds what it can match up to the longest path the
// system takes and nothing past it, the other stops.
TEST_F(LibrariesTest, FileManagerListingsOfLongPatternsAndWhileQuitting)
{
    dir_.Write("data/abc.txt", "1");
    dir_.Write("data/b.txt", "1");
    vlx::VLSerialize::Instance()->GetVLXEntry(0)->path = EngineDir() + "Project.vlx";
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "require('VLFileManager') require('table') require('string')"), "");
    // Each pattern is built inside the script with string.rep, so only the short expression
    // crosses from C++; found is the comma-joined listing, empty when nothing matches.
    const struct {
        const char* pattern;
        const char* found;
    } cases[] = {
        {"'data\\\\a' .. ('*'):rep(30000) .. '.txt'", "abc.txt"},
        {"'data\\\\' .. ('?'):rep(30000)", ""},
        {"'data\\\\' .. ('*?'):rep(15000)", ""},
        {"'data\\\\' .. ('*'):rep(30000) .. '?.txt'", "abc.txt,b.txt"},
        {"'data\\\\' .. ('*'):rep(200000)", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(L, std::string("table.concat(VLFileManager.FindFiles(") + c.pattern + ", 1), ',')"), c.found)
            << c.pattern;
    }
    // While a quit request is raised a listing comes back empty; once cleared, the same call lists
    // ., .., abc.txt and b.txt.
    vlx::VLQuitRequest::Raise();
    EXPECT_EQ(Eval(L, "#VLFileManager.FindFiles('data\\\\*')"), "0");
    vlx::VLQuitRequest::Clear();
    EXPECT_EQ(Eval(L, "#VLFileManager.FindFiles('data\\\\*')"), "4");
}

} // namespace
