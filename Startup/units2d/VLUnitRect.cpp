/*
 * Draws a coloured rectangle. ApplyColor copies Color into drawnColor_, whether Color was set by
 * SetColor or by the attribute hook. Draw fills from absPosition_ to absPosition_ plus dimension_
 * with drawnColor_ and the unit's pixel shader. Subclasses such as the fader write drawnColor_
 * themselves, so the drawn colour may differ from Color. SubmitForRender skips a rectangle whose
 * drawn alpha byte is zero.
 */
#include "VLUnitRect.h"
#include "units/VLAttributeRow.h"
#include "scene/VLGraphic.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

void ColorChanged(IVLUnknown* target)
{
    if (VLUnitRect* unit = dynamic_cast<VLUnitRect*>(target)) unit->ApplyColor();
}

} // namespace

VLUnit* VLUnitRect::Create() { return new VLUnitRect(); }

int VLUnitRect::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Rect";
    infos.description = "2D class which defines rectangular area on screen";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitRect::Create;
    infos.parentIndex = factory->FindClassByName("Display2D");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"Color", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitRect, color_), 1, &ColorChanged, kColorUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitRect::QueryInterface(const u64* id, void** out)
{
    if (*id == IVLUnitRect::IID && !IsClosed()) {
        *out = static_cast<IVLUnitRect*>(this);
        return 0;
    }
    return VLUnitDisplay2D::QueryInterface(id, out);
}

int VLUnitRect::SetColor(u32 colour)
{
    color_ = colour;
    return ApplyColor();
}

int VLUnitRect::ApplyColor()
{
    drawnColor_ = color_;
    return 0;
}

// The rectangle goes to the back buffer whatever target the unit drawn
// before it left current.
int VLUnitRect::Draw()
{
    VLUnit2D::Draw();
    if (VLGraphic* graphic = VLGraphic::Instance()) graphic->SetRenderTarget(nullptr);
    IVLGraphicDevice2D* device = Device2D();
    if (!device) return 0;
    // The far corner is saturated, so a huge dimension clamps instead of wrapping.
    const int rect[4] = {absPosition_[0], absPosition_[1], SaturatedSum(absPosition_[0], dimension_[0]),
                         SaturatedSum(absPosition_[1], dimension_[1])};
    device->DrawRect2D(&rect, drawnColor_, PixelShader());
    return 0;
}

int VLUnitRect::SubmitForRender(bool* keepGoing, int layerIndex)
{
    // Alpha 0 is not submitted at all, while keepGoing still follows the unit's visibility.
    if ((drawnColor_ >> 24) == 0) {
        *keepGoing = IsVisible();
        return 0;
    }
    return VLUnitDisplay2D::SubmitForRender(keepGoing, layerIndex);
}

int VLUnitRect::Init()
{
    const int result = VLUnitDisplay2D::Init();
    SetDrawable(true);
    color_ = 0x80800000;
    // Hidden until made visible.
    SetFlags(GetFlags() & ~static_cast<u32>(UNIT_VISIBLE));
    const s32 size[2] = {80, 60};
    SetDimension(size);
    // Called after color_ is set, so drawnColor_ starts in step with it.
    ApplyColor();
    return result;
}

} // namespace vlx
