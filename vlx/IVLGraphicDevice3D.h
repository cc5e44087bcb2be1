#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// Capability bits of IVLGraphicDevice3D::GetCapabilities.
enum VLDeviceCaps : int {
    VL_CAPS_STENCIL_SHADOWS = 0x1,
    VL_CAPS_HW_SKINNING = 0x2,
    VL_CAPS_ALWAYS = 0x4,
    VL_CAPS_DEPTH_COPIES = 0x8,
    VL_CAPS_NORMAL_MAPS = 0x10,
    VL_CAPS_PIXEL_SHADERS = 0x20,
    VL_CAPS_VERTEX_SHADERS = 0x40,
    VL_CAPS_DXT = 0x80,
};

// The graphic device's 3D face.
class IVLGraphicDevice3D : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLGraphicDevice3D;

    virtual int GetCapabilities() = 0;

protected:
    ~IVLGraphicDevice3D() = default;
};

} // namespace vlx
