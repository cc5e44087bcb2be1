#pragma once
#include "vlx/IVLCPU.h"
#include "vlx/IVLModule.h"
#include "vlx/Singleton.h"

namespace vlx {

// The CPU manager: asks the system again on every call.
class VLCPU : public IVLCPU, public IVLModule, public Singleton<VLCPU> {
public:
    int GetCPUInfo(VLCPUInfo* out) override;

    int QueryInterface(const u64* id, void** out) override;

    int Init(int stage) override;
    int Release(int stage) override;
};

} // namespace vlx
