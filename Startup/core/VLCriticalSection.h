#pragma once
#include "platform/os/OsThread.h"
#include "vlx/IVLCriticalSection.h"

namespace vlx {

// A re-entrant lock over an OS critical section.
class VLCriticalSection : public IVLCriticalSection {
public:
    VLCriticalSection();
    ~VLCriticalSection() override;

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override;
    int Release() override;
    int Enter() override;
    int Leave() override;

    // False when the OS refused the critical section.
    bool IsValid() const { return section_ != nullptr; }

private:
    s32 refCount_ = 1;
    vlos::OsCriticalSection section_;
};

} // namespace vlx
