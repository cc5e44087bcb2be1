// The module beside the real Startup program, loaded by the real module
// loader: a main project that cannot be read is reported as such once the
// sound device opens, and as a failed sound device when it does not.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <filesystem>
#include <string>
#include <vector>
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class SoundStartupTest : public ::testing::Test {
protected:
    // Runs Startup in the folder with the given sound backend; its exit status, -1 when it did not exit.
    int Run(const char* soundDrivers)
    {
        std::vector<std::string> variables;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("ALSOFT_DRIVERS=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
                entry.rfind("XDG_RUNTIME_DIR=", 0) == 0)
                continue;
            variables.push_back(entry);
        }
        variables.push_back(std::string("ALSOFT_DRIVERS=") + soundDrivers);
        variables.push_back("SDL_VIDEODRIVER=offscreen");
        variables.push_back("VELMORA_NO_DIALOGS=1");
        // The single-instance lock is per user session: a folder of its own keeps
        // this run apart from other programs the tests start at the same time.
        variables.push_back("XDG_RUNTIME_DIR=" + dir_.Path());
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(&v[0]);
        envp.push_back(nullptr);
        const std::string program = std::string(VELMORA_BIN_DIR) + "/Startup";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir_.Path().c_str());
        posix_spawn_file_actions_addopen(&actions, 2, dir_.File("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    vlxtest::TempDir dir_;
};

TEST_F(SoundStartupTest, UnreadableProjectIsReportedOnceTheSoundDeviceOpens)
{
    fs::create_directories(fs::path(dir_.Path()) / "modules");
    for (const char* module : {"VLD3D.so", "VLDSound.so"})
        fs::copy_file(fs::path(VELMORA_BIN_DIR) / "modules" / module, fs::path(dir_.Path()) / "modules" / module);
    dir_.Write("config.ini", "[STARTUP]\r\nVLX=missing.vlx\r\n");
    struct Case {
        const char* drivers;
        int code;
    };
    // 1: "Unable to load main vlx file"; 4: the sound device failed.
    for (const Case& c : {Case{"null", 1}, Case{"none", 4}}) {
        EXPECT_EQ(Run(c.drivers), c.code) << c.drivers << dir_.ReadIfAny("stderr.txt");
        EXPECT_EQ(dir_.Read("stderr.txt").find("LeakSanitizer"), std::string::npos) << dir_.ReadIfAny("stderr.txt");
    }
}

} // namespace
