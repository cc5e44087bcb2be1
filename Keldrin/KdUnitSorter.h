#pragma once
// The game's unit sorter: in every render list, warp units and 3D units are
// drawn farthest first (warps by their SizeFactor, 3D units by their distance
// from the camera); markers and 2D units follow in the order they came.
#include <vector>
#include "vlx/IVLUnitSystemizer.h"
#include "vlx/Singleton.h"
#include "vlx/VLMath.h"

namespace vlx {

class IVLSceneManager;
class IVLUnitFactory;
class IVLUnknown;

class KdUnitSorter final : public IVLUnitSystemizer, public Singleton<KdUnitSorter> {
public:
    KdUnitSorter() = default;
    ~KdUnitSorter() override = default;

    // Takes the factory and the scene manager from the core and registers
    // with the scene manager (again at every device start; adding twice is harmless).
    void Connect(IVLUnknown* core);

    int Systemize(std::vector<u32>* lists) override;
    void SortList(std::vector<u32>& list);

    // The class indexes whose units sort as warps.
    void SetWarpClasses(std::vector<int> classes) { warpClasses_ = std::move(classes); }
    const VLVector3& CameraPosition() const { return camera_; }

private:
    struct SortEntry {
        float key; // farther is greater
        bool warp;
        int layer;
        u32 index;
    };

    static bool DrawnBefore(const SortEntry& a, const SortEntry& b);

    IVLUnitFactory* factory_ = nullptr;
    IVLSceneManager* scene_ = nullptr;
    std::vector<int> warpClasses_;
    VLVector3 camera_;
    // Scratch of SortList, kept between frames so that sorting allocates nothing once warm.
    std::vector<SortEntry> sorted_;
    std::vector<u32> side_;
};

} // namespace vlx
