#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLUnit;

// A Layer unit: collects its member units each frame and hands them to the
// scene manager after every other unit.
class IVLUnitLayer : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLUnitLayer;

    virtual int AddUnit(IVLUnit* unit) = 0;

protected:
    ~IVLUnitLayer() = default;
};

} // namespace vlx
