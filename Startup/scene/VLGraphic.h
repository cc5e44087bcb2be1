#pragma once
// The graphic manager: what is drawn is not per unit. It keeps the screen
// mode and the default viewport, the 2D scale and offset applied to all 2D
// drawing, a cache of the eight texture stages, the current render target and
// the texture producer, and offers the script library "VLGraphic".
#include "vlx/IVLGraphic.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/IVLModule.h"
#include "vlx/IVLPropertyUpdater.h"
#include "vlx/Singleton.h"
#include "vlx/VLDraw2DParams.h"
#include "vlx/VLLuaLibrary.h"
#include "vlx/VLScreenMode.h"

namespace vlx {

class IVLGraphicDevice2D;
class IVLGraphicDevice3D;
class IVLPixelShader;

// Bits of VLGraphic::Draw2D's flags.
enum VLDraw2DFlags : int { VL_DRAW2D_UNSCALED = 1 };

class VLGraphic : public IVLModule,
                  public VLLuaLibrary,
                  public IVLGraphic,
                  public IVLPropertyUpdater,
                  public Singleton<VLGraphic> {
public:
    static constexpr int kStageCount = 8;
    static constexpr u64 kScale2DXPropertyId = 0x004514315AA8F674ull;
    static constexpr u64 kScale2DYPropertyId = 0x00171EDE5D5BBE61ull;

    VLGraphic();
    ~VLGraphic() override;

    // IVLUnknown: answers IVLGraphic only.
    int QueryInterface(const u64* id, void** out) override;

    // IVLModule
    int Init(int stage) override;
    int Release(int stage) override;

    // VLLuaLibrary ("VLGraphic")
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // IVLGraphic
    int CreateTexture(const int* size, bool dynamic, bool renderTarget, IVLResourceTexture** out) override;
    int LoadTexture(const char* path, IVLResourceNotifier* notifier, IVLResourceTexture** out,
                    bool noMipmaps) override;
    int LoadTextureSized(const char* path, IVLResourceNotifier* notifier, IVLResourceTexture** out, int hitDataMode,
                         int alphaThreshold, bool dynamic, bool renderTarget) override;
    int SetTexture(int stage, IVLResourceTexture* texture) override;
    int ResetTextures() override;
    int SetScale2D(const float* scale) override;
    const float* GetScale2D() override { return scale2D_; }
    const int* GetOffset2D() final { return offset2D_; }
    int SetOffset2D(const int* offset) override;
    int SetRenderTarget(IVLResourceTexture* target) override;
    int ClearTextureCache() override;

    // IVLPropertyUpdater: a project-stored "Scale2DX" or "Scale2DY" becomes the 2D scale.
    void OnPropertyChanged(const VLPropertyDesc* desc) override;

    // The scaled 2D drawing of the 2D units and the GUI text: positions and
    // sizes are multiplied by the 2D scale unless flags hold VL_DRAW2D_UNSCALED.
    virtual int Draw2D(const VLDraw2DParams* params, int flags);
    virtual int DrawLine2D(const int (*from)[2], const int (*to)[2], u32 colour);
    virtual int DrawRect2D(const int (*rect)[4], u32 colour, IVLPixelShader* shader);
    virtual int DrawTriangle2D(const int (*points)[6], u32 colour);

    // {left, top, right, bottom}: where the frame is drawn without a camera.
    const VLRect4* GetDefaultViewport() const { return &viewport_; }
    bool ViewportFollowsScreen() const { return followsScreen_; }
    // The viewport stops following the screen.
    void SetDefaultViewport(const VLRect4& viewport);
    // Full screen, following the screen again.
    void ResetViewport();
    // The device's mode with the fields of a script's request; the default
    // viewport follows when it follows the screen, then the cameras refresh.
    int ApplyScreenMode(const VLScreenMode& mode);
    bool IsScaled() const { return scaled_; }
    IVLResourceTexture* GetRenderTarget() const { return renderTarget_; }

    // The device faces, null before Init 2 or without a device.
    IVLGraphicDevice2D* Device2D() const { return device2D_; }
    IVLGraphicDevice3D* Device3D() const { return device3D_; }

private:
    // A texture is going away: the stage cache and the render target must not
    // keep its address, which a new texture may receive.
    static void ForgetTexture(IVLResourceTexture* texture);
    int Scaled(int value, float scale) const;
    void ScalePoint(const int* in, int* out) const;
    // The units' placement after a change of the 2D scale (sizes) or offset.
    void RefreshUnits(bool sizes);
    void FullScreenViewport();

    IVLGraphicDevice2D* device2D_ = nullptr;
    IVLGraphicDevice3D* device3D_ = nullptr;
    VLRect4 viewport_ = {0, 0, 0, 0};
    bool followsScreen_ = true;
    VLScreenMode storedMode_;
    IVLResourceTexture* stages_[kStageCount] = {};
    bool stageSet_[kStageCount] = {};
    IVLResourceTexture* renderTarget_ = nullptr;
    float projectScale_[2] = {1.0f, 1.0f};
    float scale2D_[2] = {1.0f, 1.0f};
    int offset2D_[2] = {0, 0};
    bool scaled_ = false;
    // Draw2D's scaled copy of a record.
    VLDraw2DParams scratch_;
};

} // namespace vlx
