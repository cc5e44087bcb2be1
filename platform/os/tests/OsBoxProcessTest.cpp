// A message box shows from a process of its own (SDL forks one on X). Every
// way a user stops the program ends that process with it, and a failed start
// still exits with its start-up error's status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "platform/os/OsBoxProcess.h"
#include "platform/os/OsTermination.h"
#include "support/StartupOnXvfb.h"
#include "support/TempDir.h"

namespace {

enum class Stop { CloseTheBox, Terminate, Interrupt, Kill };

struct StopCase {
    const char* name;
    Stop stop;
    int status; // the program's exit status; -1 when it did not exit normally
};

void PrintTo(const StopCase& stop, std::ostream* out)
{
    *out << stop.name;
}

constexpr unsigned long kReturnKey = 0xFF0D;

int StopRun(vlxtest::StartupOnXvfb* x, Stop stop)
{
    switch (stop) {
    case Stop::CloseTheBox:
        x->SendKey(kReturnKey, true);
        x->SendKey(kReturnKey, false);
        return x->WaitForExit();
    case Stop::Terminate: return x->Close();
    case Stop::Interrupt: return x->Interrupt();
    case Stop::Kill: return x->Kill();
    }
    return -1;
}

// The death signal of a process whose parent ended is delivered when the
// process next runs, which on a busy machine may be a moment after.
bool Ends(pid_t process)
{
    for (int i = 0; i < 100 && vlxtest::StartupOnXvfb::ProcessRuns(process); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !vlxtest::StartupOnXvfb::ProcessRuns(process);
}

class OsBoxProcessTest : public testing::TestWithParam<StopCase> {
protected:
    void SetUp() override
    {
        if (!vlxtest::StartupOnXvfb::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
        x_ = std::make_unique<vlxtest::StartupOnXvfb>();
        ASSERT_TRUE(x_->ServerRuns()) << "Xvfb did not start";
        // No main project named: start-up error 1.
        dir_.Write("config.ini", "[STARTUP]\nFPS_CAP=30\n");
    }

    vlxtest::TempDir dir_;
    std::unique_ptr<vlxtest::StartupOnXvfb> x_;
};

// The box closed, SIGTERM as a desktop sends it, Ctrl+C in the terminal
// (SIGINT to the whole process group), and a kill the program cannot see.
TEST_P(OsBoxProcessTest, TheStartupErrorBoxEndsWithTheProgram)
{
    ASSERT_TRUE(x_->Start(dir_.Path(), VELMORA_BIN_DIR, vlxtest::Dialogs::Shown));
    vlxtest::ScreenArea box;
    ASSERT_TRUE(x_->WaitUntil([&] { return x_->FindDialog(&box); })) << dir_.ReadIfAny("stderr.txt");
    const std::vector<pid_t> showing = x_->Children();
    EXPECT_FALSE(showing.empty()) << "the box shows from a process of its own";

    EXPECT_EQ(StopRun(x_.get(), GetParam().stop), GetParam().status) << dir_.ReadIfAny("stderr.txt");
    for (pid_t process : showing)
        EXPECT_TRUE(Ends(process)) << "process " << process << " outlived the program";
    EXPECT_NE(dir_.Read("stderr.txt").find("Unable to load main vlx file"), std::string::npos)
        << dir_.ReadIfAny("stderr.txt");
}

INSTANTIATE_TEST_SUITE_P(Stops, OsBoxProcessTest,
                         testing::Values(StopCase{"CloseTheBox", Stop::CloseTheBox, 1},
                                         StopCase{"Terminate", Stop::Terminate, 1},
                                         StopCase{"Interrupt", Stop::Interrupt, 1},
                                         StopCase{"Kill", Stop::Kill, -1}),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// What a process forked while a box shows does, told by its exit status:
// it ends at once (1), it dies with the program (2), it is left alone (0).
struct ForkCase {
    const char* name;
    bool boxShows;
    bool boxEnded; // the box has ended before the fork
    bool stopped;
    bool otherThread; // forked by a thread other than the box's
    bool grandchild;  // forked by a process the program forked
    int status;
};

void PrintTo(const ForkCase& fork, std::ostream* out)
{
    *out << fork.name;
}

int ChildStatus(pid_t child)
{
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The forked process's own part: only async-signal-safe calls.
[[noreturn]] void ReportDeathSignal()
{
    int signal = 0;
    prctl(PR_GET_PDEATHSIG, &signal);
    _exit(signal == SIGKILL ? 2 : 0);
}

int ForkAndWait(bool grandchild)
{
    const pid_t child = fork();
    if (child != 0) return ChildStatus(child);
    if (!grandchild) ReportDeathSignal();
    const pid_t next = fork();
    if (next == 0) ReportDeathSignal();
    _exit(ChildStatus(next));
}

class OsBoxForkTest : public testing::TestWithParam<ForkCase> {
protected:
    void SetUp() override { vlos::OsBoxProcess::Reset(); }
    void TearDown() override
    {
        vlos::OsBoxProcess::End();
        vlos::OsBoxProcess::Reset();
    }
};

TEST_P(OsBoxForkTest, OnlyTheBoxThreadsForksDieWithTheProgramOrEndAtAStop)
{
    const ForkCase& c = GetParam();
    if (c.boxShows) {
        ASSERT_TRUE(vlos::OsBoxProcess::Begin());
    }
    if (c.boxEnded) vlos::OsBoxProcess::End();
    if (c.stopped) vlos::OsBoxProcess::Stop();
    int status = -1;
    if (c.otherThread)
        std::thread([&] { status = ForkAndWait(c.grandchild); }).join();
    else
        status = ForkAndWait(c.grandchild);
    EXPECT_EQ(status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Forks, OsBoxForkTest,
    testing::Values(ForkCase{"WhileTheBoxShows", true, false, false, false, false, 2},
                    ForkCase{"AfterAStop", true, false, true, false, false, 1},
                    ForkCase{"ByAnotherThread", true, false, true, true, false, 0},
                    ForkCase{"WithNoBox", false, false, true, false, false, 0},
                    ForkCase{"AfterTheBoxEnded", true, true, true, false, false, 0},
                    ForkCase{"ByAProcessOtherThanTheProgram", true, false, false, false, true, 1}),
    [](const testing::TestParamInfo<ForkCase>& info) { return std::string(info.param.name); });

// The box's process has been waited for when the box ends: its id may be
// another process's by the time a stop comes.
TEST(OsBoxStopTest, AStopAfterTheBoxEndedKillsNothing)
{
    vlos::OsBoxProcess::Reset();
    int forked[2], gate[2];
    ASSERT_EQ(pipe(forked), 0);
    ASSERT_EQ(pipe(gate), 0);
    ASSERT_TRUE(vlos::OsBoxProcess::Begin());
    const pid_t other = fork();
    if (other == 0) {
        char byte = 0;
        _exit(write(forked[1], "x", 1) == 1 && read(gate[0], &byte, 1) == 1 ? 0 : 3);
    }
    char byte = 0;
    EXPECT_EQ(read(forked[0], &byte, 1), 1);
    vlos::OsBoxProcess::End();
    vlos::OsBoxProcess::Stop();
    EXPECT_EQ(write(gate[1], "x", 1), 1);
    EXPECT_EQ(ChildStatus(other), 0);
    for (int end : {forked[0], forked[1], gate[0], gate[1]}) close(end);
    vlos::OsBoxProcess::Reset();
}

void QuitLater() {}

// A stop asked for while the program loads: the failed start that follows
// shows no box to wait on.
TEST(OsBoxStopTest, NoBoxShowsAfterATerminationSignalUntilANewRun)
{
    vlos::SetTerminationHandler(QuitLater);
    raise(SIGTERM);
    EXPECT_FALSE(vlos::OsBoxProcess::Begin());
    vlos::SetTerminationHandler(QuitLater);
    ASSERT_TRUE(vlos::OsBoxProcess::Begin());
    vlos::OsBoxProcess::End();
    vlos::SetTerminationHandler(nullptr);
}

} // namespace
