#include "VLQuitRequest.h"
#include <atomic>

namespace vlx {

namespace {

// Keeps the process-wide quit flag and the two hooks installed by the script binding, all as
// atomics so signal handlers and other threads may touch them.
std::atomic<VLQuitRequest::Interrupt> g_interrupt{nullptr};
std::atomic<VLQuitRequest::ClosePoll> g_closePoll{nullptr};

} // namespace

std::atomic<bool> VLQuitRequest::pending_{false};

void VLQuitRequest::Raise()
{
    pending_.store(true);
    // Raising also fires the interrupt, so a script busy on the main thread learns of the quit
    // without waiting for its next poll.
    RequestPoll();
}

void VLQuitRequest::RequestPoll()
{
    if (Interrupt interrupt = g_interrupt.load()) interrupt();
}

bool VLQuitRequest::Poll()
{
    if (pending_.load()) return true;
    ClosePoll poll = g_closePoll.load();
    if (poll && poll()) pending_.store(true);
    return pending_.load();
}

const std::atomic<bool>* VLQuitRequest::PendingFlag() { return &pending_; }

void VLQuitRequest::Clear() { pending_.store(false); }

void VLQuitRequest::SetInterrupt(Interrupt interrupt) { g_interrupt.store(interrupt); }

void VLQuitRequest::SetClosePoll(ClosePoll poll) { g_closePoll.store(poll); }

} // namespace vlx
