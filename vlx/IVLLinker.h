#pragma once
#include "IVLUnknown.h"

namespace vlx {

class IVLUnit;

// A party that a unit tells when it closes or changes (IVLUnit::AddLinker).
class IVLLinker : public virtual IVLUnknown {
public:
    virtual int OnTargetClosed(IVLUnit* unit) = 0;
    virtual int OnTargetChanged(IVLUnit* unit) = 0;

protected:
    ~IVLLinker() = default;
};

} // namespace vlx
