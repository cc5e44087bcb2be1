#pragma once
#include <vector>
#include "vlx/IVLUnitSystemizer.h"
#include "vlx/Singleton.h"

namespace vlx {

class IVLSceneManager;
class IVLUnitFactory;

// Orders the 3D units of each render list from the farthest to the nearest
// as the active camera sees them. Units that only fill the depth buffer go
// first; the pass markers follow the 3D units, then the other units, each in
// the order they were met: the shadow, mirror and late passes finish the 3D
// scene before any 2D unit of the list is drawn over it. A list without 3D
// units stays as it is.
class VL3DUnitSorter : public IVLUnitSystemizer, public Singleton<VL3DUnitSorter> {
public:
    int Systemize(std::vector<u32>* lists) override;

    // Stage 1 registers with the scene manager; stage 2 finds the unit factory and the 3D device.
    void OnInit(int stage);
    // Stage 3 leaves the scene manager.
    void OnRelease(int stage);

private:
    struct SortEntry {
        u32 unitIndex;
        float squaredDistance;
    };

    void SortList(std::vector<u32>& list, const float* eye);

    IVLSceneManager* sceneManager_ = nullptr;
    IVLUnitFactory* unitFactory_ = nullptr;
    // Kept between frames only so that sorting allocates nothing once they have grown.
    std::vector<u32> depthOnly_;
    std::vector<SortEntry> entries_;
    std::vector<u32> markers_;
    std::vector<u32> rest_;
};

} // namespace vlx
