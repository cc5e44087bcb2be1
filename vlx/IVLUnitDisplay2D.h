#pragma once
#include "IVLUnit2D.h"
#include "VLIds.h"

namespace vlx {

// A 2D unit that is drawn: it may carry a pixel shader and draw into a
// render-target unit. No operations of its own.
class IVLUnitDisplay2D : public virtual IVLUnit2D {
public:
    static constexpr u64 IID = VLID_IVLUnitDisplay2D;

protected:
    ~IVLUnitDisplay2D() = default;
};

} // namespace vlx
