/*
 * Implements the test thread factory. Each Worker runs its job on a std::thread and counts in the
 * owner's busy_ until it calls Wait. Wait records a deadline in frames on the owner's clock and
 * blocks until Advance clears waiting_. Advance alternates between mixing up to the earliest
 * deadline and waking every worker that is due, waiting each time for busy_ to reach zero, so
 * mixing and worker passes never overlap. The shared fields are guarded by the owner's mutex_ and
 * signalled through changed_.
 */
#include "LockstepThreads.h"
#include <atomic>
#include <cmath>
#include <thread>

namespace soundtest {

using namespace vlx;

namespace {

class RecursiveLock : public IVLCriticalSection {
public:
    int QueryInterface(const u64*, void** out) override
    {
        *out = nullptr;
        // Answers no interface: 2 is the failure code this factory uses.
        return 2;
    }
    int AddRef() override { return ++refs_; }
    int Release() override
    {
        const int left = --refs_;
        // The lock deletes itself when the last reference goes.
        if (left == 0) delete this;
        return left;
    }
    int Enter() override
    {
        mutex_.lock();
        return 0;
    }
    int Leave() override
    {
        mutex_.unlock();
        return 0;
    }

private:
    std::atomic<int> refs_{1};
    // Recursive, so a thread that already holds the lock can Enter again.
    std::recursive_mutex mutex_;
};

} // namespace

class LockstepThreads::Worker : public IVLThread {
public:
    explicit Worker(LockstepThreads* owner) : owner_(owner) {}

    int QueryInterface(const u64*, void** out) override
    {
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return ++refs_; }
    int Release() override
    {
        const int left = --refs_;
        if (left == 0) {
            // Stop wakes and joins the thread before the object is deleted, while the thread may
            // still be using it.
            Stop();
            delete this;
        }
        return left;
    }
    int Run(VLThreadJob job, void* data, bool) override
    {
        {
            std::lock_guard<std::mutex> hold(owner_->mutex_);
            // The pass is counted busy before the thread starts, so the owner's WaitIdle cannot
            // mistake it for idle.
            ++owner_->busy_;
            ++owner_->passes_;
            owner_->workers_.push_back(this);
        }
        thread_ = std::thread([this, job, data] {
            job(this, data);
            // Once the job returns, the worker stops counting as busy, and finished_ releases the
            // wait at the end of Run.
            std::lock_guard<std::mutex> hold(owner_->mutex_);
            --owner_->busy_;
            finished_ = true;
            owner_->changed_.notify_all();
        });
        // The first pass runs before the caller goes on, so that it always
        // sees the sound as it was made.
        std::unique_lock<std::mutex> hold(owner_->mutex_);
        // Returns when the job first pauses in Wait or ends outright.
        owner_->changed_.wait(hold, [this] { return waiting_ || finished_; });
        return 0;
    }
    int SetPriority(int) override { return 0; }
    int Wait(float seconds) override
    {
        std::unique_lock<std::mutex> hold(owner_->mutex_);
        // After Stop has begun, pauses return at once so the job can run to its end and be joined.
        if (released_) return 0;
        // Seconds become frames: 0.25 s at a rate of 44100 gives lround(11025.0), so the deadline
        // is now_ + 11025.
        deadline_ = owner_->now_ + static_cast<uint64_t>(std::lround(seconds * owner_->rate_));
        waiting_ = true;
        // A paused worker no longer counts as busy, which lets Advance mix.
        --owner_->busy_;
        owner_->changed_.notify_all();
        owner_->changed_.wait(hold, [this] { return !waiting_; });
        return 0;
    }

    uint64_t deadline_ = 0;
    bool waiting_ = false;
    bool released_ = false;
    bool finished_ = false;

private:
    void Stop()
    {
        {
            std::lock_guard<std::mutex> hold(owner_->mutex_);
            released_ = true;
            if (waiting_) {
                waiting_ = false;
                // A paused worker is woken and counted busy again, as Advance would do, because
                // its thread decrements busy_ when the job ends.
                ++owner_->busy_;
            }
            owner_->changed_.notify_all();
        }
        // The join happens outside the mutex, since the thread needs that mutex to finish.
        if (thread_.joinable()) thread_.join();
        std::lock_guard<std::mutex> hold(owner_->mutex_);
        auto& list = owner_->workers_;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] == this) {
                list.erase(list.begin() + static_cast<long>(i));
                break;
            }
        }
    }

    LockstepThreads* owner_;
    std::atomic<int> refs_{1};
    std::thread thread_;
};

LockstepThreads::LockstepThreads(unsigned rate, std::function<void(unsigned)> mix) : rate_(rate), mix_(std::move(mix))
{
}

LockstepThreads::~LockstepThreads() = default;

int LockstepThreads::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLThreadFactory>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

IVLThread* LockstepThreads::CreateThread() { return new Worker(this); }

IVLCriticalSection* LockstepThreads::CreateCriticalSection() { return new RecursiveLock(); }

void LockstepThreads::WaitIdle(std::unique_lock<std::mutex>& hold)
{
    changed_.wait(hold, [this] { return busy_ == 0; });
}

void LockstepThreads::Advance(unsigned frames)
{
    const uint64_t target = now_ + frames;
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        WaitIdle(hold);
        uint64_t next = target;
        for (Worker* worker : workers_)
            if (worker->waiting_ && worker->deadline_ < next) next = worker->deadline_;
        if (next > now_) {
            const auto count = static_cast<unsigned>(next - now_);
            // The mixer runs with the mutex released, and now_ moves on only after it returns.
            hold.unlock();
            mix_(count);
            hold.lock();
            now_ = next;
        }
        bool woke = false;
        for (Worker* worker : workers_) {
            // Example: now_ 0, target 1000, deadlines 300 and 700. Mix 300 and wake the first
            // worker, then mix 400 and wake the second, then mix 300 and stop.
            if (worker->waiting_ && worker->deadline_ <= now_) {
                worker->waiting_ = false;
                ++busy_;
                ++passes_;
                woke = true;
            }
        }
        if (woke) {
            changed_.notify_all();
            // Loops back so the woken workers finish their passes before any more mixing.
            continue;
        }
        if (now_ >= target) break;
    }
    // Workers started by the last wake-up finish before Advance returns.
    WaitIdle(hold);
}

} // namespace soundtest
