/*
 * A surface of the recording backend keeps the description it was made with and a flat buffer
 * sized for one level. Only system-memory surfaces can be locked, and the lock hands out that
 * buffer.
 */
#pragma once
// A surface of the recording backend: a description and, for locks, memory.
#include <vector>
#include "../D9Surface.h"
#include "FakeObject.h"

namespace d9 {

class FakeSurface : public FakeObject<Surface> {
public:
    // D16 counts 2 bytes per pixel and every other format 4, so a 640x480 D16 surface gets 614400
    // bytes. This buffer is separate from bytes, the amount charged to the script's budget.
    FakeSurface(std::shared_ptr<FakeScript> script, const SurfaceDesc& desc, std::uint64_t bytes)
        : FakeObject(std::move(script), bytes), desc_(desc),
          memory_(std::size_t(desc.width) * desc.height * (desc.format == FMT_D16 ? 2 : 4))
    {
    }

    HRESULT GetDesc(SurfaceDesc* out) override
    {
        if (!out) return D3DERR_INVALIDCALL;
        *out = desc_;
        return D3D_OK;
    }
    HRESULT LockRect(LockedRect* out, const Rect*, DWORD) override
    {
        // Default and managed surfaces refuse locks, so tests reach pixels only through
        // system-memory copies.
        if (!out || desc_.pool != POOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
        out->pitch = int(desc_.width * 4);
        out->bits = memory_.data();
        return D3D_OK;
    }
    HRESULT UnlockRect() override { return D3D_OK; }
    std::vector<unsigned char>& Memory() { return memory_; }

private:
    SurfaceDesc desc_;
    std::vector<unsigned char> memory_;
};

} // namespace d9
