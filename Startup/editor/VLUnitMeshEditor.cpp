/*
 * Outlines a mesh by the edges of its refreshed bounding box, then the gizmo; a box under 0.0001
 * on every axis draws nothing.
 */
#include "VLUnitMeshEditor.h"
#include "vlx/IVLUnitMesh.h"

namespace vlx {

int VLUnitMeshEditor::Draw()
{
    IVLUnitMesh* mesh = QueryInterfaceT<IVLUnitMesh>(Unit());
    if (!Device() || !mesh) return 0;
    const VLBox box = *mesh->UpdateBounds();
    constexpr float kEmpty = 0.0001f;
    if (box.maxX - box.minX < kEmpty && box.maxY - box.minY < kEmpty && box.maxZ - box.minZ < kEmpty) return 0;
    ResetWorld();
    DrawBoxEdges(box, 0);
    DrawGizmo();
    return 0;
}

} // namespace vlx
