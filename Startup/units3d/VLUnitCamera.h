#pragma once
// A viewpoint the scene manager draws the scene from (class "Camera"): a view
// from the position towards a target, a perspective or orthographic
// projection, a viewport on the back buffer and the planes of its view
// volume. While its Active attribute is set it is listed by the scene manager.
#include "VLUnit3D.h"
#include "scene/VLSceneCamera.h"
#include "vlx/IVLUnitCamera.h"

namespace vlx {

class IVLGraphicDevice3D;

class VLUnitCamera : public VLUnit3D, public virtual IVLUnitCamera, public VLSceneCamera {
public:
    static constexpr u64 kClassUid = 0x00316AFAD437A05Cull;
    static constexpr u64 kActiveUid = 0x003E899A5587FA00ull;
    static constexpr u64 kTargetUid = 0x0062B7618B0F87A4ull;
    static constexpr u64 kFovUid = 0x00001FF904922A98ull;
    static constexpr u64 kNearClipUid = 0x00673241A2409224ull;
    static constexpr u64 kFarClipUid = 0x00316CF8DF42B1B4ull;
    static constexpr u64 kOrthogonalUid = 0x001F34DA3073418Bull;
    static constexpr u64 kViewportUid = 0x000540698533131Bull;
    static constexpr u64 kViewportExclusiveUid = 0x00551A4F5F5C2AE4ull;
    static constexpr u64 kAutoClipUid = 0x006510497F2BF158ull;
    static constexpr u64 kUpUid = 0x00077482C3ECCD19ull;

    VLUnitCamera() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnitCamera, then the 3D unit's.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return VLUnit::AddRef(); }
    int Release() override { return VLUnit::Release(); }

    // IVLUnitCamera
    const VLVector3* GetTarget() override { return &target_; }
    int SetTarget(const VLVector3* target) override;
    float GetFov() override { return fov_; }
    int SetFov(float fov) override;
    float GetNearClip() override { return nearClip_; }
    int SetNearClip(float nearClip) override;
    float GetFarClip() override { return farClip_; }
    int SetFarClip(float farClip) override;
    bool IsOrthogonal() override { return orthogonal_; }
    int SetOrthogonal(bool orthogonal) override;
    float GetOrthoScale() override { return orthoScale_; }
    int SetOrthoScale(float scale) override;
    const VLFrustum* GetFrustum() override { return &frustum_; }
    const VLMatrix4* GetViewMatrix() override { return &view_; }
    const VLMatrix4* GetProjectionMatrix() override { return &projection_; }
    int ScreenToRay(const int* point, VLSegment* out) override;
    const VLRect4* GetViewportRect() override { return &viewport_; }
    int SetViewport(const VLRect4* rect) override;
    bool IsReplaceable() override { return replaceable_; }
    int SetReplaceable(bool replaceable) override;
    int ProjectToScreen(const VLVector3* point, VLProjectedPoint* out) override;

    // VLSceneCamera: what the scene manager asks of a camera.
    IVLUnit* CameraUnit() override { return this; }
    IVLUnitCamera* CameraFace() override { return this; }
    const VLRect4* ViewportRect() override { return &viewport_; }
    bool CoversScreen() override { return fullScreen_; }
    bool IsViewportExclusive() override { return viewportExclusive_; }
    bool IsAutoClip() override { return autoClip_; }
    float NearClip() override { return nearClip_; }
    float FarClip() override { return farClip_; }
    const VLMatrix4* ViewMatrix() override { return &view_; }
    void SetFrameClip(float nearClip, float farClip) override { SetAutoClipRange(nearClip, farClip); }
    void Deactivate() override { SetActive(false); }
    void InvalidateProjection() override { viewportDirty_ = true; }
    void InvalidateAll() override { projectionDirty_ = viewDirty_ = viewportDirty_ = true; }
    void UpdateMatrices() override;
    void RefreshViewport() override { UpdateViewport(); }
    int ProjectToScreen(const float* point, int* screen) override;

    // VLUnit
    int Init() override;
    int Close() override;

    // VLUnit3D: the view follows the position; the rotation plays no part in it.
    int ApplyPosition() override;
    int ApplyRotation() override;

    virtual int OnTargetChanged();
    virtual int OnFovChanged();
    virtual int OnNearClipChanged();
    virtual int OnFarClipChanged();
    virtual int UpdateProjection();
    virtual int UpdateView();
    virtual int UpdateFrustum();
    virtual int OnActiveChanged();
    virtual int OnOrthogonalChanged();
    virtual int OnOrthoScaleChanged();
    virtual int OnViewportChanged();
    virtual int OnAutoClipChanged();
    virtual int OnUpChanged();

    // Stores Active when it differs and lists or unlists the camera.
    void SetActive(bool active);
    bool IsActiveCamera() const { return cameraActive_; }
    // The near and far planes used while AutoClip is on.
    void SetAutoClipRange(float nearClip, float farClip);
    // After a screen-mode or render-target change: a full-screen camera takes
    // the default viewport again.
    void UpdateViewport();

private:
    // The device's back buffer {width, height}; false without a screen mode.
    bool BackBufferSize(float* size);
    // Whether the rectangle is the whole screen of the device's mode.
    bool IsWholeScreen(const VLRect4& rect);
    // The graphic manager's default viewport, else the whole screen.
    void DefaultViewport(VLRect4& out);

    VLVector3 target_;
    float fov_ = 0.7853982f;
    float nearClip_ = 1.0f;
    float farClip_ = 1000.0f;
    float autoNear_ = 1.0f;
    float autoFar_ = 1000.0f;
    VLMatrix4 projection_;
    VLMatrix4 view_;
    VLFrustum frustum_;
    IVLGraphicDevice3D* device_ = nullptr;
    bool cameraActive_ = false;
    bool orthogonal_ = false;
    float orthoScale_ = 1.0f;
    VLRect4 viewport_ = {0, 0, 0, 0};
    VLRect4 viewportAttribute_ = {0, 0, 0, 0};
    VLVector3 up_{0, 1, 0};
    bool replaceable_ = true;
    bool fullScreen_ = false;
    bool ownViewport_ = false;
    bool viewportExclusive_ = false;
    bool autoClip_ = false;
    bool projectionDirty_ = false;
    bool viewDirty_ = false;
    bool viewportDirty_ = false;
};

} // namespace vlx
