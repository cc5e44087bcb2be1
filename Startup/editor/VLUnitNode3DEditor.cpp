/*
 * Outlines a 3D node as a cube of half its Size around its position, then the gizmo; other units
 * get half-size 0.
 */
#include "VLUnitNode3DEditor.h"
#include "units3d/VLUnitNode3D.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLUnit3D.h"

namespace vlx {

int VLUnitNode3DEditor::Draw()
{
    IVLUnit3D* unit = Unit3D();
    if (!Device() || !unit) return 0;
    const VLUnitNode3D* node = dynamic_cast<const VLUnitNode3D*>(Unit());
    const float half = node ? node->Size() * 0.5f : 0.0f;
    ResetWorld();
    DrawBoxAt(*unit->GetPosition(), half);
    DrawGizmo();
    return 0;
}

} // namespace vlx
