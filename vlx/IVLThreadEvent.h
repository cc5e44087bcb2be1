#pragma once
#include "IVLUnknownRef.h"

namespace vlx {

// An auto-reset event of the thread factory. It offers no set or wait of its
// own: only the worker threads use events.
class IVLThreadEvent : public IVLUnknownRef {
public:
    virtual ~IVLThreadEvent() = default;
};

} // namespace vlx
