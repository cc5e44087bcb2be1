#include "VLEditorBoxPick.h"
#include "core/HostCore.h"
#include "editor/VLEditorContext.h"
#include "vlx/IVLUnitCamera.h"

namespace vlx {

bool PickEditorBox(const VLBox& box, const int* point, float* distance, IVLUnit* camera)
{
    IVLCore* core = HostCore();
    if (!core || !core->IsEditorMode() || core->IsActive()) return false;
    IVLUnitCamera* face = EditorCamera(camera);
    if (!face) return false;
    VLSegment ray;
    face->ScreenToRay(point, &ray);
    if (!SegmentIntersectsBox(box, ray)) return false;
    if (distance) {
        const VLVector3 centre{(box.minX + box.maxX) * 0.5f, (box.minY + box.maxY) * 0.5f, (box.minZ + box.maxZ) * 0.5f};
        *distance = VectorDistance({ray.fromX, ray.fromY, ray.fromZ}, centre);
    }
    return true;
}

} // namespace vlx
