#pragma once
#include "IVLUnknown.h"
#include "VLCPUInfo.h"
#include "VLIds.h"

namespace vlx {

// The processor count and instruction-set flags; asked again on every call.
class IVLCPU : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLCPU;

    virtual int GetCPUInfo(VLCPUInfo* out) = 0;
    virtual ~IVLCPU() = default;
};

} // namespace vlx
