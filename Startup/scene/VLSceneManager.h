#pragma once
// The scene manager: collects the units to draw, runs the render pass camera by
// camera with the custom draw objects before and after the units, and presents.
#include <vector>
#include "vlx/IVLModule.h"
#include "vlx/IVLSceneCollisionManager.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLSceneManager : public IVLModule,
                       public IVLSceneManager,
                       public IVLSceneCollisionManager,
                       public Singleton<VLSceneManager> {
public:
    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;

    int AddCustomDrawObject(IVLCustomDrawObject* object, bool afterUnits) override;
    int RemoveCustomDrawObject(IVLCustomDrawObject* object) override;

    int Render();

private:
    std::vector<IVLCustomDrawObject*> before_;
    std::vector<IVLCustomDrawObject*> after_;
};

} // namespace vlx
