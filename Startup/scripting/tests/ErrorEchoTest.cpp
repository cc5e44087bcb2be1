// Script errors on standard error: each error (place and message) written
// once, with the script's own file and line first, and counted when it comes back.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "UnitScriptFixture.h"
#include "scripting/VLLuaErrorEcho.h"

namespace {

using vlxtest::UnitScriptFixture;

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string ReadAll(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fseek(file, 0, SEEK_END);
    return text;
}

TEST(ErrorEcho, EachErrorIsWrittenOnceAndItsRepeatsCountedAtTheEnd)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    vlx::VLLuaErrorEcho echo(out);
    for (int frame = 0; frame < 60; ++frame) echo.Add("C:\\tmp\\game\\a.lua:3: attempt to call 'x'");
    // Another error at the same place is an error of its own, with its own count.
    echo.Add("C:\\tmp\\game\\a.lua:3: attempt to index 'y'");
    echo.Add("C:\\tmp\\game\\a.lua:3: attempt to index 'y'");
    echo.Add("C:\\tmp\\game\\a.lua:4: boom");
    echo.Add("thrown away");
    echo.Add("thrown away");
    EXPECT_EQ(ReadAll(out), "Script error: /tmp/game/a.lua:3: attempt to call 'x'\n"
                            "Script error: /tmp/game/a.lua:3: attempt to index 'y'\n"
                            "Script error: /tmp/game/a.lua:4: boom\n"
                            "Script error: thrown away\n");
    echo.Flush();
    EXPECT_EQ(ReadAll(out), "Script error: /tmp/game/a.lua:3: attempt to call 'x'\n"
                            "Script error: /tmp/game/a.lua:3: attempt to index 'y'\n"
                            "Script error: /tmp/game/a.lua:4: boom\n"
                            "Script error: thrown away\n"
                            "Script error 60 times in all: /tmp/game/a.lua:3: attempt to call 'x'\n"
                            "Script error 2 times in all: /tmp/game/a.lua:3: attempt to index 'y'\n"
                            "Script error 2 times in all: thrown away\n");
    // A new project starts afresh.
    echo.Add("C:\\tmp\\game\\a.lua:4: boom");
    EXPECT_EQ(Count(ReadAll(out), "Script error: /tmp/game/a.lua:4: boom\n"), 2u);
    std::fclose(out);
}

TEST(ErrorEcho, EndlesslyDifferentErrorsShowNoMoreThanAHundred)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    vlx::VLLuaErrorEcho echo(out);
    for (int line = 1; line <= 150; ++line) echo.Add("C:\\a.lua:" + std::to_string(line) + ": x");
    echo.Add("C:\\a.lua:1: y (frame 1)");
    echo.Add("C:\\a.lua:1: y (frame 2)");
    EXPECT_EQ(Count(ReadAll(out), "Script error: "), 100u);
    echo.Flush();
    EXPECT_EQ(Count(ReadAll(out), "Further script errors not shown: 52\n"), 1u);
    std::fclose(out);
}

// With no script hook, no editor and no "LogOnDisk" nothing is reported, yet
// standard error shows each error.
class ErrorEchoTest : public UnitScriptFixture {
protected:
    void SetUp() override
    {
        UnitScriptFixture::SetUp();
        lua->SetScriptHook(nullptr);
        ASSERT_FALSE(lua->GetLogOnDisk());
    }
    std::string NativeDir() const { return dir_.Path() + "/"; }
};

TEST_F(ErrorEchoTest, ACompileErrorShowsItsFileAndLine)
{
    testing::internal::CaptureStderr();
    vlx::VLUnit* unit = MakeUnit("Broken", "VLLua.LoadLibrary('base')\nfunction OnUpdate(dt\n  x = 1\nend\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(unit->ScriptState(), nullptr);
    EXPECT_EQ(Count(err, "Script error: " + NativeDir() + "Broken.lua:3: ')' expected"), 1u) << err;
}

// The startup script is loaded quietly (a missing one is no error), and
// files run in a state; both show what fails in them.
TEST_F(ErrorEchoTest, QuietLoadsAndExecutedFilesShowTheirErrorsToo)
{
    WriteFile("startup.lua", "x = = 1\n");
    WriteFile("included.lua", "local t = nil\nreturn t.x\n");
    lua_State* L = NewScript();
    testing::internal::CaptureStderr();
    lua_State* state = nullptr;
    EXPECT_NE(lua->LoadScript(EngineDir() + "startup.lua", &state, nullptr, nullptr, true), 0);
    EXPECT_NE(lua->LoadScript(EngineDir() + "absent.lua", &state, nullptr, nullptr, true), 0);
    EXPECT_NE(lua->ExecuteFile(L, (EngineDir() + "included.lua").c_str(), -1), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "Script error: "), 2u) << err;
    EXPECT_EQ(Count(err, "Script error: " + NativeDir() + "startup.lua:1: unexpected symbol"), 1u) << err;
    EXPECT_EQ(Count(err, "Script error: " + NativeDir() + "included.lua:2: attempt to index local 't'"), 1u) << err;
}

