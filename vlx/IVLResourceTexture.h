#pragma once
#include "IVLUnknown.h"
#include "IVLTexture.h"

namespace vlx {

// The host's texture resource, as the graphic device sees it: the device
// texture it owns and the region of it where the image lies.
class IVLResourceTexture : public virtual IVLUnknown {
public:
    // The resource's device texture, or null; marks the resource as used.
    virtual IVLTexture* GetTexture() = 0;
    // {left, top, right, bottom} in texels, or null when the image fills the texture.
    virtual const VLRect* GetRegion() = 0;

protected:
    ~IVLResourceTexture() = default;
};

} // namespace vlx
