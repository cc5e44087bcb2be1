#pragma once
#include "IVLUnit.h"
#include "VLIds.h"

namespace vlx {

// A unit placed in the 2D screen space: integer pixels, x right, y down,
// relative to its 2D parent.
class IVLUnit2D : public virtual IVLUnit {
public:
    static constexpr u64 IID = VLID_IVLUnit2D;

    // {x, y}
    virtual const s32* GetPosition() = 0;
    virtual int SetPosition(const s32* position) = 0;
    // {width, height}, unscaled.
    virtual const s32* GetDimension() = 0;
    virtual int SetDimension(const s32* dimension) = 0;
    // Radians.
    virtual float GetRotation() = 0;
    virtual int SetRotation(float radians) = 0;
    virtual bool GetNoOffset() = 0;
    virtual int SetNoOffset(bool noOffset) = 0;
    // {left, top, right, bottom}; empty when left >= right and top >= bottom.
    virtual const s32* GetWindow() = 0;
    virtual int SetWindow(const s32* window) = 0;

protected:
    ~IVLUnit2D() = default;
};

} // namespace vlx
