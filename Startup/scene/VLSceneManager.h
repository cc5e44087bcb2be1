#pragma once
// The scene manager: collects the units to draw, runs the render pass camera by
// camera with the custom draw objects before and after the units, and presents.
#include <vector>
#include "vlx/IVLModule.h"
#include "vlx/IVLSceneCollisionManager.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/Singleton.h"
#include "vlx/VLTypes.h"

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
    const VLRect4* GetCurrentViewport() override;
    bool HitTestUnit(IVLUnit* unit, const int* point, bool raw, float* distance, IVLUnit* camera) override;

    // 1 without a graphic device, else 0.
    int Render();

private:
    // A timing of the render pass: the start is read only while the core
    // profiles, and the sample is kept only when it still does at the end.
    struct Timing {
        bool started = false;
        double start = 0.0;
    };
    static Timing StartTiming();
    static void EndTiming(const Timing& timing, s32 id);

    std::vector<IVLCustomDrawObject*> before_;
    std::vector<IVLCustomDrawObject*> after_;
    VLRect4 viewport_ = {0, 0, 0, 0};
};

} // namespace vlx
