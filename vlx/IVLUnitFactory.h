#pragma once
#include <string>
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLUnit;

// The unit factory: classes, attributes and units.
class IVLUnitFactory : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLUnitFactory;

    // Class index of a registered class, -1 when none has that name.
    virtual int FindClassByName(const std::string& name) = 0;
    // A unit that is never saved; null when the class index names no class.
    virtual IVLUnit* CreateHiddenUnit(int classIndex) = 0;

protected:
    ~IVLUnitFactory() = default;
};

} // namespace vlx
