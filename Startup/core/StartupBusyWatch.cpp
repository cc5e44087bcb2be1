/*
 * Starts a watcher thread at construction that wakes every kPeriodMilliseconds and compares the
 * frame counter with its value at the last wake. If no frame ended in between, it asks the running
 * script to poll for a close. The destructor signals the stop event and waits for the thread to
 * exit.
 */
#include "StartupBusyWatch.h"
#include "VLQuitRequest.h"
#include "platform/os/OsClock.h"

namespace vlx {

StartupBusyWatch::StartupBusyWatch()
    : stop_(vlos::CreateEvent())
{
    thread_ = vlos::CreateThread(Run, this);
}

StartupBusyWatch::~StartupBusyWatch()
{
    vlos::SetEvent(stop_);
    // The thread waits on the event: it must be gone before the event is.
    while (thread_ && vlos::GetExitCodeThread(thread_) == vlos::OS_STILL_ACTIVE) vlos::Sleep(1);
    vlos::CloseThread(thread_);
    vlos::CloseEvent(stop_);
}

unsigned StartupBusyWatch::Run(void* argument)
{
    StartupBusyWatch* self = static_cast<StartupBusyWatch*>(argument);
    unsigned seen = self->frames_.load();
    while (vlos::WaitForMultipleEvents(1, &self->stop_, kPeriodMilliseconds) == vlos::OS_WAIT_TIMEOUT) {
        const unsigned now = self->frames_.load();
        if (now == seen) VLQuitRequest::RequestPoll();
        seen = now;
    }
    return 0;
}

} // namespace vlx
