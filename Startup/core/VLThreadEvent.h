#pragma once
#include "platform/os/OsThread.h"
#include "vlx/IVLThreadEvent.h"

namespace vlx {

// An auto-reset OS event, created not signalled.
class VLThreadEvent : public IVLThreadEvent {
public:
    VLThreadEvent();
    ~VLThreadEvent() override;

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override;
    int Release() override;

    // Null when the OS refused the event.
    vlos::OsEventHandle Handle() const { return handle_; }

private:
    s32 refCount_ = 1;
    vlos::OsEventHandle handle_;
};

} // namespace vlx
