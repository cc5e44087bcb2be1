/*
 * Moves a sprite with the mouse. Init registers it with the host input for the events in
 * kEventMask. On a mouse move, OnInput places it at the pointer minus the hotspot, turned from
 * device pixels into 2D pixels. The Hotspot hook shifts the present position by the hotspot's
 * change, so the hotspot point stays under the pointer without waiting for a move. appliedHotspot_
 * holds the value last accounted for. Close removes the listener.
 */
#include "VLUnitMouseCursor.h"
#include "units/VLAttributeRow.h"
#include "core/HostCore.h"
#include "scene/VLGraphic.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLInput.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

void HotspotChanged(IVLUnknown* target)
{
    if (VLUnitMouseCursor* unit = dynamic_cast<VLUnitMouseCursor*>(target)) unit->ApplyHotspot();
}

// A hotspot length in 2D screen pixels: device pixels divided by the 2D scale.
s32 Unscaled(s64 value, int axis)
{
    VLGraphic* graphic = VLGraphic::Instance();
    const float scale = graphic ? graphic->GetScale2D()[axis] : 1.0f;
    // Worked example: a hotspot of 16 with a 2D scale of 2 gives 8. Without a graphic instance the
    // scale is 1.
    return RoundToInt(static_cast<double>(value) / static_cast<double>(scale));
}

} // namespace

VLUnit* VLUnitMouseCursor::Create() { return new VLUnitMouseCursor(); }

int VLUnitMouseCursor::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Cursor";
    infos.description = "Mouse cursor class";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitMouseCursor::Create;
    infos.parentIndex = factory->FindClassByName("Sprite");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"Hotspot~X~Y", ATTRIBUTE_S32, VL_ATTRIBUTE_OFFSET(VLUnitMouseCursor, hotspot_), 2, &HotspotChanged, kHotspotUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitMouseCursor::OnInput(unsigned* bits, int x, int y)
{
    if (!(*bits & kMouseMove)) return 0;
    // Saturated, so a large pointer or hotspot value clamps instead of wrapping.
    position_[0] = SaturatedSum(x, -s64(Unscaled(hotspot_[0], 0)));
    position_[1] = SaturatedSum(y, -s64(Unscaled(hotspot_[1], 1)));
    return OnPositionChanged();
}

int VLUnitMouseCursor::ApplyHotspot()
{
    for (int axis = 0; axis < 2; ++axis) {
        // Worked example at scale 1: applied 4, new 10, so the position moves by 4-10 = -6 and the
        // new hotspot point lands where the old one was.
        position_[axis] = SaturatedSum(position_[axis], Unscaled(s64(appliedHotspot_[axis]) - hotspot_[axis], axis));
        appliedHotspot_[axis] = hotspot_[axis];
    }
    return OnPositionChanged();
}

int VLUnitMouseCursor::Init()
{
    const int result = VLUnitSprite::Init();
    hotspot_[0] = hotspot_[1] = 0;
    appliedHotspot_[0] = appliedHotspot_[1] = 0;
    SetRenderList(4);
    if (IVLInput* input = HostQuery<IVLInput>()) input->AddListener(kEventMask, this);
    return result;
}

int VLUnitMouseCursor::Close()
{
    // The listener is removed before the sprite closes.
    if (IVLInput* input = HostQuery<IVLInput>()) input->RemoveListener(this);
    return VLUnitSprite::Close();
}

} // namespace vlx
