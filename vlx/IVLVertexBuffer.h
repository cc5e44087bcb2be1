#pragma once
#include "IVLUnknownRef.h"

namespace vlx {

// A write-only device vertex buffer (IVLGraphicDevice3D::CreateVertexBuffer).
class IVLVertexBuffer : public IVLUnknownRef {
public:
    virtual ~IVLVertexBuffer() = default;
};

} // namespace vlx
