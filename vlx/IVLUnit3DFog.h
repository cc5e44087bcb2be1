#pragma once
#include "IVLUnit.h"
#include "VLIds.h"

namespace vlx {

// A unit that sets the device's linear fog while it is active; its id is
// also its class id.
class IVLUnit3DFog : public virtual IVLUnit {
public:
    static constexpr u64 IID = VLID_IVLUnit3DFog;

protected:
    ~IVLUnit3DFog() = default;
};

} // namespace vlx