// What the engine finds wrong in a script's doing (a misspelt attribute, a
// library that does not exist) shows as Lua's own errors do; the script log
// keeps its form.
TEST_F(ErrorEchoTest, ErrorsTheEngineFindsShowTheirPlaceToo)
{
    lua->SetLogOnDisk(true);
    testing::internal::CaptureStderr();
    vlx::VLUnit* unit = MakeUnit("Typo", "VLLua.LoadLibrary('base')\n"
                                         "self.Positon_X = 5\n"
                                         "VLLua.LoadLibrary('Nowhere')\n");
    lua->ReportError(nullptr, "no place");
    const std::string err = testing::internal::GetCapturedStderr();
    lua->SetLogOnDisk(false);
    EXPECT_NE(unit->ScriptState(), nullptr);
    EXPECT_EQ(err, "Script error: " + NativeDir() + "Typo.lua:2: Positon_X : Unknown attribute\n"
                   "Script error: " + NativeDir() + "Typo.lua:3: Nowhere : unknown library\n"
                   "Script error: no place\n");
    EXPECT_EQ(dir_.Read("loglua.txt"), EngineDir() + "Typo.lua:2:Positon_X : Unknown attribute\r\n" + EngineDir() +
                                           "Typo.lua:3:Nowhere : unknown library\r\nno place\r\n");
}

// One message for every function: the script log keeps it bare, standard
// error names the function as a script calls it, also under another name.
TEST_F(ErrorEchoTest, AWrongArgumentCountNamesTheFunctionOnStandardError)
{
    lua->SetLogOnDisk(true);
    testing::internal::CaptureStderr();
    MakeUnit("Counts", "VLLua.IsFunctionExists()\n"
                       "self.ReorderChildrenIndex()\n"
                       "local exists = VLLua.IsFunctionExists\n"
                       "self.ReorderChildrenIndex({0}, exists('a', 'b'), true)\n");
    const std::string err = testing::internal::GetCapturedStderr();
    lua->SetLogOnDisk(false);
    const std::string file = NativeDir() + "Counts.lua:";
    EXPECT_EQ(err, "Script error: " + file + "1: Invalid number of arguments to VLLua.IsFunctionExists\n"
                   "Script error: " + file + "2: Invalid number of arguments to unit.ReorderChildrenIndex\n"
                   "Script error: " + file + "4: Invalid number of arguments to VLLua.IsFunctionExists\n");
    const std::string logged = EngineDir() + "Counts.lua:";
    EXPECT_EQ(dir_.Read("loglua.txt"), logged + "1:Invalid number of arguments\r\n" + logged +
                                           "2:Invalid number of arguments\r\n" + logged +
                                           "4:Invalid number of arguments\r\n");
}

// An event raised every frame (a mouse move, a timer) that fails each time.
TEST_F(ErrorEchoTest, ARunErrorEveryFrameIsWrittenOnceWithTheScriptsPlaceFirst)
{
    vlx::VLUnit* unit = MakeUnit("Faulty", "VLLua.LoadLibrary('base')\n"
                                           "local function Fail(t) return t.x end\n"
                                           "function OnTick() return Fail(nil) end\n");
    ASSERT_NE(unit->ScriptState(), nullptr);
    lua->SetLogOnDisk(true);
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 60; ++frame) unit->CallScript("OnTick", 0, nullptr, nullptr);
    lua->Release(2);
    const std::string err = testing::internal::GetCapturedStderr();
    lua->SetLogOnDisk(false);
    const std::string line = NativeDir() + "Faulty.lua:2: attempt to index local 't' (a nil value)\n";
    EXPECT_EQ(err, "Script error: " + line + "Script error 60 times in all: " + line);
    // The script log keeps its own form, every time.
    EXPECT_EQ(Count(dir_.Read("loglua.txt"), "(tail call):-1:" + EngineDir() + "Faulty.lua:2: attempt to index"), 60u)
        << dir_.ReadIfAny("loglua.txt");
}

// A unit whose script file is missing does nothing it was made to do; with
// no log on disk standard error is the one place that says why.
TEST_F(ErrorEchoTest, AMissingUnitScriptIsNamedOnceWithItsUnit)
{
    testing::internal::CaptureStderr();
    vlx::VLUnit* ghost = MakeUnit("Ghost");
    Set(ghost, "Script", "absent.lua");
    vlx::VLUnit* twin = MakeUnit("Twin");
    Set(twin, "Script", "absent.lua");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ghost->ScriptState(), nullptr);
    EXPECT_EQ(err, "Unable to open " + NativeDir() + "absent.lua : the file is missing (the script of unit Ghost)\n");
    // A new project names it again.
    lua->Release(2);
    testing::internal::CaptureStderr();
    twin->SetEnabled(false);
    twin->SetEnabled(true);
    EXPECT_EQ(Count(testing::internal::GetCapturedStderr(), "absent.lua : the file is missing (the script of unit Twin)"),
              1u);
}

} // namespace
