#pragma once
#include "D9Unknown.h"

namespace d9 {

// A render target, depth-stencil, texture level or system-memory surface.
class Surface : public Unknown {
public:
    virtual HRESULT GetDesc(SurfaceDesc* out) = 0;
    // System-memory surfaces only.
    virtual HRESULT LockRect(LockedRect* out, const Rect* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

} // namespace d9
