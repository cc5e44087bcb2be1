#pragma once
// A coloured rectangle on the 2D screen (class "Rect"), drawn by the 2D
// device as it stands: no scale, rotation, window or render target applies.
#include "VLUnitDisplay2D.h"
#include "vlx/IVLUnitRect.h"

namespace vlx {

class VLUnitRect : public VLUnitDisplay2D, public virtual IVLUnitRect {
public:
    static constexpr u64 kClassUid = 0x005284A190C37378ull;
    static constexpr u64 kColorUid = 0x002FC8DDEBCFF5B4ull;

    VLUnitRect() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnitRect, IVLUnitDisplay2D, IVLUnit2D, then the unit chain.
    int QueryInterface(const u64* id, void** out) override;

    // IVLUnitRect
    int SetColor(u32 colour) override;

    // IVLUnit
    int Draw() override;

    // VLUnit: a fully transparent rectangle is not submitted.
    int Init() override;
    int SubmitForRender(bool* keepGoing, int layerIndex) override;

    // Hook of "Color": the drawn colour becomes Color.
    virtual int ApplyColor();

    u32 DrawnColor() const { return drawnColor_; }

protected:
    u32 color_ = 0x80800000;
    u32 drawnColor_ = 0x80800000;
};

} // namespace vlx
