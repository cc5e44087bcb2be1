#pragma once
#include "VLD3DCounted.h"
#include "platform/d9/D9VertexBuffer.h"
#include "vlx/IVLVertexBuffer.h"

namespace vlx {

// A write-only vertex buffer of the device, with what its format said about skinning.
class VLD3DVertexBuffer : public VLD3DCounted<IVLVertexBuffer> {
public:
    VLD3DVertexBuffer() = default;

    unsigned count = 0;
    unsigned stride = 0;
    s32 blendWeights = 0;
    bool blendIndices = false;
    d9::VertexBuffer* buffer = nullptr;

private:
    ~VLD3DVertexBuffer() override
    {
        if (buffer) buffer->Release();
    }
};

} // namespace vlx
