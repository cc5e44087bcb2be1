#pragma once
// Picking rays from screen points and ray casts against the mesh units.
#include "vlx/IVLSceneCollisionManager.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLSceneManager;

class VLSceneCollisionManager : public IVLSceneCollisionManager, public Singleton<VLSceneCollisionManager> {
public:
    explicit VLSceneCollisionManager(VLSceneManager* scene) : scene_(scene) {}

    int QueryInterface(const u64* id, void** out) override;
    int ScreenPointToRay(const int* point, VLSegment* ray) override;
    int RayCast(const int* point, float* position, IVLUnit* mesh) override;

private:
    VLSceneManager* scene_;
};

} // namespace vlx
