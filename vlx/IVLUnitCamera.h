#pragma once
#include "IVLGraphicDevice.h"
#include "IVLUnit3D.h"
#include "VLFrustum.h"
#include "VLIds.h"
#include "VLProjectedPoint.h"

namespace vlx {

// A viewpoint the scene is drawn from: a view looking from the position at a
// target, a perspective or orthographic projection and a viewport on the
// back buffer.
class IVLUnitCamera : public virtual IVLUnit3D {
public:
    static constexpr u64 IID = VLID_IVLUnitCamera;

    virtual const VLVector3* GetTarget() = 0;
    virtual int SetTarget(const VLVector3* target) = 0;
    // Vertical field of view, radians.
    virtual float GetFov() = 0;
    virtual int SetFov(float fov) = 0;
    virtual float GetNearClip() = 0;
    virtual int SetNearClip(float nearClip) = 0;
    virtual float GetFarClip() = 0;
    virtual int SetFarClip(float farClip) = 0;
    virtual bool IsOrthogonal() = 0;
    virtual int SetOrthogonal(bool orthogonal) = 0;
    // World units per back-buffer pixel of the orthographic projection.
    virtual float GetOrthoScale() = 0;
    virtual int SetOrthoScale(float scale) = 0;
    virtual const VLFrustum* GetFrustum() = 0;
    virtual const VLMatrix4* GetViewMatrix() = 0;
    virtual const VLMatrix4* GetProjectionMatrix() = 0;
    // The ray from the camera through a 2D screen point, ending on the far
    // plane; the whole back buffer is the reference, not the viewport.
    virtual int ScreenToRay(const int* point, VLSegment* out) = 0;
    virtual const VLRect4* GetViewportRect() = 0;
    // A rectangle of its own, or null for the graphic manager's default viewport.
    virtual int SetViewport(const VLRect4* rect) = 0;
    // Whether a full-screen camera activated later switches this one off.
    virtual bool IsReplaceable() = 0;
    virtual int SetReplaceable(bool replaceable) = 0;
    // Every point gets a result, behind the camera too: callers judge by depth.
    virtual int ProjectToScreen(const VLVector3* point, VLProjectedPoint* out) = 0;

protected:
    ~IVLUnitCamera() = default;
};

} // namespace vlx
