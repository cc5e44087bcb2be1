#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// What textures the graphic device can make, asked for through the core.
class IVLTextureLimits : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLTextureLimits;

    // The largest width and height of a texture in texels; 0 while the
    // device has not been made.
    virtual int GetMaxTextureSide() = 0;

protected:
    ~IVLTextureLimits() = default;
};

// The device's largest texture side as the core's services answer it, or 0
// when no device answers yet.
inline int QueryMaxTextureSide(IVLUnknown* services)
{
    IVLTextureLimits* limits = QueryInterfaceT<IVLTextureLimits>(services);
    const int side = limits ? limits->GetMaxTextureSide() : 0;
    return side > 0 ? side : 0;
}

} // namespace vlx
