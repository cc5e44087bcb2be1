#pragma once
#include "VLD3DCounted.h"
#include "platform/d9/D9Device.h"
#include "platform/d9/D9Texture.h"
#include "vlx/IVLTexture.h"

namespace vlx {

// A device texture: its Direct3D texture, a depth-stencil surface for render
// targets, and the staging copy that exists between Lock and Unlock of a
// static texture in video memory.
class VLD3DTexture : public VLD3DCounted<IVLTexture> {
public:
    VLD3DTexture(int width, int height);

    int Lock(const VLRect* rect, void** bits, int* pitch) override;
    int Unlock() override;
    const s32* GetSize() override { return size_; }
    u32 GetMemorySize() override { return memorySize_; }

    void Attach(d9::Texture* texture, d9::Surface* depth, u32 memorySize);
    d9::Texture* Texture() const { return texture_; }
    d9::Surface* DepthSurface() const { return depth_; }

private:
    ~VLD3DTexture() override;

    // Copies the target's pixels in rect (null: all) into the locked staging copy.
    d9::HRESULT ReadTarget(d9::Device* device, const d9::SurfaceDesc& desc, const d9::Rect* rect,
                           const d9::LockedRect& into);

    s32 size_[2];
    d9::Texture* texture_ = nullptr;
    d9::Surface* depth_ = nullptr;
    d9::Texture* staging_ = nullptr;
    u32 memorySize_ = 0;
};

} // namespace vlx
