/*
 * Exercises the thread, event and critical-section wrappers. Each worker function receives a
 * pointer to a stack object such as Gate, WaitArgs or SectionArgs, blocks on an event the test
 * controls, and reports through its exit code. The test polls that exit code with WaitForExitCode
 * and keeps the object alive until the worker is done with it. Events reset automatically: a wait
 * consumes the signal it returns.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>

#include "platform/os/OsClock.h"
#include "platform/os/OsThread.h"

namespace {

// Polls until the thread reports an exit code; the bound only keeps a broken
// build from hanging.
unsigned WaitForExitCode(vlos::OsThreadHandle thread)
{
    // At 1 ms per poll the bound is about 20 seconds; returning OS_STILL_ACTIVE then fails the
    // caller's comparison.
    for (int i = 0; i < 20000; ++i) {
        const unsigned code = vlos::GetExitCodeThread(thread);
        if (code != vlos::OS_STILL_ACTIVE) return code;
        vlos::Sleep(1);
    }
    return vlos::OS_STILL_ACTIVE;
}

// The test sets go to release a worker; the worker sets done, so a test can learn the worker
// finished even after closing its thread handle.
struct Gate {
    vlos::OsEventHandle go = vlos::CreateEvent();
    vlos::OsEventHandle done = vlos::CreateEvent();
    ~Gate()
    {
        vlos::CloseEvent(go);
        vlos::CloseEvent(done);
    }
};

unsigned WaitForGoThenReturn42(void* argument)
{
    auto* gate = static_cast<Gate*>(argument);
    vlos::WaitForMultipleEvents(1, &gate->go, vlos::OS_INFINITE);
    // done is set before returning, so a waiter needs no thread handle and the worker touches the
    // gate no more afterwards.
    vlos::SetEvent(gate->done);
    return 42;
}

TEST(ThreadTest, ExitCodeAppearsOnlyAfterTheFunctionReturns)
{
    Gate gate;
    vlos::OsThreadHandle thread = vlos::CreateThread(WaitForGoThenReturn42, &gate);
    ASSERT_NE(nullptr, thread);
    // The worker is still blocked on go at this point, so this check cannot race with its return.
    EXPECT_EQ(vlos::OS_STILL_ACTIVE, vlos::GetExitCodeThread(thread));
    vlos::SetEvent(gate.go);
    EXPECT_EQ(42u, WaitForExitCode(thread));
    EXPECT_EQ(42u, vlos::GetExitCodeThread(thread));
    vlos::CloseThread(thread);
}

TEST(ThreadTest, ClosingARunningThreadLetsItFinish)
{
    Gate gate;
    vlos::OsThreadHandle thread = vlos::CreateThread(WaitForGoThenReturn42, &gate);
    ASSERT_NE(nullptr, thread);
    // The handle is closed while the worker still waits; the worker must still run to the end and
    // set done.
    vlos::CloseThread(thread);
    vlos::SetEvent(gate.go);
    EXPECT_EQ(0u, vlos::WaitForMultipleEvents(1, &gate.done, vlos::OS_INFINITE));
}

unsigned ReportOwnNice(void* argument)
{
    auto* gate = static_cast<Gate*>(argument);
    vlos::WaitForMultipleEvents(1, &gate->go, vlos::OS_INFINITE);
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    // The nice value is offset by 100 as in the process test; 0 signals that getpriority failed.
    return errno == 0 ? static_cast<unsigned>(nice + 100) : 0;
}

TEST(ThreadTest, PriorityIsRememberedAndLowersTheThread)
{
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(0, errno);
    Gate gate;
    vlos::OsThreadHandle thread = vlos::CreateThread(ReportOwnNice, &gate);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(0, vlos::GetThreadPriority(thread));
    vlos::SetThreadPriority(thread, 7);
    // Because 7 was ignored, the stored level is still 0.
    EXPECT_EQ(0, vlos::GetThreadPriority(thread)) << "not a Win32 level";
    vlos::SetThreadPriority(thread, -2);
    // The level is stored while the worker waits on go and takes effect on that thread, which then
    // reports its own nice value.
    EXPECT_EQ(-2, vlos::GetThreadPriority(thread));
    vlos::SetEvent(gate.go);
    // Level -2 lowers the thread by four nice steps from the base, capped at 19: base 0 gives 104
    // and base 17 gives 119.
    const int expected = base + 4 > 19 ? 19 : base + 4;
    EXPECT_EQ(static_cast<unsigned>(expected + 100), WaitForExitCode(thread));
    vlos::CloseThread(thread);
}

class EventTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (vlos::OsEventHandle event : events_) vlos::CloseEvent(event);
    }

    // The member initialiser makes fresh events for each test, and TearDown closes them.
    vlos::OsEventHandle events_[2] = {vlos::CreateEvent(), vlos::CreateEvent()};
};

TEST_F(EventTest, FirstSignalledEventWinsAndIsReset)
{
    vlos::SetEvent(events_[1]);
    vlos::SetEvent(events_[0]);
    // With both events signalled, the lowest index is returned and only that event is reset. The
    // next wait therefore gets index 1, and a zero timeout then finds nothing.
    EXPECT_EQ(0u, vlos::WaitForMultipleEvents(2, events_, vlos::OS_INFINITE));
    EXPECT_EQ(1u, vlos::WaitForMultipleEvents(2, events_, vlos::OS_INFINITE));
    EXPECT_EQ(vlos::OS_WAIT_TIMEOUT, vlos::WaitForMultipleEvents(2, events_, 0));
}

TEST_F(EventTest, SettingTwiceSignalsOnce)
{
    vlos::SetEvent(events_[1]);
    vlos::SetEvent(events_[1]);
    // Setting an already signalled event adds nothing, so a single wait consumes it.
    EXPECT_EQ(1u, vlos::WaitForMultipleEvents(2, events_, 0));
    EXPECT_EQ(vlos::OS_WAIT_TIMEOUT, vlos::WaitForMultipleEvents(2, events_, 0));
}

TEST_F(EventTest, TimesOutWhenNothingIsSignalled)
{
    EXPECT_EQ(vlos::OS_WAIT_TIMEOUT, vlos::WaitForMultipleEvents(2, events_, 20));
    // With no events to wait on, the call returns a timeout at once instead of blocking forever.
    EXPECT_EQ(vlos::OS_WAIT_TIMEOUT, vlos::WaitForMultipleEvents(0, events_, vlos::OS_INFINITE));
}

struct WaitArgs {
    vlos::OsEventHandle* events;
};

unsigned WaitForEitherEvent(void* argument)
{
    return vlos::WaitForMultipleEvents(2, static_cast<WaitArgs*>(argument)->events, vlos::OS_INFINITE);
}

TEST_F(EventTest, EventSetOnAnotherThreadWakesTheWaiter)
{
    WaitArgs args{events_};
    vlos::OsThreadHandle thread = vlos::CreateThread(WaitForEitherEvent, &args);
    ASSERT_NE(nullptr, thread);
    // The event may be set before the worker starts waiting; it stays signalled until consumed, so
    // the worker still returns index 1.
    vlos::SetEvent(events_[1]);
    EXPECT_EQ(1u, WaitForExitCode(thread));
    vlos::CloseThread(thread);
}

struct SectionArgs {
    vlos::OsCriticalSection section;
    vlos::OsEventHandle entered;
};

unsigned EnterAndReport(void* argument)
{
    auto* args = static_cast<SectionArgs*>(argument);
    vlos::EnterCriticalSection(args->section);
    vlos::SetEvent(args->entered);
    vlos::LeaveCriticalSection(args->section);
    return 0;
}

TEST(CriticalSectionTest, IsReentrantAndHeldUntilTheLastLeave)
{
    SectionArgs args{vlos::CreateCriticalSection(), vlos::CreateEvent()};
    vlos::EnterCriticalSection(args.section);
    // Entered twice and left once, the section is still held by this thread.
    vlos::EnterCriticalSection(args.section);
    vlos::LeaveCriticalSection(args.section);
    vlos::OsThreadHandle thread = vlos::CreateThread(EnterAndReport, &args);
    ASSERT_NE(nullptr, thread);
    // Waiting 50 ms without entered being set shows the worker is blocked on the section.
    EXPECT_EQ(vlos::OS_WAIT_TIMEOUT, vlos::WaitForMultipleEvents(1, &args.entered, 50));
    // The last leave releases the section and lets the worker in.
    vlos::LeaveCriticalSection(args.section);
    EXPECT_EQ(0u, vlos::WaitForMultipleEvents(1, &args.entered, vlos::OS_INFINITE));
    EXPECT_EQ(0u, WaitForExitCode(thread));
    vlos::CloseThread(thread);
    vlos::CloseEvent(args.entered);
    vlos::DeleteCriticalSection(args.section);
}

} // namespace
