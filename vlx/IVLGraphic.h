#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// The graphic manager: screen modes, viewport, 2D scale and offset.
class IVLGraphic : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLGraphic;

protected:
    ~IVLGraphic() = default;
};

} // namespace vlx
