#pragma once
#include "platform/d9/D9VertexBuffer.h"
#include "vlx/IVLVertexBuffer.h"

namespace vlx {

// A write-only vertex buffer of the device, with what its format said about skinning.
class VLD3DVertexBuffer : public IVLVertexBuffer {
public:
    VLD3DVertexBuffer() = default;

    int QueryInterface(const u64*, void** out) override
    {
        if (out) *out = nullptr;
        return VL_NOINTERFACE;
    }
    int AddRef() override { return ++refs_; }
    int Release() override
    {
        const int left = --refs_;
        if (left == 0) delete this;
        return left;
    }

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
    int refs_ = 1;
};

} // namespace vlx
