#pragma once
// The textured 2D unit (class "Sprite"): image files loaded as frame
// textures, one shown at a time, tinted, scaled, rotated and clipped as any 2D
// unit, or a texture of its own that other parties fill. Picks and
// collisions can be exact against the alpha of the shown frame.
#include <string>
#include <vector>
#include "VLUnitDisplay2D.h"
#include "vlx/IVLUnitSprite.h"
#include "vlx/VLDraw2DParams.h"

namespace vlx {

class IVLResourceTexture;
class IVLUnitSpriteExternal;

class VLUnitSprite : public VLUnitDisplay2D, public virtual IVLUnitSprite {
public:
    static constexpr u64 kClassUid = 0x006B2C9FC97EF464ull;
    static constexpr u64 kImageUid = 0x0054C4A85C996A20ull;
    static constexpr u64 kScaleUid = 0x0062857B957536B0ull;
    static constexpr u64 kColorUid = 0x00636DD3A50763D4ull;
    static constexpr u64 kAlphaTestUid = 0x0051A49A1CED9E50ull;
    static constexpr u64 kAlphaTestThresholdUid = 0x00393E4C13728E2Cull;
    static constexpr u64 kFrameUid = 0x00140A258BF2B9A9ull;

    VLUnitSprite();
    ~VLUnitSprite() override;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnitSprite, IVLUnitDisplay2D, IVLUnit2D, then the unit chain.
    int QueryInterface(const u64* id, void** out) override;

    // IVLUnitSprite
    u32 GetFrame() override { return frame_; }
    int SetFrame(u32 frame) override;
    u32 GetFrameCount() override { return frameCount_; }
    const std::string* GetImages() override { return &images_; }
    int SetImages(const std::string* images) override;
    const float* GetScale() override { return scale_; }
    int SetScale(const float* scale) override;
    bool HasFrames() override { return !frames_.empty(); }
    int CopyPixels(u32* dst) override;
    int SetDynamicTexture(bool dynamic) override;
    int LockTexture(const VLRect* rect, void** bits, s32* pitch) override;
    int UnlockTexture() override;
    int SetNoAlpha(bool noAlpha) override;
    int FillTexture(u32 colour) override;
    int SetDrawPasses(const VLSpriteDrawPass* passes, u32 count) override;
    int SetExternalTexture(const s32* size, bool resizeUnit) override;
    int ReleaseExternalTexture() override;
    bool IsTextureRestored() override;
    int LockTexture(const VLRect* rect, void** bits, s32* pitch, s32* size) override;

    // IVLUnit
    int Draw() override;
    bool Pick(const int* point, float* distance, IVLUnit* camera) override;

    // VLUnit
    int Init() override;
    int Close() override;
    int Reset() override;
    int BindExternal() override;
    int Load() override;
    bool HitTest(IVLUnit* other, bool test) override;

    // Hooks of the sprite's attributes.
    virtual int LoadImages();
    virtual int RequestReload();
    virtual int ApplyFrame();

    // The screen taken into the external texture: the rectangle {left, top,
    // right, bottom} in device pixels (null: the whole screen), resized by
    // zoom {x, y} unless null. 0 when taken.
    int TakeSnapshot(const s32* rect, const float* zoom);
    // The shown image written as an uncompressed TGA file; the writer's
    // result. When no file is written, failure (unless null) says why.
    int SaveImage(const std::string& path, std::string* failure = nullptr);

    u32 Color() const { return color_; }
    s32 HitDataMode() const { return hitDataMode_; }
    u32 AlphaTestThreshold() const { return alphaThreshold_; }
    bool IsSnapshot() const { return snapshot_; }
    IVLResourceTexture* ExternalTexture() const { return externalTexture_; }
    IVLResourceTexture* FrameTexture(u32 index) const { return index < frames_.size() ? frames_[index] : nullptr; }
    void SetRenderTargetTexture(bool renderTarget) { renderTargetTexture_ = renderTarget; }

protected:
    // The texture shown now: frames[Frame], else the external texture; null without either.
    IVLResourceTexture* ShownTexture() const;
    void ReleaseFrames();
    // The colour, blending, shader and pass settings of draw i, then the placement; false when culled.
    bool BuildDrawItem(u32 pass);
    // The depth and alpha-reference settings of one draw pass into the draw record.
    void ApplyDrawPass(u32 pass);

    std::string images_;
    std::vector<IVLResourceTexture*> frames_;
    u32 frame_ = 0;
    u32 frameCount_ = 0;
    u32 color_ = 0xFFFFFFFF;
    s32 hitDataMode_ = 1;
    bool dynamicTexture_ = false;
    bool alphaTest_ = true;
    u32 alphaThreshold_ = 1;
    bool noAlpha_ = false;
    bool renderTargetTexture_ = false;
    IVLResourceTexture* externalTexture_ = nullptr;
    std::vector<VLSpriteDrawPass> drawPasses_;
    IVLUnitSpriteExternal* spriteExternal_ = nullptr;
    bool snapshot_ = false;
    // Counts the image loads begun, so that a load can tell a newer one ran inside it.
    u32 loadCount_ = 0;
    // The draw record, kept so that drawing allocates nothing once it has grown.
    VLDraw2DParams draw_;
};

} // namespace vlx
