#pragma once
#include "platform/os/OsThread.h"
#include "vlx/IVLThread.h"

namespace vlx {

class VLThreadEvent;
class VLThreadFactory;

// A worker thread: waits for a posted job, runs it, signals that it is done,
// and waits again until it is released.
class VLThread : public IVLThread {
public:
    // Takes the four events (quit, job, done, end) made by the factory.
    VLThread(VLThreadFactory* factory, VLThreadEvent* quit, VLThreadEvent* job, VLThreadEvent* done,
             VLThreadEvent* end);
    // Releases the events and closes the OS thread; only once it has ended.
    ~VLThread() override;

    // Starts the OS thread; false when the OS refused it.
    bool Start();
    // True once the OS thread has exited.
    bool HasEnded() const;
    vlos::OsThreadHandle Handle() const { return handle_; }

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override;
    int Release() override;
    int Run(VLThreadJob job, void* data, bool wait) override;
    int SetPriority(int level) override;
    int Wait(float seconds) override;

    // Whole milliseconds of a pause, the fraction dropped; negative gives 0.
    static unsigned ToMilliseconds(float seconds);
    // The OS priority of a level 0 to 6; false for any other level.
    static bool OsPriorityOf(int level, int* osPriority);

private:
    static unsigned Body(void* argument);
    void WaitFor(VLThreadEvent* event);

    s32 refCount_ = 1;
    vlos::OsThreadHandle handle_ = nullptr;
    VLThreadEvent* quit_;
    VLThreadEvent* job_;
    VLThreadEvent* done_;
    VLThreadEvent* end_;
    VLThreadJob posted_ = nullptr;
    void* data_ = nullptr;
    bool lastWait_ = true;
    VLThreadFactory* factory_;
};

} // namespace vlx
