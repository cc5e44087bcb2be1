/*
 * Outlines a light as a cube of half-size 1 around its position, then the gizmo.
 */
#include "VLUnitLightEditor.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLUnit3D.h"

namespace vlx {

int VLUnitLightEditor::Draw()
{
    IVLUnit3D* unit = Unit3D();
    if (!Device() || !unit) return 0;
    ResetWorld();
    DrawBoxAt(*unit->GetPosition(), 1);
    DrawGizmo();
    return 0;
}

} // namespace vlx
