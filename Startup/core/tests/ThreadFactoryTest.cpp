/*
 * Tests VLThreadFactory and the threads, events and critical sections it creates. Worker jobs are
 * plain functions that receive their IVLThread and a context pointer, and they write lines into a
 * mutex-guarded Journal. Each test can then check the order in which the main thread and the
 * workers acted. Dropping a thread's last reference does not free it: the factory lists the thread
 * and frees it on Update or on its own Release, and ReapAll drives Update until that list is
 * empty. FinishesWithoutHanging wraps calls that could block forever, so a hang becomes a failed
 * assertion.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/VLThread.h"
#include "core/VLThreadFactory.h"
#include "platform/os/OsClock.h"
#include "platform/os/OsThread.h"
#include "vlx/IVLCPU.h"
#include "vlx/IVLCriticalSection.h"
#include "vlx/IVLThread.h"
#include "vlx/IVLThreadEvent.h"

namespace {

using vlx::IVLThread;
using vlx::VLThread;
using vlx::VLThreadFactory;

// Lines written by the main thread and the workers, in the order they happened.
class Journal {
public:
    void Add(const std::string& line)
    {
        // Every Add takes the mutex, so lines from several threads are kept in the order in which
        // they got the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        // Returns a copy made under the lock, so the caller compares it without racing later
        // writers.
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Runs work on a helper thread; false when it has not finished within a
// minute, which only a hang explains. The helper is then abandoned.
bool FinishesWithoutHanging(std::function<void()> work)
{
    // The helper holds the promise through a shared_ptr, so it still has a valid promise to set if
    // it finishes after this function has given up on it.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread helper([work, done] {
        work();
        done->set_value();
    });
    if (finished.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        // Detaching avoids blocking in join, and avoids the termination a joinable std::thread
        // causes when destroyed; the hung work is left running.
        helper.detach();
        return false;
    }
    helper.join();
    return true;
}

class ThreadFactoryTest : public ::testing::Test {
protected:
    // Updates the factory until it has reaped every released thread.
    void ReapAll()
    {
        // At most 10000 rounds with 1 ms sleeps between them, and Update must return 0 in every
        // round.
        for (int i = 0; i < 10000 && factory_.ReleasedThreadCount() > 0; ++i) {
            EXPECT_EQ(factory_.Update(0.0f), 0);
            if (factory_.ReleasedThreadCount() > 0) vlos::Sleep(1);
        }
        // Fails the test if a released thread is still listed after the rounds run out.
        EXPECT_EQ(factory_.ReleasedThreadCount(), 0u);
    }

    void ReleaseAndReap(IVLThread* thread)
    {
        // Drops the last reference, which must bring the count to 0, and then lets the factory
        // free the thread.
        EXPECT_EQ(thread->Release(), 0);
        ReapAll();
    }

    VLThreadFactory factory_;
};

// Passed to the job as its void*. Jobs that never wait on it leave gate default-constructed, and
// only WriteAfterGate calls wait.
struct JobContext {
    Journal* journal;
    std::shared_future<void> gate;
    std::string name;
};

void WriteAfterPause(IVLThread*, void* data)
{
    auto* context = static_cast<JobContext*>(data);
    // Without waiting on the job, the 20 ms pause would let "returned" be written before "job".
    vlos::Sleep(20);
    context->journal->Add(context->name);
}

void WriteAfterGate(IVLThread*, void* data)
{
    auto* context = static_cast<JobContext*>(data);
    // Blocks the worker until the test sets the promise behind this shared future.
    context->gate.wait();
    context->journal->Add(context->name);
}

void Write(IVLThread*, void* data)
{
    auto* context = static_cast<JobContext*>(data);
    context->journal->Add(context->name);
}

TEST_F(ThreadFactoryTest, RunWithWaitReturnsAfterTheJob)
{
    IVLThread* thread = factory_.CreateThread();
    ASSERT_TRUE(thread != nullptr);
    Journal journal;
    JobContext job{&journal, {}, "job"};
    // true makes Run return only after the job, so "job" must come before "returned".
    EXPECT_EQ(thread->Run(&WriteAfterPause, &job, true), 0);
    journal.Add("returned");
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"job", "returned"}));
    ReleaseAndReap(thread);
}

TEST_F(ThreadFactoryTest, RunAfterAnUnwaitedRunWaitsForThePreviousJob)
{
    IVLThread* thread = factory_.CreateThread();
    ASSERT_TRUE(thread != nullptr);
    Journal journal;
    std::promise<void> open;
    JobContext first{&journal, open.get_future().share(), "first"};
    JobContext second{&journal, {}, "second"};

    // Posted without waiting; the worker then sits on the closed gate.
    EXPECT_EQ(thread->Run(&WriteAfterGate, &first, false), 0);
    journal.Add("posted");
    std::thread opener([&] {
        vlos::Sleep(20);
        journal.Add("open");
        open.set_value();
    });
    // This waited Run is posted while first is still blocked. It must queue behind first, so
    // second is written only after open and first.
    thread->Run(&Write, &second, true);
    journal.Add("returned");
    opener.join();
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"posted", "open", "first", "second", "returned"}));
    ReleaseAndReap(thread);
}

struct PauseContext {
    // seconds is the length of the pause, started tells the test that the job has begun, and
    // returned shows that Wait came back.
    float seconds;
    std::promise<void> started;
    bool returned = false;
};

void PauseOnce(IVLThread* thread, void* data)
{
    auto* context = static_cast<PauseContext*>(data);
    context->started.set_value();
    // Per the tests below, this pause ends either when it times out or when Release signals the
    // thread.
    thread->Wait(context->seconds);
    context->returned = true;
}

TEST_F(ThreadFactoryTest, ReleaseCutsAWaitShortAndEndsTheThread)
{
    IVLThread* thread = factory_.CreateThread();
    ASSERT_TRUE(thread != nullptr);
    PauseContext pause{1.0e6f, {}, false};
    thread->Run(&PauseOnce, &pause, false);
    // Waiting on started means Release can only come after the job has begun, so the pause is
    // already running when the quit arrives.
    pause.started.get_future().wait();
    // Only the quit event can end an eleven-day pause; the thread body must
    // still see it after the job has returned for Release to come back.
    int released = -1;
    // released is read only after the helper was joined, which happens when this call returns
    // true.
    ASSERT_TRUE(FinishesWithoutHanging([&] { released = thread->Release(); }));
    EXPECT_EQ(released, 0);
    EXPECT_TRUE(pause.returned);
}

TEST_F(ThreadFactoryTest, WaitRunsOutWithoutDisturbingTheNextJob)
{
    IVLThread* thread = factory_.CreateThread();
    ASSERT_TRUE(thread != nullptr);
    PauseContext pause{0.02f, {}, false};
    const auto before = std::chrono::steady_clock::now();
    thread->Run(&PauseOnce, &pause, true);
    // A waited Run of a 20 ms pause must take at least 20 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
    EXPECT_TRUE(pause.returned);

    // A pause that ran out signals nothing: the next job runs exactly once.
    Journal journal;
    JobContext job{&journal, {}, "job"};
    // The same context is used for both runs, so exactly two identical lines are expected.
    thread->Run(&Write, &job, true);
    thread->Run(&Write, &job, true);
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"job", "job"}));
    ReleaseAndReap(thread);
}

TEST_F(ThreadFactoryTest, ReleasedThreadIsFreedByTheNextUpdateOrRelease)
{
    IVLThread* thread = factory_.CreateThread();
    ASSERT_TRUE(thread != nullptr);
    // CreateThread hands out a count of 1, and AddRef and Release return the new count.
    EXPECT_EQ(thread->AddRef(), 2);
    EXPECT_EQ(thread->Release(), 1);
    // Nothing is listed while a reference remains.
    EXPECT_EQ(factory_.ReleasedThreadCount(), 0u);
    EXPECT_EQ(thread->Release(), 0);
    // Release hands the thread over; only the factory frees it.
    EXPECT_EQ(factory_.ReleasedThreadCount(), 1u);
    ReapAll();

    IVLThread* other = factory_.CreateThread();
    ASSERT_TRUE(other != nullptr);
    other->Release();
    // Here the factory's own Release frees the listed thread instead of Update, retried with 1 ms
    // pauses, and it must return 0 each time.
    for (int i = 0; i < 10000 && factory_.ReleasedThreadCount() > 0; ++i) {
        EXPECT_EQ(factory_.Release(3), 0);
        if (factory_.ReleasedThreadCount() > 0) vlos::Sleep(1);
    }
    EXPECT_EQ(factory_.ReleasedThreadCount(), 0u);
}

// A release past the last reference hands nothing over again: the thread is
// listed, and freed, once.
TEST_F(ThreadFactoryTest, AReleaseTooManyListsTheThreadOnce)
{
    IVLThread* thread = factory_.CreateThread();
    ASSERT_TRUE(thread != nullptr);
    // First drop to zero; this lists the thread.
    EXPECT_EQ(thread->Release(), 0);
    int again = -1;
    // The extra Release runs under the hang guard. It must return 0 and leave one entry listed.
    ASSERT_TRUE(FinishesWithoutHanging([&] { again = thread->Release(); }));
    EXPECT_EQ(again, 0);
    EXPECT_EQ(factory_.ReleasedThreadCount(), 1u);
    ReapAll();
}

TEST_F(ThreadFactoryTest, SetPriorityMapsLevelsToOsPriorities)
{
    const struct {
        int level;
        int osPriority;
    } cases[] = {{0, -15}, {1, -2}, {2, -1}, {3, 0}, {4, 1}, {5, 2}, {6, 15}};
    IVLThread* thread = factory_.CreateThread();
    ASSERT_TRUE(thread != nullptr);
    // The cast to VLThread reaches the OS handle, so the real priority can be read back.
    const vlos::OsThreadHandle handle = static_cast<VLThread*>(thread)->Handle();
    EXPECT_EQ(vlos::GetThreadPriority(handle), 0);
    for (const auto& c : cases) {
        EXPECT_EQ(thread->SetPriority(c.level), 0);
        EXPECT_EQ(vlos::GetThreadPriority(handle), c.osPriority) << c.level;
    }
    // A level outside 0 to 6 leaves the priority alone.
    for (int level : {-1, 7}) {
        EXPECT_EQ(thread->SetPriority(level), 0);
        // 15 is the value left by level 6, the last valid level set in the loop above.
        EXPECT_EQ(vlos::GetThreadPriority(handle), 15) << level;
    }
    ReleaseAndReap(thread);
}

TEST_F(ThreadFactoryTest, SleepDropsTheFractionOfAMillisecond)
{
    const struct {
        float seconds;
        unsigned milliseconds;
    } cases[] = {{0.0105f, 10}, {0.2f, 200}, {0.6f, 600}, {0.0f, 0}, {-1.0f, 0}, {1.0e12f, vlos::OS_INFINITE - 1}};
    for (const auto& c : cases) EXPECT_EQ(VLThread::ToMilliseconds(c.seconds), c.milliseconds) << c.seconds;

    const auto before = std::chrono::steady_clock::now();
    // Sleep given 10.5 ms must last at least the truncated 10 ms.
    EXPECT_EQ(factory_.Sleep(0.0105f), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(10));
}

struct LockContext {
    vlx::IVLCriticalSection* lock;
    Journal* journal;
};

void EnterAndWrite(IVLThread*, void* data)
{
    auto* context = static_cast<LockContext*>(data);
    // Blocks on Enter while the main thread owns the section, so "worker" can only be written
    // after the last Leave.
    context->lock->Enter();
    context->journal->Add("worker");
    context->lock->Leave();
}

void Nothing(IVLThread*, void*) {}

TEST_F(ThreadFactoryTest, CriticalSectionIsReentrantAndExcludesOtherThreads)
{
    vlx::IVLCriticalSection* lock = factory_.CreateCriticalSection();
    IVLThread* thread = factory_.CreateThread();
    ASSERT_TRUE(lock != nullptr);
    ASSERT_TRUE(thread != nullptr);
    Journal journal;
    LockContext context{lock, &journal};
    // The main thread enters twice. The section is reentrant, so it takes two Leaves to release
    // it.
    EXPECT_EQ(lock->Enter(), 0);
    EXPECT_EQ(lock->Enter(), 0);
    // The worker now blocks in Enter, and the 20 ms pause lets main write first.
    thread->Run(&EnterAndWrite, &context, false);
    vlos::Sleep(20);
    journal.Add("main");
    // After one Leave the main thread still owns the section, so the worker stays blocked through
    // the second pause.
    EXPECT_EQ(lock->Leave(), 0);
    vlos::Sleep(20);
    journal.Add("main still owns it");
    EXPECT_EQ(lock->Leave(), 0);
    // A waited run of Nothing queues behind EnterAndWrite, so by the time it returns the worker
    // has written its line.
    thread->Run(&Nothing, nullptr, true);
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"main", "main still owns it", "worker"}));
    ReleaseAndReap(thread);
    EXPECT_EQ(lock->Release(), 0);
}

TEST_F(ThreadFactoryTest, OnlyTheFactoryAnswersQueries)
{
    // out starts non-null so the test can see that a refused query clears it.
    void* out = &out;
    EXPECT_EQ(factory_.QueryInterface(&vlx::IVLThreadFactory::IID, &out), 0);
    EXPECT_EQ(out, static_cast<vlx::IVLThreadFactory*>(&factory_));
    // 2 means refused. Threads, events and sections refuse every id tried, including the factory's
    // own.
    EXPECT_EQ(factory_.QueryInterface(&vlx::IVLCPU::IID, &out), 2);
    EXPECT_EQ(out, nullptr);

    IVLThread* thread = factory_.CreateThread();
    vlx::IVLThreadEvent* event = factory_.CreateEvent();
    vlx::IVLCriticalSection* lock = factory_.CreateCriticalSection();
    ASSERT_TRUE(thread && event && lock);
    for (vlx::IVLUnknown* object : {static_cast<vlx::IVLUnknown*>(thread), static_cast<vlx::IVLUnknown*>(event),
                                    static_cast<vlx::IVLUnknown*>(lock)}) {
        for (vlx::u64 id : {vlx::IVLThreadFactory::IID, vlx::u64{0}}) {
            out = &out;
            EXPECT_EQ(object->QueryInterface(&id, &out), 2);
            EXPECT_EQ(out, nullptr);
        }
    }
    EXPECT_EQ(event->AddRef(), 2);
    EXPECT_EQ(event->Release(), 1);
    EXPECT_EQ(event->Release(), 0);
    EXPECT_EQ(lock->AddRef(), 2);
    EXPECT_EQ(lock->Release(), 1);
    EXPECT_EQ(lock->Release(), 0);
    ReleaseAndReap(thread);
    // Instance returns the factory that the fixture constructed.
    EXPECT_EQ(VLThreadFactory::Instance(), &factory_);
}

} // namespace
