#pragma once
#include "IVLUnknownRef.h"

namespace vlx {

// The module object bound to a unit of a module's class.
class IVLExternal : public IVLUnknownRef {
public:
    // Keep the unit; the module asks it for the unit interfaces it needs.
    virtual int Attach(IVLUnknown* unit) = 0;
    // Let go of the unit and of what Attach took.
    virtual int Detach() = 0;

protected:
    ~IVLExternal() = default;
};

} // namespace vlx
