#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLThread;
class IVLThreadEvent;
class IVLCriticalSection;

// Worker threads, events and locks for every deliverable. Each object is
// returned with a count of 1.
class IVLThreadFactory : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLThreadFactory;

    virtual IVLThread* CreateThread() = 0;
    virtual IVLThreadEvent* CreateEvent() = 0;
    virtual IVLCriticalSection* CreateCriticalSection() = 0;
    // Suspends the calling thread for whole milliseconds (the fraction is dropped).
    virtual int Sleep(float seconds) = 0;

protected:
    ~IVLThreadFactory() = default;
};

} // namespace vlx
