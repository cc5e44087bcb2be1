#pragma once
#include "IVLUnitDisplay3D.h"
#include "VLIds.h"

namespace vlx {

// A planar mirror unit; its id is also its class id.
class IVLUnit3DMirror : public virtual IVLUnitDisplay3D {
public:
    static constexpr u64 IID = VLID_IVLUnit3DMirror;

protected:
    ~IVLUnit3DMirror() = default;
};

} // namespace vlx
