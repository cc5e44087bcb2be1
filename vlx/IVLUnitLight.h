#pragma once
#include "IVLUnit3D.h"

namespace vlx {

// A point light of the device placed by a 3D unit. It has no id of its own:
// a light unit answers as any 3D unit.
class IVLUnitLight : public virtual IVLUnit3D {
protected:
    ~IVLUnitLight() = default;
};

} // namespace vlx
