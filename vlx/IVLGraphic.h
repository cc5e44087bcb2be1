#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLResourceNotifier;
class IVLResourceTexture;

// The graphic manager: the default viewport, the 2D scale and offset applied
// to all 2D drawing, the texture stage cache, the current render target and
// the loading of texture resources.
class IVLGraphic : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLGraphic;

    // A new unmanaged 32-bit texture of size {width, height} without mipmaps;
    // 0 with *out set, else the creation result with *out null.
    virtual int CreateTexture(const int* size, bool dynamic, bool renderTarget, IVLResourceTexture** out) = 0;
    // A texture shared by path; 0 with *out set, else the cache's code and *out untouched.
    virtual int LoadTexture(const char* path, IVLResourceNotifier* notifier, IVLResourceTexture** out,
                            bool noMipmaps) = 0;
    // As LoadTexture, with hit data (VLHitDataMode) and the creation bytes; *out null on failure.
    virtual int LoadTextureSized(const char* path, IVLResourceNotifier* notifier, IVLResourceTexture** out,
                                 int hitDataMode, int alphaThreshold, bool dynamic, bool renderTarget) = 0;
    // Stage 0-7; reaches the device only when the stage's texture changes. 1 without a 3D device.
    virtual int SetTexture(int stage, IVLResourceTexture* texture) = 0;
    // Unbinds the stages not set since the previous reset.
    virtual int ResetTextures() = 0;
    virtual int SetScale2D(const float* scale) = 0;
    // The 2D scale {x, y}; mouse positions are divided by it.
    virtual const float* GetScale2D() = 0;
    virtual const int* GetOffset2D() = 0;
    virtual int SetOffset2D(const int* offset) = 0;
    // Null draws into the back buffer.
    virtual int SetRenderTarget(IVLResourceTexture* target) = 0;
    virtual int ClearTextureCache() = 0;

protected:
    ~IVLGraphic() = default;
};

} // namespace vlx
