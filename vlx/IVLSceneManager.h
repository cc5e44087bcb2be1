#pragma once
#include "IVLGraphicDevice.h"
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLCustomDrawObject;
class IVLUnit;

// The scene manager: render lists, cameras, custom draw objects.
class IVLSceneManager : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLSceneManager;

    virtual int AddCustomDrawObject(IVLCustomDrawObject* object, bool afterUnits) = 0;
    virtual int RemoveCustomDrawObject(IVLCustomDrawObject* object) = 0;
    // {left, top, right, bottom} in screen-mode pixels: the current render
    // target's, else the default viewport.
    virtual const VLRect4* GetCurrentViewport() = 0;
    // Whether the point (in the 2D scene unless raw) hits the unit; a null
    // camera means the active one.
    virtual bool HitTestUnit(IVLUnit* unit, const int* point, bool raw, float* distance, IVLUnit* camera) = 0;

protected:
    ~IVLSceneManager() = default;
};

} // namespace vlx
