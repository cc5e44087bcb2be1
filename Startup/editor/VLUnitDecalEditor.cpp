/*
 * Outlines a decal in the editor as a flat square drawn through the unit's own world matrix, with
 * no gizmo.
 */
#include "VLUnitDecalEditor.h"
#include "VLEditorContext.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLUnit3D.h"

namespace vlx {

int VLUnitDecalEditor::Draw()
{
    IVLUnit3D* unit = Unit3D();
    if (!Device() || !unit) return 0;
    VLMatrix4 world;
    unit->GetWorldMatrix(&world);
    // The unit's world matrix places the square: with scale 2 and position x 5, corner x -1 lands
    // at world x 3.
    Device()->SetTransform(VL_TRANSFORM_WORLD, &world.m);
    static constexpr float kSquare[4][3] = {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};
    for (int k = 0; k < 4; ++k) {
        const float* a = kSquare[k];
        const float* b = kSquare[(k + 1) % 4];
        const VLFloat6 edge{a[0], a[1], a[2], b[0], b[1], b[2]};
        Device()->DrawLine3D(&edge, EditorColour(), 1);
    }
    return 0;
}

} // namespace vlx
