#pragma once
#include "IVLUnknownRef.h"

namespace vlx {

class IVLThread;

// A job run on a worker thread: the thread it runs on and the caller's data.
typedef void (*VLThreadJob)(IVLThread* thread, void* data);

// A long-lived worker thread that runs posted jobs one at a time. The last
// Release stops it and waits until its current job has returned.
class IVLThread : public IVLUnknownRef {
public:
    virtual int Run(VLThreadJob job, void* data, bool wait) = 0;
    // 0 idle, 1 lowest, 2 below normal, 3 normal, 4 above normal, 5 highest, 6 time critical.
    virtual int SetPriority(int level) = 0;
    // An interruptible pause for use inside a job: returns early when the
    // thread is released.
    virtual int Wait(float seconds) = 0;
    virtual ~IVLThread() = default;
};

} // namespace vlx
