/*
 * Tests start-up in-process. Each fixture test writes config.ini into its own temporary folder,
 * then runs InitApplication and ShutdownApplication from that folder. A sink installed in SetUp
 * and removed in TearDown records every message box, so the test reads which error start-up chose
 * from the boxes rather than from an exit code. The StartupErrorTable tests check the error texts
 * in both languages, and the code picked from load-failure bits and device flags, without starting
 * anything. The last test holds the instance lock in a forked child so that the start under test
 * is refused.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "core/StartupApplication.h"
#include "platform/os/OsInstanceLock.h"
#include "platform/os/OsMessageBox.h"
#include "platform/os/OsText.h"
#include "support/TempDir.h"

using namespace vlx;

namespace {

// One captured message box: its text and the flag bits passed with it. The sink drops the caption
// argument.
struct Box {
    std::string text;
    unsigned flags;
};

// Runs start-up in a fresh folder with the given config.ini, collecting the error boxes.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Gives each test its own runtime folder and the C locale, so the English texts are
        // expected unless a test sets LC_ALL itself afterwards.
        setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
        setenv("LC_ALL", "C", 1);
        // Every box is appended to boxes_ instead of being shown, so tests can count and read
        // them.
        vlos::SetMessageBoxSink([this](const std::string& text, const std::string&, unsigned flags) {
            boxes_.push_back({text, flags});
        });
    }
    // Clears the sink so that no later box calls into this destroyed fixture.
    void TearDown() override { vlos::SetMessageBoxSink(nullptr); }

    bool Start(const std::string& config)
    {
        // An empty config leaves config.ini absent, which is how the missing-config case is built;
        // gtest makes a new fixture, and so a new dir_, for every test.
        if (!config.empty()) dir_.Write("config.ini", config);
        // Start-up looks for config.ini and modules/ in the current directory, so it runs from
        // dir_.
        vlxtest::ScopedCurrentDirectory cwd(dir_.Path());
        const bool started = InitApplication();
        // Shutdown also runs after a failed init, so no start-up state is carried into the next
        // Start; the result is InitApplication's.
        ShutdownApplication();
        return started;
    }

    // Copies every file of one test-module folder into dir_/modules, where start-up looks for its
    // device modules.
    void InstallModules(const std::string& folder)
    {
        namespace fs = std::filesystem;
        const fs::path from = fs::path(VELMORA_TESTMODULES_DIR) / folder;
        fs::create_directories(fs::path(dir_.Path()) / "modules");
        for (const auto& entry : fs::directory_iterator(from))
            fs::copy_file(entry.path(), fs::path(dir_.Path()) / "modules" / entry.path().filename());
    }

    vlxtest::TempDir dir_;
    std::vector<Box> boxes_;
};

TEST(StartupErrorTable, TextsInEnglishAndFrench)
{
    struct Case {
        int code;
        const char* english;
        const char* french;
    } cases[] = {
        {1, "Unable to load main vlx file (check config.ini)",
         "Impossible de charger le fichier vlx principal (vérifier le fichier config.ini)"},
        {3, "There is a missing game file. Please reinstall the application.",
         "Un fichier de l'application est manquant et empêche son fonctionnement.\nVeuillez installer l'application à "
         "nouveau."},
        {6, "Application is already running.", "L'application est déjà active."},
        {7, "An unknown error has occurred.", "Une erreur inconnue est survenue."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartupErrorText(c.code, false), c.english) << c.code;
        EXPECT_EQ(StartupErrorText(c.code, true), vlos::Utf8ToAnsi(c.french)) << c.code;
    }
    // Codes 2 and 4 are checked by prefix only: rfind with position 0 returns 0 exactly when the
    // text starts with that line, and more text follows the newline.
    EXPECT_EQ(StartupErrorText(2, false).rfind("There was a problem during the graphic initialization.\n", 0), 0u);
    EXPECT_EQ(StartupErrorText(4, true).rfind("Un probl\xE8me est survenu lors de l'initialisation sonore.\n", 0), 0u);
}

TEST(StartupErrorTable, LoadFailureCodeFollowsTheCheckOrder)
{
    // The rows pin the order of the checks. Bit 1 gives 2 even when both devices exist. With no
    // graphic device the result is 3. With no sound device, bit 2 gives 4 and otherwise the result
    // is 5. With both devices, bit 4 gives 1 and no bits at all give 7.
    struct Case {
        u32 bits;
        bool graphic, sound;
        int code;
    } cases[] = {
        {1 | 2 | 4, true, true, 2}, {1, false, false, 2}, {0, false, true, 3}, {4, false, true, 3},
        {2 | 4, true, false, 4},    {4, true, false, 5},  {4, true, true, 1},  {0, true, true, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseLoadErrorCode(c.bits, c.graphic, c.sound), c.code) << c.bits << c.graphic << c.sound;
}

TEST_F(StartupTest, EmptyVlxShowsErrorOne)
{
    // A config.ini with no VLX key must fail with code 1, in exactly one box carrying the error
    // icon.
    EXPECT_FALSE(Start("[STARTUP]\nAPPLICATION_NAME=x\n"));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, StartupErrorText(1, false));
    EXPECT_EQ(boxes_[0].flags, vlos::OS_MB_ICONERROR);
}

TEST_F(StartupTest, MissingConfigShowsErrorOneInFrench)
{
    // Overrides the C locale set in SetUp before Start runs, so the French text of code 1 is
    // expected.
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_FALSE(Start(""));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, StartupErrorText(1, true));
}

TEST_F(StartupTest, MissingProjectWithoutDeviceModuleShowsErrorThree)
{
    // With no modules folder, the missing device module is reported as code 3, not the missing
    // project.
    EXPECT_FALSE(Start("[STARTUP]\nVLX=missing.vlx\n"));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, StartupErrorText(3, false));
}

TEST_F(StartupTest, MissingProjectWithDevicesShowsErrorOne)
{
    // Once the test device modules are in place, the missing project is what fails, as code 1.
    InstallModules("device");
    EXPECT_FALSE(Start("[STARTUP]\nVLX=missing.vlx\n"));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, StartupErrorText(1, false));
}

// Modules load before the project turns the disk log on: a refused module file
// is still in log.txt (held like every start-up line), and on standard error.
TEST_F(StartupTest, AModuleRefusedAtStartReachesLogTxtAndStandardError)
{
    InstallModules("device");
    dir_.Write("modules/Broken.so", "not a library");
    // A minimal project whose only property turns LogOnDisk on, so the start succeeds and log.txt
    // exists to be searched.
    dir_.Write("main.xvlx", "<XVLXHeader ID=\"004B4D004C460046\" Version=\"65543\" />\n"
                            "<Properties Version=\"65537\" Number=\"1\">\n"
                            "<LogOnDisk UID=\"00087969992F0616\" Type=\"2\" Value=\"1\" />\n"
                            "</Properties>\n<Modules Version=\"65536\" NbModules=\"0\" />\n");
    // gtest's internal capture collects everything written to standard error while Start runs.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Start("[STARTUP]\nVLX=main.xvlx\n"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(boxes_.empty());
    // log.txt names the library by file name only, with a CRLF ending. Standard error gives the
    // full path, followed by a reason.
    EXPECT_NE(dir_.Read("log.txt").find("ERR  : Unable to load library Broken.so\r\n"), std::string::npos)
        << dir_.ReadIfAny("log.txt") << "|" << err;
    EXPECT_NE(err.find("Unable to load library " + dir_.Path() + "/modules/Broken.so : "), std::string::npos) << err;
}

TEST_F(StartupTest, SecondInstanceIsRefused)
{
    // ready carries the child's lock result to the parent, and release tells the child when it may
    // exit.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child reports whether it got the lock. The parent asserts 1 below, so the refusal is
        // known to come from a lock that is really held.
        const char ok = vlos::AcquireInstanceLock("0x004B4C469CFDD8E0") ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        char c;
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried the lock, so Start never runs before the lock is taken.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    EXPECT_FALSE(Start("[STARTUP]\nVLX=main.vlx\n"));
    (void)!write(release[1], "x", 1);
    waitpid(child, nullptr, 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Application is already running.");
}

} // namespace
