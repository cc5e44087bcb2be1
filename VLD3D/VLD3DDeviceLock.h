#pragma once
#include "vlx/IVLCriticalSection.h"

namespace vlx {

// Holds the device lock for a scope; a null lock (no device) holds nothing.
class VLD3DDeviceLock {
public:
    explicit VLD3DDeviceLock(IVLCriticalSection* lock) : lock_(lock)
    {
        if (lock_) lock_->Enter();
    }
    ~VLD3DDeviceLock()
    {
        if (lock_) lock_->Leave();
    }
    VLD3DDeviceLock(const VLD3DDeviceLock&) = delete;
    VLD3DDeviceLock& operator=(const VLD3DDeviceLock&) = delete;

private:
    IVLCriticalSection* lock_;
};

} // namespace vlx
