#pragma once
#include "IVLUnknown.h"

namespace vlx {

// Lifecycle face of the core's managers: stage entry, stage exit, frame update.
class IVLModule : public virtual IVLUnknown {
public:
    virtual int Init(int stage) = 0;
    virtual int Release(int stage) = 0;
    virtual int Update(float dt) { (void)dt; return 0; }
    virtual ~IVLModule() = default;
};

} // namespace vlx
