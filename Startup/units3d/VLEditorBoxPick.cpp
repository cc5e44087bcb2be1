/*
 * Editor helpers for the 3D view: BoxAround builds an axis-aligned cube around a point,
 * DrawEditorCross marks a point with three axis lines, and PickEditorBox casts a ray from a screen
 * point through the editor camera and tests it against a box.
 */
#include "VLEditorBoxPick.h"
#include "core/HostCore.h"
#include "editor/VLEditorContext.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLUnitCamera.h"

namespace vlx {

// Centre (1,2,3) with half 0.5 gives (0.5,1.5,2.5) to (1.5,2.5,3.5).
VLBox BoxAround(const VLVector3& centre, float half)
{
    return VLBox{centre.x - half, centre.y - half, centre.z - half, centre.x + half, centre.y + half, centre.z + half};
}

void DrawEditorCross(IVLGraphicDevice3D* device, const VLVector3& at, u32 colour)
{
    const VLMatrix4 identity;
    // World is reset to identity so the lines are drawn at their own coordinates, whatever
    // transform was set before; each line spans 2 units centred on the point.
    device->SetTransform(VL_TRANSFORM_WORLD, &identity.m);
    const VLFloat6 lines[3] = {{at.x - 1, at.y, at.z, at.x + 1, at.y, at.z},
                               {at.x, at.y - 1, at.z, at.x, at.y + 1, at.z},
                               {at.x, at.y, at.z - 1, at.x, at.y, at.z + 1}};
    for (const VLFloat6& line : lines) device->DrawLine3D(&line, colour, 0);
}

bool PickEditorBox(const VLBox& box, const int* point, float* distance, IVLUnit* camera, bool whilePlaying)
{
    IVLCore* core = HostCore();
    // Picking fails outside editor mode, and while the core is active unless whilePlaying is set.
    if (!core || !core->IsEditorMode() || (core->IsActive() && !whilePlaying)) return false;
    IVLUnitCamera* face = EditorCamera(camera);
    if (!face) return false;
    VLSegment ray;
    face->ScreenToRay(point, &ray);
    if (!SegmentIntersectsBox(box, ray)) return false;
    // Distance is optional and runs from the ray start to the box centre, not to where the ray
    // hits.
    if (distance) {
        const VLVector3 centre{(box.minX + box.maxX) * 0.5f, (box.minY + box.maxY) * 0.5f, (box.minZ + box.maxZ) * 0.5f};
        *distance = VectorDistance({ray.fromX, ray.fromY, ray.fromZ}, centre);
    }
    return true;
}

} // namespace vlx
