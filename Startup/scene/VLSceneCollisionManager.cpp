/*
 * Turns a screen point into a picking ray through the scene manager's active camera, then casts
 * that ray against one given mesh unit or against every active mesh unit in the factory's table.
 * Results are 0 on a hit, 1 when there is no camera or no ray, and 4 when nothing is hit or the
 * given unit is not a mesh.
 */
#include "VLSceneCollisionManager.h"
#include <cmath>
#include "VLSceneCamera.h"
#include "VLSceneManager.h"
#include "VLSceneMeshTarget.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/VLMath.h"

namespace vlx {

int VLSceneCollisionManager::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    // No interface is answered through this object: out is cleared and 2 is returned for every id.
    return 2;
}

int VLSceneCollisionManager::ScreenPointToRay(const int* point, VLSegment* ray)
{
    VLSceneCamera* camera = scene_->FindActiveCamera();
    if (!camera) return 1;
    return camera->ScreenToRay(point, ray);
}

int VLSceneCollisionManager::RayCast(const int* point, float* position, IVLUnit* mesh)
{
    VLSegment ray{0, 0, 0, 1, 1, 1};
    if (ScreenPointToRay(point, &ray) != 0) return 1;
    // The ray is passed on as an origin and a unit-length direction from its start point toward
    // its end point.
    const VLVector3 direction =
        NormalizeVector({ray.toX - ray.fromX, ray.toY - ray.fromY, ray.toZ - ray.fromZ});
    const float origin[3] = {ray.fromX, ray.fromY, ray.fromZ};
    const float along[3] = {direction.x, direction.y, direction.z};
    if (mesh) {
        auto* target = dynamic_cast<VLSceneMeshTarget*>(mesh);
        return target && target->IntersectRay(origin, along, position, 0, 1) == 0 ? 0 : 4;
    }
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (!factory) return 4;
    const VLUnitTable& units = factory->Units();
    // The walk stops at the first unit that reports a hit, so the position belongs to the first
    // hit in table order, not necessarily the nearest unit.
    for (s32 slot = units.Head(); slot != -1; slot = units.NextOf(slot)) {
        VLUnit* unit = units.At(slot);
        auto* target = unit && unit->IsActive() ? dynamic_cast<VLSceneMeshTarget*>(unit) : nullptr;
        if (target && target->IntersectRay(origin, along, position, 0, 1) == 0) return 0;
    }
    return 4;
}

} // namespace vlx
