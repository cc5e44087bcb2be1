#pragma once
#include "D9Surface.h"

namespace d9 {

// A 2D texture with its mip chain; lock and dirty rectangles work on level 0.
class Texture : public Unknown {
public:
    virtual unsigned GetLevelCount() = 0;
    virtual HRESULT GetLevelDesc(unsigned level, SurfaceDesc* out) = 0;
    virtual HRESULT LockRect(unsigned level, LockedRect* out, const Rect* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(unsigned level) = 0;
    virtual HRESULT AddDirtyRect(const Rect* rect) = 0;
    virtual HRESULT GetSurfaceLevel(unsigned level, Surface** out) = 0;
};

} // namespace d9
