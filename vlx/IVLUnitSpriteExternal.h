#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// Offered by a sprite's module object that fills the sprite's own texture:
// the sprite asks it for a pixel when it is picked.
class IVLUnitSpriteExternal : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLUnitSpriteExternal;

    // *colour as 0xAARRGGBB at point {x, y} in unscaled sprite pixels.
    virtual int GetPixel(u32* colour, const s32* point) = 0;

protected:
    ~IVLUnitSpriteExternal() = default;
};

} // namespace vlx
