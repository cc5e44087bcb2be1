#pragma once
#include "IVLGraphicDevice.h"
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLCustomDrawObject;
class IVLRenderOverride;
class IVLShadowRenderer;
class IVLUnit;
class IVLUnitCamera;
class IVLUnitSystemizer;
struct VLMatrix4;

// Entries of render list 2 that stand for the special passes, not for units.
enum VLRenderPassMarker : u32 {
    VL_PASS_SHADOWS = 0x80000001u,
    VL_PASS_MIRRORS = 0x80000002u,
    VL_PASS_LATE = 0x80000003u,
};

constexpr int VL_RENDER_LIST_COUNT = 5;

// The scene manager: the render lists filled while units are collected each
// frame, the cameras, the custom draw objects drawn around the units, and the
// 2D point transform. Its QueryInterface also answers IVLSceneCollisionManager.
class IVLSceneManager : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLSceneManager;

    // 0 with the topmost unit under the point, 4 when none.
    virtual int PickUnit(const int* point, IVLUnit** out, IVLUnit* camera) = 0;
    virtual int AddCustomDrawObject(IVLCustomDrawObject* object, bool afterUnits) = 0;
    virtual int RemoveCustomDrawObject(IVLCustomDrawObject* object) = 0;
    // 1 when already registered.
    virtual int AddUnitSystemizer(IVLUnitSystemizer* sorter) = 0;
    // 1 when not registered.
    virtual int RemoveUnitSystemizer(IVLUnitSystemizer* sorter) = 0;
    // Into the unit's own render list.
    virtual int AddUnitToLayer(IVLUnit* unit) = 0;
    virtual int AddReflectedUnit(IVLUnit* unit) = 0;
    // The mirror's number this frame, from 1.
    virtual int AddMirror(IVLUnit* unit) = 0;
    virtual int AddShadowRenderer(IVLShadowRenderer* renderer) = 0;
    virtual int AddFrameUnit(u32 value) = 0;
    virtual IVLUnitCamera* GetActiveCamera() = 0;
    virtual IVLUnitCamera* GetCurrentCamera() = 0;
    // 1 without an active camera (screen left at -10000, -10000).
    virtual int Convert3DTo2D(const float* point, int* screen) = 0;
    // After a screen-mode change, a render-target change or a device reset.
    virtual int RefreshCameras() = 0;
    virtual int SetRenderOverride(IVLRenderOverride* renderOverride) = 0;
    // Whether the point (in the 2D scene unless raw) hits the unit; a null
    // camera means the active one.
    virtual bool HitTestUnit(IVLUnit* unit, const int* point, bool raw, float* distance, IVLUnit* camera) = 0;
    virtual int SetTransform2D(const VLMatrix4* transform) = 0;
    virtual int ClearTransform2D() = 0;
    // Through the 2D transform when it is on.
    virtual int TransformPoint2D(int* point) = 0;
    // The colour in which unit editors draw outlines.
    virtual const u32* GetEditorState() = 0;
    // {left, top, right, bottom}: the first listed camera's viewport, else
    // the graphic manager's default viewport.
    virtual const VLRect4* GetCurrentViewport() = 0;

protected:
    ~IVLSceneManager() = default;
};

} // namespace vlx
