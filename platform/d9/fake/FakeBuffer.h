/*
 * Backs the vertex and index buffer interfaces with a vector of bytes. A system-memory buffer
 * passes 0 to FakeObject as its memory size, which matches the device reserving no budget for such
 * buffers. Bytes lets tests read back what was written.
 */
#pragma once
// A vertex or index buffer of the recording backend: bytes in CPU memory,
// locks bounds-checked.
#include <vector>
#include "../D9IndexBuffer.h"
#include "../D9VertexBuffer.h"
#include "FakeObject.h"

namespace d9 {

template <class Interface>
class FakeBuffer : public FakeObject<Interface> {
public:
    FakeBuffer(std::shared_ptr<FakeScript> script, unsigned length, Pool pool)
        : FakeObject<Interface>(std::move(script), pool == POOL_SYSTEMMEM ? 0 : length), bytes_(length)
    {
    }

    HRESULT Lock(unsigned offset, unsigned size, void** out, DWORD) override
    {
        // The size check subtracts instead of adding, so offset + size cannot wrap. With 100
        // bytes, offset 90 and size 20 fail, while offset 100 and size 0 succeed and return the
        // end pointer. Flags are ignored.
        if (!out || offset > bytes_.size() || size > bytes_.size() - offset) return D3DERR_INVALIDCALL;
        *out = bytes_.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override { return D3D_OK; }
    const std::vector<unsigned char>& Bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

typedef FakeBuffer<VertexBuffer> FakeVertexBuffer;
typedef FakeBuffer<IndexBuffer> FakeIndexBuffer;

} // namespace d9
