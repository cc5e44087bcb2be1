#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLUnit;
struct VLSegment;

// Where screen points meet the scene's meshes.
class IVLSceneCollisionManager : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLSceneCollisionManager;

    // 1 without an active camera, else the camera's ray through the point.
    virtual int ScreenPointToRay(const int* point, VLSegment* ray) = 0;
    // 0 with the hit position, 4 without a hit, 1 without an active camera.
    // A null mesh asks every active mesh unit, in unit-table order.
    virtual int RayCast(const int* point, float* position, IVLUnit* mesh) = 0;
    virtual ~IVLSceneCollisionManager() = default;
};

} // namespace vlx
