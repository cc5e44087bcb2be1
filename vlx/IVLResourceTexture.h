#pragma once
#include "IVLResource.h"
#include "IVLTexture.h"
#include "VLTextureDesc.h"

namespace vlx {

// Kinds of pixel data a texture resource keeps beside its device texture for
// exact hit tests.
enum VLHitDataMode : s32 {
    VL_HIT_DATA_NONE = 0,
    VL_HIT_DATA_BITS = 1,  // one bit a pixel: alpha at or above the threshold; pixel i is bit i % 8 (lowest first) of byte i / 8
    VL_HIT_DATA_ALPHA = 2, // one alpha byte a pixel
    VL_HIT_DATA_PIXELS = 3 // a copy of the 32-bit pixels
};

// A texture shared through the resource cache: a device texture, how it was
// made, and optionally a copy of its pixels for hit tests. (The operations
// GetTexture and GetRegion are also known as GetDeviceTexture and
// GetSourceRect.)
class IVLResourceTexture : public IVLResource {
public:
    // The resource's device texture, or null; marks the resource as used (and
    // restores it first when it was unloaded).
    virtual IVLTexture* GetTexture() = 0;
    // {left, top, right, bottom} in texels, or null when the image fills the texture.
    virtual const VLRect* GetRegion() = 0;
    virtual bool HasAlpha() = 0;
    virtual s32 GetHitDataMode() = 0;
    // The kept hit data and its row length in pixels; marks the resource as used.
    virtual int GetHitData(const u8** data, s32* rowLength) = 0;
    // Width and height first.
    virtual const VLTextureDesc* GetDesc() = 0;
    // Zeroes every row of level 0.
    virtual int Clear() = 0;

protected:
    ~IVLResourceTexture() = default;
};

} // namespace vlx
