#pragma once
#include "IVLUnknownRef.h"

namespace vlx {

// A vertex declaration made from a VLVertexFormat.
class IVLVertexDeclaration : public IVLUnknownRef {
public:
    virtual ~IVLVertexDeclaration() = default;
};

} // namespace vlx
