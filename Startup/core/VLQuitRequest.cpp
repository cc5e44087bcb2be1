#include "VLQuitRequest.h"
#include <atomic>

namespace vlx {

namespace {

std::atomic<bool> g_pending{false};
std::atomic<VLQuitRequest::Interrupt> g_interrupt{nullptr};
std::atomic<VLQuitRequest::ClosePoll> g_closePoll{nullptr};

} // namespace

void VLQuitRequest::Raise()
{
    g_pending.store(true);
    RequestPoll();
}

void VLQuitRequest::RequestPoll()
{
    if (Interrupt interrupt = g_interrupt.load()) interrupt();
}

bool VLQuitRequest::Poll()
{
    if (g_pending.load()) return true;
    ClosePoll poll = g_closePoll.load();
    if (poll && poll()) g_pending.store(true);
    return g_pending.load();
}

bool VLQuitRequest::IsPending() { return g_pending.load(); }

const std::atomic<bool>* VLQuitRequest::PendingFlag() { return &g_pending; }

void VLQuitRequest::Clear() { g_pending.store(false); }

void VLQuitRequest::SetInterrupt(Interrupt interrupt) { g_interrupt.store(interrupt); }

void VLQuitRequest::SetClosePoll(ClosePoll poll) { g_closePoll.store(poll); }

} // namespace vlx
