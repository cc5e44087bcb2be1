#pragma once
#include "IVLUnit3D.h"
#include "VLIds.h"

namespace vlx {

class IVLUnitRef;

// A 3D unit that is drawn: a Shader unit supplies its material, and it may
// draw into a render-target unit.
class IVLUnitDisplay3D : public virtual IVLUnit3D {
public:
    static constexpr u64 IID = VLID_IVLUnitDisplay3D;

    // The reference to the Shader unit (its target may be none).
    virtual IVLUnitRef* GetShader() = 0;

protected:
    ~IVLUnitDisplay3D() = default;
};

} // namespace vlx
