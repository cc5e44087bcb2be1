#pragma once
// Watches the frame loop from a thread of its own: when no frame has ended
// for a while, something (a script in an endless loop) holds the main thread
// and the message pump does not run, so the window's close would go unseen.
// The running script is then asked to look for a close itself.
#include <atomic>
#include "platform/os/OsThread.h"

namespace vlx {

class StartupBusyWatch {
public:
    static constexpr unsigned kPeriodMilliseconds = 500;

    StartupBusyWatch();
    ~StartupBusyWatch();
    StartupBusyWatch(const StartupBusyWatch&) = delete;
    StartupBusyWatch& operator=(const StartupBusyWatch&) = delete;

    // The main thread ended a frame.
    void FrameEnded() { frames_.fetch_add(1); }

private:
    static unsigned Run(void* argument);

    std::atomic<unsigned> frames_{0};
    vlos::OsEventHandle stop_ = nullptr;
    vlos::OsThreadHandle thread_ = nullptr;
};

} // namespace vlx
