#pragma once
#include <string>
#include "IVLTexture.h"
#include "IVLUnit2D.h"
#include "VLIds.h"

namespace vlx {

// One draw of a sprite: the depth and alpha-test settings of its draw record.
struct VLSpriteDrawPass {
    float depth = 0;
    u8 depthTest = 0;
    u8 depthWrite = 0;
    s32 alphaReference = 0;
};

// A textured 2D unit: frames loaded from image files, or a texture of its own
// (the external texture) that other parties fill. (IsTextureRestored's
// restored state is what the texture resource calls TakeRestoredFlag.)
class IVLUnitSprite : public virtual IVLUnit2D {
public:
    static constexpr u64 IID = VLID_IVLUnitSprite;

    virtual u32 GetFrame() = 0;
    virtual int SetFrame(u32 frame) = 0;
    virtual u32 GetFrameCount() = 0;
    // The image paths separated by '|'.
    virtual const std::string* GetImages() = 0;
    virtual int SetImages(const std::string* images) = 0;
    // {x, y}
    virtual const float* GetScale() = 0;
    virtual int SetScale(const float* scale) = 0;
    virtual bool HasFrames() = 0;
    // dst receives Dimension.width x Dimension.height pixels, rows packed; 1
    // when the external texture cannot be locked.
    virtual int CopyPixels(u32* dst) = 0;
    virtual int SetDynamicTexture(bool dynamic) = 0;
    // The shown frame's texture, else the external texture; 1 without either.
    virtual int LockTexture(const VLRect* rect, void** bits, s32* pitch) = 0;
    virtual int UnlockTexture() = 0;
    virtual int SetNoAlpha(bool noAlpha) = 0;
    // Sets the Dimension area of the external texture; 1 without one.
    virtual int FillTexture(u32 colour) = 0;
    virtual int SetDrawPasses(const VLSpriteDrawPass* passes, u32 count) = 0;
    // A texture of the sprite's own of size {width, height}; resizeUnit makes it the Dimension.
    virtual int SetExternalTexture(const s32* size, bool resizeUnit) = 0;
    virtual int ReleaseExternalTexture() = 0;
    // True once after the external texture was rebuilt by a device reset.
    virtual bool IsTextureRestored() = 0;
    // LockTexture for writers of 32-bit pixels: rect is clipped to the
    // texture, size receives the locked {width, height}; 1 also for a frame
    // that is a rectangle of a shared sprite-pack page or compressed.
    virtual int LockTexture(const VLRect* rect, void** bits, s32* pitch, s32* size) = 0;

protected:
    ~IVLUnitSprite() = default;
};

} // namespace vlx
