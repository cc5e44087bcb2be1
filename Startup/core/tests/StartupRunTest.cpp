#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>
#include "support/ProcessStop.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the real Startup program in a folder, standard error to stderr.txt.
// Leak checking stays on in sanitizer builds: a leak report fails the run.
class StartupRunTest : public ::testing::Test {
protected:
    void InstallModule(const std::string& folder)
    {
        fs::create_directories(fs::path(dir_.Path()) / "modules");
        fs::copy_file(fs::path(VELMORA_TESTMODULES_DIR) / folder / "FakeDevice.so",
                      fs::path(dir_.Path()) / "modules/FakeDevice.so");
    }

    pid_t Spawn()
    {
        const std::string program = std::string(VELMORA_BIN_DIR) + "/Startup";
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("VELMORA_NO_DIALOGS", "1", 1);
        setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir_.Path().c_str());
        posix_spawn_file_actions_addopen(&actions, 2, dir_.File("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }

    // The exit status; -1 when the program did not exit on its own.
    int WaitForExit(pid_t pid)
    {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    vlxtest::TempDir dir_;
};

// Lets the sample project run frames with the stand-in device module, then
// closes its window the way the desktop does (SDL turns SIGTERM into a quit
// event, which becomes WM_CLOSE).
TEST_F(StartupRunTest, OpensRunsFramesAndExitsCleanlyWhenClosed)
{
    fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "samples/project/main.vlx", fs::path(dir_.Path()) / "main.vlx");
    InstallModule("device");
    // The media module's decoders bring system libraries that keep blocks for
    // the process and leave with the module: no leak of theirs is reported.
    fs::copy_file(fs::path(VELMORA_BIN_DIR) / "modules/VLVideo.so", fs::path(dir_.Path()) / "modules/VLVideo.so");
    // The sample's movie plays, so that the stop meets a movie the program reads.
    fs::copy(fs::path(VELMORA_SOURCE_DIR) / "samples/project/movies", fs::path(dir_.Path()) / "movies");
    dir_.Write("config.ini", "[STARTUP]\r\nVLX=main.vlx\r\nFPS_CAP=100\r\n[General]\r\nLogOnDisk=1\r\n");
    // The sample's scripted unit gets a script that reports its first frame.
    dir_.Write("script/pulse.lua", "VLLua.LoadLibrary('VLLog')\n"
                                   "local seen = false\n"
                                   "function OnUpdate(dt)\n"
                                   "  if not seen then VLLog.Log('first frame updated') seen = true end\n"
                                   "end\n");
    const pid_t pid = Spawn();
    ASSERT_GT(pid, 0);

    // Frames run: the unit's script sees its first update (a loaded machine may take a while).
    int status = 0;
    bool framesRun = false;
    for (int i = 0; i < 600 && !framesRun; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << dir_.ReadIfAny("stderr.txt");
        framesRun = dir_.ReadIfAny("log.txt").find("LUA  : first frame updated") != std::string::npos;
    }
    ASSERT_TRUE(framesRun) << dir_.ReadIfAny("log.txt") << dir_.ReadIfAny("stderr.txt");

    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid), 0) << dir_.ReadIfAny("stderr.txt");
    EXPECT_EQ(dir_.Read("stderr.txt").find("error"), std::string::npos) << dir_.ReadIfAny("stderr.txt");
    // A normal stop is no error of the movie it cut short.
    EXPECT_EQ(dir_.Read("log.txt").find("DirectShow error"), std::string::npos) << dir_.ReadIfAny("log.txt");
    EXPECT_EQ(dir_.Read("stderr.txt").find("LeakSanitizer"), std::string::npos) << dir_.ReadIfAny("stderr.txt");
}

// A script that never ends holds the main thread, so the message pump never
// sees a quit event: the termination signal itself stops the script.
TEST_F(StartupRunTest, ATerminationSignalEndsAProgramHeldByAnEndlessScript)
{
    fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "samples/project/main.vlx", fs::path(dir_.Path()) / "main.vlx");
    InstallModule("device");
    dir_.Write("config.ini", "[STARTUP]\r\nVLX=main.vlx\r\n[General]\r\nLogOnDisk=1\r\n[Script]\r\nLogOnDisk=1\r\n");
    dir_.Write("script/pulse.lua", "VLLua.LoadLibrary('VLLog')\n"
                                   "function OnUpdate(dt)\n"
                                   "  VLLog.Log('looping')\n"
                                   "  while true do end\n"
                                   "end\n");
    const pid_t pid = Spawn();
    ASSERT_GT(pid, 0);
    int status = 0;
    bool looping = false;
    for (int i = 0; i < 600 && !looping; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << dir_.ReadIfAny("stderr.txt");
        looping = dir_.ReadIfAny("log.txt").find("LUA  : looping") != std::string::npos;
    }
    ASSERT_TRUE(looping) << dir_.ReadIfAny("log.txt") << dir_.ReadIfAny("stderr.txt");

    const bool exited = vlxtest::TerminateAndWait(pid, &status);
    ASSERT_TRUE(exited) << "still running after the signal";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir_.ReadIfAny("stderr.txt");
    EXPECT_NE(dir_.Read("loglua.txt").find("the program is quitting"), std::string::npos) << dir_.ReadIfAny("loglua.txt");
    EXPECT_EQ(dir_.Read("stderr.txt").find("LeakSanitizer"), std::string::npos) << dir_.ReadIfAny("stderr.txt");
}

