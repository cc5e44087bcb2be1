#pragma once
// A thread factory whose threads pause on a shared clock of audio frames
// rather than on the wall clock: the test advances the clock, the loopback
// device mixes exactly the frames up to each worker's next wake-up, and the
// workers run one after another while the mixer stands still. A streamed
// sound then behaves the same on every run and on any machine load.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include "vlx/IVLCriticalSection.h"
#include "vlx/IVLThread.h"
#include "vlx/IVLThreadFactory.h"

namespace soundtest {

class LockstepThreads : public vlx::IVLThreadFactory {
public:
    // `mix` renders the given number of frames.
    LockstepThreads(unsigned rate, std::function<void(unsigned)> mix);
    ~LockstepThreads();

    int QueryInterface(const vlx::u64* id, void** out) override;
    vlx::IVLThread* CreateThread() override;
    vlx::IVLThreadEvent* CreateEvent() override { return nullptr; }
    vlx::IVLCriticalSection* CreateCriticalSection() override;
    int Sleep(float) override { return 0; }

    // Mixes `frames` frames, waking each worker when the clock reaches the
    // end of its pause and letting it run its pass before mixing on.
    void Advance(unsigned frames);
    uint64_t Now() const { return now_; }
    // Passes the workers have begun (wake-ups, first runs included).
    uint64_t Passes() const { return passes_; }

    class Worker;

private:
    friend class Worker;
    void WaitIdle(std::unique_lock<std::mutex>& hold);

    unsigned rate_;
    std::function<void(unsigned)> mix_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Worker*> workers_;
    int busy_ = 0;
    uint64_t now_ = 0;
    uint64_t passes_ = 0;
};

} // namespace soundtest
