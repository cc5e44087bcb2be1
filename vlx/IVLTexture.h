#pragma once
#include "IVLUnknownRef.h"

namespace vlx {

// A rectangle {left, top, right, bottom} in texels, right and bottom excluded.
struct VLRect {
    s32 left = 0;
    s32 top = 0;
    s32 right = 0;
    s32 bottom = 0;
};

// A device texture made by IVLGraphicDevice2D::CreateTexture.
class IVLTexture : public IVLUnknownRef {
public:
    // Locks level 0 (or rect of it) for writing: *bits is its first byte,
    // *pitch the row length in bytes (block rows for DXT formats). 0 or 1.
    virtual int Lock(const VLRect* rect, void** bits, int* pitch) = 0;
    virtual int Unlock() = 0;
    // {width, height}
    virtual const s32* GetSize() = 0;
    // The bytes counted against video memory (0 when not counted).
    virtual u32 GetMemorySize() = 0;
    virtual ~IVLTexture() = default;
};

} // namespace vlx
