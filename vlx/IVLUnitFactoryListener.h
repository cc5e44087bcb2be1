#pragma once

namespace vlx {

class IVLUnit;

// A host's listener of the unit factory; only OnUnitClosed is called.
class IVLUnitFactoryListener {
public:
    virtual int OnUnitCreated(IVLUnit* unit) = 0;
    virtual int OnUnitClosed(IVLUnit* unit) = 0;

protected:
    ~IVLUnitFactoryListener() = default;
};

} // namespace vlx
