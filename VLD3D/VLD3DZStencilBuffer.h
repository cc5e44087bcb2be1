#pragma once
#include "platform/d9/D9Surface.h"
#include "vlx/IVLZStencilBuffer.h"

namespace vlx {

// A pooled depth-stencil buffer; its surface is dropped and made again around a reset.
class VLD3DZStencilBuffer : public IVLZStencilBuffer {
public:
    explicit VLD3DZStencilBuffer(d9::Surface* surface) : surface_(surface) {}

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++refs_; }
    int Release() override;

    d9::Surface* Surface() const { return surface_; }
    void ReleaseSurface();
    void SetSurface(d9::Surface* surface);
    // The pool is gone: the buffer no longer leaves it when released.
    void Detach() { pooled_ = false; }

private:
    ~VLD3DZStencilBuffer() override;
    d9::Surface* surface_;
    int refs_ = 1;
    bool pooled_ = true;
};

} // namespace vlx
