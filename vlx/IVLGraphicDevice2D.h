#pragma once
#include <string>
#include "IVLGraphicDevice.h"
#include "VLDraw2DParams.h"
#include "VLTextureDesc.h"

namespace vlx {

class IVLTexture;
class IVLPixelShader;
class IVLResourceTexture;

// The graphic device's 2D face: textures, render target, 2D drawing, pixel
// shaders. All 2D positions are pixels of the current target, origin top left.
//
// LoadPixelShader returns 0 always and reports a failure through a null out,
// as the device's own description says; callers test the pointer.
class IVLGraphicDevice2D : public virtual IVLGraphicDevice {
public:
    static constexpr u64 IID = VLID_IVLGraphicDevice2D;

    // 1 and null on failure.
    virtual int CreateTexture(const VLTextureDesc* desc, IVLTexture** out) = 0;
    // Binds the device texture of a texture resource to stage 0..7 (null unbinds).
    virtual int SetTexture(int stage, IVLResourceTexture* texture) = 0;
    virtual int Draw2D(const VLDraw2DParams* params) = 0;
    virtual int DrawLine2D(const int (*from)[2], const int (*to)[2], u32 colour) = 0;
    virtual int DrawRect2D(const int (*rect)[4], u32 colour, IVLPixelShader* shader) = 0;
    virtual int DrawTriangle2D(const int (*points)[6], u32 colour) = 0;
    // Renders into the texture, or back into the back buffer for null.
    virtual int SetRenderTarget(IVLTexture* texture) = 0;
    virtual int LoadPixelShader(const std::string* path, IVLPixelShader** out) = 0;

protected:
    ~IVLGraphicDevice2D() = default;
};

} // namespace vlx
