#pragma once
#include "IVLUnknown.h"

namespace vlx {

// The module object a module library hands to the host from DllCreateModule.
class IVLModuleExt : public virtual IVLUnknown {
public:
    virtual int Init(int stage) = 0;
    virtual int Release(int stage) = 0;
    virtual int Update(float dt) = 0;
    virtual u64 GetModuleId() = 0;
    virtual s32 GetOrder() = 0;
    virtual u64 GetModuleKey() = 0;
    virtual ~IVLModuleExt() = default;
};

} // namespace vlx
