/*
 * Checks the single-instance lock. AcquireInstanceLock makes a lock file named after its argument
 * under XDG_RUNTIME_DIR, which the fixture points at a temporary folder and restores afterwards. A
 * second process asking for the same name is refused while the holder keeps the lock and succeeds
 * once it is released. Children are forked so the lock is tried from a separate process, and each
 * reports its answer through its exit status.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/os/OsInstanceLock.h"
#include "tests/support/TempDir.h"

namespace {

// Exit codes kept apart from 0, 1 and TryInChild's -1, so a failed fork or a crash is never read
// as an answer.
constexpr int kChildGotLock = 10;
constexpr int kChildRefused = 20;

// Tries the lock in a separate process, as a second start of the game would.
int TryInChild(const std::string& name)
{
    const pid_t child = fork();
    // _exit skips atexit handlers and the test framework state the child copied from the parent.
    if (child == 0) _exit(vlos::AcquireInstanceLock(name) ? kChildGotLock : kChildRefused);
    int status = 0;
    // Gives -1 when the fork or the wait fails, or when the child did not exit normally (for
    // example when a signal killed it).
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class InstanceLockTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        hadRuntimeDir_ = previous != nullptr;
        if (previous) previousRuntimeDir_ = previous;
        // Each test gets its own runtime folder, so lock files cannot collide with other runs.
        setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
    }

    void TearDown() override
    {
        // Released before the environment is restored, so the next test starts with no lock held.
        vlos::ReleaseInstanceLock();
        if (hadRuntimeDir_) setenv("XDG_RUNTIME_DIR", previousRuntimeDir_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

    vlxtest::TempDir dir_;
    bool hadRuntimeDir_ = false;
    std::string previousRuntimeDir_;
};

TEST_F(InstanceLockTest, SecondProcessIsRefusedWhileTheLockIsHeld)
{
    ASSERT_TRUE(vlos::AcquireInstanceLock("0x004B4C469CFDD8E0"));
    EXPECT_TRUE(std::filesystem::exists(dir_.File("0x004B4C469CFDD8E0.lock")));
    // Asking again from the same process must not refuse the holder.
    EXPECT_TRUE(vlos::AcquireInstanceLock("0x004B4C469CFDD8E0")) << "the holder asking again keeps its lock";
    EXPECT_EQ(kChildRefused, TryInChild("0x004B4C469CFDD8E0"));
    // A different name is a different lock and is free.
    EXPECT_EQ(kChildGotLock, TryInChild("another class"));
}

TEST_F(InstanceLockTest, ReleasedLockCanBeTakenByAnotherProcess)
{
    ASSERT_TRUE(vlos::AcquireInstanceLock("0x004B4C469CFDD8E0"));
    vlos::ReleaseInstanceLock();
    EXPECT_EQ(kChildGotLock, TryInChild("0x004B4C469CFDD8E0"));
    // The child's lock ended when the child exited, so the parent can take it again.
    EXPECT_TRUE(vlos::AcquireInstanceLock("0x004B4C469CFDD8E0")) << "the child's lock ended with it";
}

TEST_F(InstanceLockTest, SlashInTheNameStaysInTheFolder)
{
    ASSERT_TRUE(vlos::AcquireInstanceLock("a/b"));
    // The slash becomes an underscore, so the file lands directly in the runtime folder.
    EXPECT_TRUE(std::filesystem::exists(dir_.File("a_b.lock")));
}

} // namespace
