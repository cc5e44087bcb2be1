#pragma once
#include <vector>

#include "vlx/IVLModule.h"
#include "vlx/IVLThreadFactory.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLThread;

// The manager of worker threads, events and locks. Released threads are kept
// until their OS threads have exited, and freed at the next Update or Release.
class VLThreadFactory : public IVLModule, public IVLThreadFactory, public Singleton<VLThreadFactory> {
public:
    VLThreadFactory() = default;
    // Drops the released threads without reaping them.
    ~VLThreadFactory() override = default;

    int QueryInterface(const u64* id, void** out) override;

    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float dt) override;

    IVLThread* CreateThread() override;
    IVLThreadEvent* CreateEvent() override;
    IVLCriticalSection* CreateCriticalSection() override;
    int Sleep(float seconds) override;

    // Called by a thread whose last reference was released.
    void AddReleasedThread(VLThread* thread);
    // Frees the released threads whose OS threads have exited.
    void ReapThreads();
    // The released threads not yet reaped.
    std::size_t ReleasedThreadCount() const { return released_.size(); }

private:
    std::vector<VLThread*> released_;
};

} // namespace vlx
