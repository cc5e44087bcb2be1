#pragma once
#include "IVLUnknown.h"

namespace vlx {

// Reference-counted object made for a caller; deleted by its maker at count 0.
class IVLUnknownRef : public virtual IVLUnknown {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;

protected:
    ~IVLUnknownRef() = default;
};

} // namespace vlx
