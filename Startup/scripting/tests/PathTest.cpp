/*
 * Checks how scripts locate and read files through the engine's path rules: VLLua.Include,
 * ExecuteFile, package.path built from SetLibraryDirectories, require, dofile and loadfile, the
 * constants and startup scripts, byte order marks, and VLUtils.HexaToNumber. Files are written
 * into the fixture's folder with WriteFile and code runs through LuaFixture's Run and Eval, with
 * reports checked against s_reports. Scripts name paths with backslashes and in a letter case
 * unlike the files on disk, so lookups are shown to ignore case.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <lua.hpp>
#include "LuaFixture.h"
#include "scripting/VLLuaUtils.h"

namespace {

using vlxtest::LuaFixture;

class PathTest : public LuaFixture {
protected:
    // Creates missing parent folders first, since paths such as Script/Helper.LUA name folders
    // that may not exist yet.
    void WriteFile(const std::string& relative, const std::string& text)
    {
        const std::filesystem::path path = std::filesystem::path(dir_.Path()) / relative;
        std::filesystem::create_directories(path.parent_path());
        dir_.Write(relative, text);
    }
    std::string Prefix(int line) const { return EngineDir() + "test.lua:" + std::to_string(line) + ":"; }
};

TEST_F(PathTest, IncludeRunsLuaFilesOfTheScriptDirectoryWhateverTheirCase)
{
    // Helper.LUA differs in case from both includes below and counts how often it ran.
    WriteFile("Script/Helper.LUA", "helped = (helped or 0) + 1\r\nfunction twice(x) return 2 * x end\r\n");
    WriteFile("Other/Abs.lua", "absolute = true");
    lua_State* L = NewScript();
    EXPECT_EQ(Run(L, "VLLua.Include('helper.lua') VLLua.Include('HELPER.LUA')"), "");
    // 2 shows the second Include ran the file again rather than skipping a repeat.
    EXPECT_EQ(Eval(L, "helped"), "2");
    EXPECT_EQ(Eval(L, "twice(21)"), "42");
    // An absolute engine path is used as given, not joined to the script folder.
    EXPECT_EQ(Run(L, "VLLua.Include([[" + EngineDir() + "other\\abs.lua]])"), "");
    EXPECT_EQ(Eval(L, "absolute"), "true");
    // A file without the lua extension is not run and raises nothing; it only reports, named under
    // script\\.
    EXPECT_EQ(Run(L, "VLLua.Include('notes.txt')"), "");
    EXPECT_EQ(s_reports, std::vector<std::string>{Prefix(1) + "script\\notes.txt is not a lua file."});
}

TEST_F(PathTest, ExecuteFileReportsMissingFilesAndErrorsWithTheCallersLine)
{
    WriteFile("Script/Broken.lua", "x = 1\nerror('deep')\n");
    lua_State* L = NewScript();
    EXPECT_EQ(Run(L, "\nVLLua.Include('missing.lua')"), "");
    // Called from C++, a missing file returns 4 and a runtime error returns 1, each also adding a
    // report.
    EXPECT_EQ(lua->ExecuteFile(L, "script\\missing.lua", -1), 4);
    EXPECT_EQ(Run(L, "VLLua.Include('broken.lua')"), "");
    EXPECT_EQ(lua->ExecuteFile(L, "script\\broken.lua", -1), 1);
    // Statements before the error still ran, so x is 1.
    EXPECT_EQ(Eval(L, "x"), "1");
    ASSERT_EQ(s_reports.size(), 4u);
    EXPECT_EQ(s_reports[0], Prefix(2) + "Unable to open " + EngineDir() + "script\\missing.lua");
    EXPECT_EQ(s_reports[1], "(tail call):-1:Unable to open " + EngineDir() + "script\\missing.lua");
    EXPECT_EQ(s_reports[2], Prefix(1) + EngineDir() + "script\\broken.lua:2: deep");
    // Neither failure leaves values on the stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(PathTest, PackagePathHoldsOneTemplatePerLibraryDirectory)
{
    // Both ; and , split the list; empty items and a trailing backslash are dropped, and each
    // folder becomes folder\\?.lua under the project folder.
    lua->SetLibraryDirectories("libs;other,,third\\;");
    lua_State* L = NewScript();
    EXPECT_EQ(Eval(L, "package.path"),
              EngineDir() + "libs\\?.lua;" + EngineDir() + "other\\?.lua;" + EngineDir() + "third\\?.lua");
    // An empty list leaves package.path empty for states made afterwards.
    lua->SetLibraryDirectories("");
    EXPECT_EQ(Eval(NewScript(), "package.path"), "");
}

TEST_F(PathTest, RequireFindsFilesThroughTheEngineResolver)
{
    lua->SetLibraryDirectories("Libs");
    WriteFile("libs/My/Mod.lua", "return {name = ...}");
    WriteFile("libs/math.lua", "return 'the file'");
    lua_State* L = NewScript();
    // Dots in the module name become folders, case differs (my.mod against My/Mod.lua), and the
    // name reaches the chunk as its first argument.
    EXPECT_EQ(Eval(L, "require('my.mod').name"), "my.mod");
    // Lua's own searchers come first: a file of that name wins over the library.
    EXPECT_EQ(Eval(L, "require('math')"), "the file");
    // A missing module gives Lua's not-found message, listing the path tried in the library
    // folder's case as set.
    const std::string missing = Run(L, "require('nope.deeper')");
    EXPECT_NE(missing.find("module 'nope.deeper' not found:"), std::string::npos) << missing;
    EXPECT_NE(missing.find("\n\tno file '" + EngineDir() + "Libs\\nope\\deeper.lua'"), std::string::npos) << missing;

    WriteFile("libs/bad.lua", "return (");
    // A syntax error names the file the resolver found.
    const std::string bad = Run(L, "require('bad')");
    EXPECT_NE(bad.find("error loading module 'bad' from file '" + EngineDir() + "Libs\\bad.lua':"), std::string::npos)
        << bad;
}

// dofile and loadfile read through the engine's resolver, as require does: an
// engine path (the drive, '\\', another letter case, "..") opens, and a file
// that does not open or compile gives Lua's results and messages.
TEST_F(PathTest, DofileAndLoadfileOpenEnginePaths)
{
    WriteFile("Script/Part.lua", "return ... or 'none', 'second'");
    WriteFile("Other/x.txt", "");
    WriteFile("Script/bad.lua", "return (");
    lua_State* L = NewScript();
    // Three spellings of one file: absolute, another letter case, and a .. step.
    for (const std::string& path :
         {EngineDir() + "script\\part.lua", std::string("SCRIPT\\Part.LUA"), std::string("other\\..\\script\\part.lua")}) {
        EXPECT_EQ(Eval(L, "select(2, dofile([[" + path + "]]))"), "second") << path;
        EXPECT_EQ(Eval(L, "loadfile([[" + path + "]])('given')"), "given") << path;
    }
    const std::string missing = "cannot open script\\missing.lua: No such file or directory";
    // A missing file makes loadfile return nil and a message, the same message dofile raises.
    EXPECT_EQ(Eval(L, "select('#', loadfile([[script\\missing.lua]]))"), "2");
    EXPECT_EQ(Eval(L, "select(2, loadfile([[script\\missing.lua]]))"), missing);
    EXPECT_EQ(Run(L, "dofile([[script\\missing.lua]])"), missing);
    const std::string unfinished = "script\\bad.lua:1: unexpected symbol near '<eof>'";
    EXPECT_EQ(Eval(L, "select(2, loadfile([[script\\bad.lua]]))"), unfinished);
    EXPECT_EQ(Run(L, "dofile([[script\\bad.lua]])"), unfinished);
    // The extra argument is ignored and part.lua runs without error.
    EXPECT_EQ(Run(L, "dofile([[script\\part.lua]], 'ignored')"), "");
}

TEST_F(PathTest, ConstantsScriptRunsFromDiskWithoutLibraries)
{
    // The #! first line is skipped, and print is nil because the constants state opens no
    // libraries.
    WriteFile("SCRIPT/Constants.lua", "#!first line skipped\nLIMIT = 5\nHAS_PRINT = print ~= nil\n");
    EXPECT_EQ(lua->RunConstantsScript("script\\constants.lua"), 0);
    lua_State* C = lua->GetConstantsState();
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(Eval(C, "LIMIT"), "5");
    EXPECT_EQ(Eval(C, "HAS_PRINT"), "false");
    WriteFile("SCRIPT/Constants.lua", "LIMIT = ");
    // A compile failure returns 1, leaves no constants state, and sends nothing through the script
    // hook.
    EXPECT_EQ(lua->RunConstantsScript("script\\constants.lua"), 1);
    EXPECT_EQ(lua->GetConstantsState(), nullptr);
    EXPECT_TRUE(s_reports.empty());
}

TEST_F(PathTest, StartupScriptRunsOnceInAStateOfItsOwn)
{
    WriteFile("script/startup.lua", "require('VLLog') VLLog.Log('started')");
    // Init(3) runs script/startup.lua, shown by its log line, and that state is not among the
    // loaded scripts.
    lua->Init(3);
    EXPECT_TRUE(LogHas("started"));
    EXPECT_TRUE(lua->GetLoadedScripts().empty());
}

// Editors save UTF-8 with a byte order mark in front: every way a script is
// read runs it as if the mark were not there, on the lines it was written on.
TEST_F(PathTest, EveryScriptReadSkipsAByteOrderMark)
{
    // The three bytes of the UTF-8 byte order mark.
    const std::string mark = "\xEF\xBB\xBF";
    WriteFile("script/startup.lua", mark + "require('VLLog') VLLog.Log('started')");
    WriteFile("script/constants.lua", mark + "#!first line skipped\nLIMIT = 5");
    WriteFile("script/unit.lua", mark + "unit = 'read'\nmissing()");
    WriteFile("script/unit2.lua", mark + "unit = 'read'");
    WriteFile("script/helper.lua", mark + "helped = true");
    WriteFile("libs/mod.lua", mark + "return 'required'");
    lua->SetLibraryDirectories("libs");

    lua->Init(3);
    EXPECT_TRUE(LogHas("started"));
    lua_State* constants = lua->GetConstantsState();
    EXPECT_EQ(constants ? Eval(constants, "LIMIT") : "no constants state", "5");

    lua_State* unit = nullptr;
    EXPECT_NE(lua->LoadScript("script\\unit.lua", &unit, nullptr, nullptr, false), 0);
    EXPECT_EQ(s_reports,
              std::vector<std::string>{EngineDir() + "script\\unit.lua:2: attempt to call global 'missing' (a nil value)"});
    unit = nullptr;
    EXPECT_EQ(lua->LoadScript("script\\unit2.lua", &unit, nullptr, nullptr, false), 0);
    EXPECT_EQ(unit ? Eval(unit, "unit") : "no unit state", "read");
    // This state came from LoadScript rather than NewScript, so the fixture will not close it.
    lua->CloseState(unit);

    lua_State* L = NewScript();
    EXPECT_EQ(Run(L, "VLLua.Include('helper.lua')"), "");
    EXPECT_EQ(Eval(L, "helped"), "true");
    EXPECT_EQ(Eval(L, "require('mod')"), "required");
}

// Read through a script, as scripts read it: a text holding a zero byte is
// still read from its last character.
TEST_F(PathTest, HexaToNumberReadsFromTheRight)
{
    lua->Init(3);
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "require('VLUtils')"), "");
    // Digits are read from the last character leftward until one is not hexadecimal, so '1G2'
    // gives 2. The number 0x1F becomes the text 31, read as hexadecimal 49, and a text ending in a
    // zero byte gives 0.
    const struct {
        const char* argument;
        const char* value;
    } cases[] = {
        {"'1F'", "31"}, {"'ff'", "255"}, {"'x1F'", "31"}, {"'1G2'", "2"}, {"'FFFFFFFF'", "-1"},
        {"'7fffffff'", "2147483647"}, {"'100000000'", "1"}, {"''", "0"}, {"{}", "0"}, {"0x1F", "49"},
        {"'ff\\0001'", "1"}, {"'1\\000'", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(L, std::string("VLUtils.HexaToNumber(") + c.argument + ")"), c.value) << c.argument;
    EXPECT_TRUE(s_reports.empty());
    // A null text of length 0 gives 0 when called from C++.
    EXPECT_EQ(vlx::VLLuaUtils::HexaToNumber(nullptr, 0), 0);
}

} // namespace
