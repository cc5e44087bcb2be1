#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// The graphic manager: screen modes, viewport, 2D scale and offset.
class IVLGraphic : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLGraphic;

    // The 2D scale {x, y}; mouse positions are divided by it.
    virtual const float* GetScale2D() = 0;

protected:
    ~IVLGraphic() = default;
};

} // namespace vlx