// A start that fails exits with the code of the error it shows and says why
// on standard error, leaking nothing; log.txt is left alone, as no project
// turned the disk log on.
TEST_F(StartupRunTest, AFailedStartSaysWhyOnStandardErrorAndWritesNoLog)
{
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/samples/project/main.xvlx", std::ios::binary);
    const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(sample.size(), 1000u);
    const std::string cannotLoad = "Unable to load main vlx file (check config.ini)";
    struct Case {
        const char* what;
        const char* config;
        const char* module;
        std::string project;
        int code;
        std::string reason;
    } cases[] = {
        {"no config.ini", nullptr, "device", "", 1, dir_.Path() + "/config.ini : the file is missing"},
        {"no VLX in config.ini", "[STARTUP]\r\nAPPLICATION_NAME=x\r\n", "device", "", 1,
         "config.ini names no main vlx file: VLX of [STARTUP] is empty"},
        {"a missing project", "[STARTUP]\r\nVLX=missing.vlx\r\n", "device", "", 1, "Unable to load missing.vlx"},
        {"a cut project", "[STARTUP]\r\nVLX=main.xvlx\r\n", "device", sample.substr(0, sample.size() / 2), 1,
         "main.xvlx: "},
        {"a device that fails", "[STARTUP]\r\nVLX=missing.vlx\r\n", "baddevice", "", 2,
         "There was a problem during the graphic initialization."},
        {"no modules folder", "[STARTUP]\r\nVLX=missing.vlx\r\n", nullptr, "", 3,
         "No graphic device: the module VLD3D.so is not in " + dir_.Path() + "/modules/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fs::path(dir_.Path()) / "modules");
        fs::remove(fs::path(dir_.Path()) / "config.ini");
        fs::remove(fs::path(dir_.Path()) / "log.txt");
        if (c.module) InstallModule(c.module);
        if (c.config) dir_.Write("config.ini", c.config);
        dir_.Write("main.xvlx", c.project);
        const pid_t pid = Spawn();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitForExit(pid), c.code) << dir_.ReadIfAny("stderr.txt");
        const std::string err = dir_.Read("stderr.txt");
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        if (c.code == 1) {
            EXPECT_NE(err.find(cannotLoad), std::string::npos) << err;
        }
        EXPECT_FALSE(fs::exists(fs::path(dir_.Path()) / "log.txt")) << dir_.ReadIfAny("log.txt");
        EXPECT_EQ(err.find("LeakSanitizer"), std::string::npos) << err;
    }
}

// The start goes on without a main project as far as the startup script, which
// may move the mouse: with no graphic device module, and with one that failed
// its device and was closed, the script meets no device and the start still
// ends with the error of the missing device.
TEST_F(StartupRunTest, AStartupScriptMovingTheMouseMeetsNoClosedOrMissingDevice)
{
    struct Case {
        const char* what;
        std::vector<const char*> modules;
        const char* viewport;
        int code;
    } cases[] = {
        {"no graphic device module", {"VLDInput.so"}, "", 3},
        {"a graphic device that fails and is closed", {"VLD3D.so", "VLDInput.so"}, "[VIEWPORT]\r\nScreenWidth=0\r\n",
         2},
    };
    dir_.Write("script/startup.lua", "VLLua.LoadLibrary('VLInput')\n"
                                     "VLInput.SetMousePosition(10, 20)\n"
                                     "VLInput.SetMousePosition(-2147483648, 2147483647)\n"
                                     "VLLua.LoadLibrary('VLLog')\n"
                                     "VLLog.Log('mouse moved')\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fs::path(dir_.Path()) / "modules");
        fs::create_directories(fs::path(dir_.Path()) / "modules");
        for (const char* module : c.modules)
            fs::copy_file(fs::path(VELMORA_BIN_DIR) / "modules" / module, fs::path(dir_.Path()) / "modules" / module);
        fs::remove(fs::path(dir_.Path()) / "log.txt");
        dir_.Write("config.ini", std::string("[STARTUP]\r\nVLX=missing.vlx\r\n") + c.viewport +
                                     "[General]\r\nLogOnDisk=1\r\nNeedSoundDevice=0\r\n");
        const pid_t pid = Spawn();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitForExit(pid), c.code) << dir_.ReadIfAny("stderr.txt");
        const std::string err = dir_.Read("stderr.txt");
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
        EXPECT_NE(dir_.Read("log.txt").find("mouse moved"), std::string::npos) << dir_.ReadIfAny("log.txt") << err;
    }
}

} // namespace
