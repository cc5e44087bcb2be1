#pragma once
// What the scene manager needs of a camera unit. Camera units live above the
// scene folder and derive from this.
#include "vlx/IVLGraphicDevice.h"

namespace vlx {

class IVLUnit;
class IVLUnitCamera;
struct VLMatrix4;
struct VLSegment;

class VLSceneCamera {
public:
    virtual IVLUnit* CameraUnit() = 0;
    virtual IVLUnitCamera* CameraFace() = 0;
    // {left, top, right, bottom} of the camera's viewport.
    virtual const VLRect4* ViewportRect() = 0;
    // False when the viewport does not cover the whole screen.
    virtual bool CoversScreen() = 0;
    // Whether a full-screen camera added later may switch this one off.
    virtual bool IsReplaceable() = 0;
    virtual bool IsViewportExclusive() = 0;
    virtual bool IsAutoClip() = 0;
    virtual float NearClip() = 0;
    virtual float FarClip() = 0;
    virtual const VLMatrix4* ViewMatrix() = 0;
    // The near and far planes to use for this frame.
    virtual void SetFrameClip(float nearClip, float farClip) = 0;
    // Sets the Active attribute to false.
    virtual void Deactivate() = 0;
    virtual void InvalidateProjection() = 0;
    virtual void InvalidateAll() = 0;
    // Sets the device viewport and transforms for this camera.
    virtual void UpdateMatrices() = 0;
    // Recomputes the viewport from the default viewport when it covers the screen.
    virtual void RefreshViewport() = 0;
    // 0 with the screen point of a 3D point.
    virtual int ProjectToScreen(const float* point, int* screen) = 0;
    // 0 with the picking ray through a screen point.
    virtual int ScreenToRay(const int* point, VLSegment* ray) = 0;

protected:
    ~VLSceneCamera() = default;
};

} // namespace vlx
