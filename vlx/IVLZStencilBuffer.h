#pragma once
#include "IVLUnknownRef.h"

namespace vlx {

// A pooled depth-stencil buffer of the current target size.
class IVLZStencilBuffer : public IVLUnknownRef {
public:
    virtual ~IVLZStencilBuffer() = default;
};

} // namespace vlx
