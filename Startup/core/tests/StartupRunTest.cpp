#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <thread>
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the real Startup program on the sample project with the stand-in device
// module, lets it run frames, then closes its window the way the desktop does
// (SDL turns SIGTERM into a quit event, which becomes WM_CLOSE).
TEST(StartupRun, OpensRunsFramesAndExitsCleanlyWhenClosed)
{
    vlxtest::TempDir dir;
    fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "samples/project/main.vlx", fs::path(dir.Path()) / "main.vlx");
    fs::create_directories(fs::path(dir.Path()) / "modules");
    fs::copy_file(fs::path(VELMORA_TESTMODULES_DIR) / "device/FakeDevice.so",
                  fs::path(dir.Path()) / "modules/FakeDevice.so");
    dir.Write("config.ini", "[STARTUP]\r\nVLX=main.vlx\r\nFPS_CAP=100\r\n[General]\r\nLogOnDisk=1\r\n");
    // The sample's scripted unit gets a script that reports its first frame.
    dir.Write("script/pulse.lua", "VLLua.LoadLibrary('VLLog')\n"
                                  "local seen = false\n"
                                  "function OnUpdate(dt)\n"
                                  "  if not seen then VLLog.Log('first frame updated') seen = true end\n"
                                  "end\n");

    const std::string program = std::string(VELMORA_BIN_DIR) + "/Startup";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("VELMORA_NO_DIALOGS", "1", 1);
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    // The window system's GL driver keeps a block for the life of the process.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
    posix_spawn_file_actions_addopen(&actions, 2, dir.File("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Frames run: the unit's script sees its first update (a loaded machine may take a while).
    int status = 0;
    bool framesRun = false;
    for (int i = 0; i < 600 && !framesRun; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << dir.Read("stderr.txt");
        framesRun = dir.Read("log.txt").find("LUA  : first frame updated") != std::string::npos;
    }
    ASSERT_TRUE(framesRun) << dir.Read("log.txt") << dir.Read("stderr.txt");

    kill(pid, SIGTERM);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << dir.Read("stderr.txt");
    EXPECT_EQ(WEXITSTATUS(status), 0) << dir.Read("stderr.txt");
    EXPECT_EQ(dir.Read("stderr.txt").find("error"), std::string::npos) << dir.Read("stderr.txt");
}

} // namespace
