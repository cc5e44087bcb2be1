#pragma once
// The debugging allocator: charges blocks to units, lists live blocks, checks
// guard words around them and writes leaks.txt at shutdown. All of its state
// is process-wide and kept under one re-entrant lock.
#include <atomic>
#include <cstddef>

#include "vlx/VLAllocator.h"
#include "vlx/VLTypes.h"

namespace vlx {

class VLMemoryTracker {
public:
    // Begins a tracking session with empty counters, block list, owner table
    // and owner stack, owner accounting on, and returns the record of the
    // session's block form: short headers without tracking, full headers
    // with it, guard words around the payload with guards.
    static VLAllocator Start(bool tracking, bool guards);
    // Ends the session without a successor: the plain allocator was chosen.
    static void Stop();
    // Drops the owner stack and table and, with tracking on, writes the leak
    // report. Blocks may still be released afterwards.
    static void Shutdown();

    // Owner pushes and pops keep nothing while owner accounting is off: the
    // flag is read here, without the lock and without a call.
    static void PushOwner(s32 ownerIndex)
    {
        if (s_accounting.load(std::memory_order_relaxed)) PushOwnerLocked(ownerIndex);
    }
    static void PopOwner()
    {
        if (s_accounting.load(std::memory_order_relaxed)) PopOwnerLocked();
    }
    static std::size_t GetOwnerBytes(s32 ownerIndex);
    // An engine path ending in '\'; longer than 255 characters means no report.
    static void SetReportDirectory(const char* dir);
    // Checks the guards of the resizable family's blocks, stopping at the first damage.
    static void CheckAll();
    // where is "before" or "after".
    static void ReportCorruption(const char* where, std::size_t size, s32 owner);
    static void WriteLeakReport();

private:
    static void PushOwnerLocked(s32 ownerIndex);
    static void PopOwnerLocked();
    static void SetAccounting(bool on) { s_accounting = on; }

    // Written under the lock only.
    static inline std::atomic<bool> s_accounting{false};
};

} // namespace vlx
