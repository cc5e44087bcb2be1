/*
 * Outlines a 2D node as a square reaching Size beyond its absolute position on each side, then
 * returns the handles' drawing result.
 */
#include "VLUnitNode2DEditor.h"
#include "VLEditorContext.h"
#include "units2d/VLUnitNode2D.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/VLMath.h"

namespace vlx {

int VLUnitNode2DEditor::Draw()
{
    IVLGraphicDevice2D* device = VLUnit2D::Device2D();
    const VLUnitNode2D* node = dynamic_cast<const VLUnitNode2D*>(Unit());
    if (!device || !node) return 0;
    const s64 s = node->Size();
    const s32* p = node->AbsolutePosition();
    // Saturating sums hold the corners at the int ends: position INT_MAX with Size 4294967295
    // gives right INT_MAX rather than a wrapped value.
    const int left = SaturatedSum(p[0], -s), top = SaturatedSum(p[1], -s);
    const int right = SaturatedSum(p[0], s), bottom = SaturatedSum(p[1], s);
    const int corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const u32 colour = EditorColour();
    for (int k = 0; k < 4; ++k) device->DrawLine2D(&corners[k], &corners[(k + 1) % 4], colour);
    return DrawHandles();
}

} // namespace vlx
