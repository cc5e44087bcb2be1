/*
 * Reorders the unit indexes of each render list before drawing, farthest first. Connect fetches
 * the unit factory and the scene manager and registers the sorter. Systemize then takes the camera
 * position and passes every list through SortList. SortList keys warp-class units by SizeFactor x
 * 100 and other 3D units by their distance from the camera, then appends the remaining indexes
 * unsorted.
 */
#include "KdUnitSorter.h"
#include <algorithm>
#include <cmath>
#include "KdWarpItem.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnit3D.h"
#include "vlx/IVLUnitCamera.h"
#include "vlx/IVLUnitFactory.h"

namespace vlx {

// One key per entry, so that the order is strict and weak even where a
// distance equals a warp's key or is not a number: farther first; at one key
// 3D units before warps, and warps by ascending layer.
bool KdUnitSorter::DrawnBefore(const SortEntry& a, const SortEntry& b)
{
    if (a.key != b.key) return a.key > b.key;
    if (a.warp != b.warp) return !a.warp;
    return a.warp && a.layer < b.layer;
}

void KdUnitSorter::Connect(IVLUnknown* core)
{
    factory_ = QueryInterfaceT<IVLUnitFactory>(core);
    scene_ = QueryInterfaceT<IVLSceneManager>(core);
    if (scene_) scene_->AddUnitSystemizer(this);
}

int KdUnitSorter::Systemize(std::vector<u32>* lists)
{
    if (!lists) return 0;
    if (scene_)
        if (IVLUnitCamera* camera = scene_->GetCurrentCamera()) camera_ = *camera->GetPosition();
    for (int i = 0; i < VL_RENDER_LIST_COUNT; ++i) SortList(lists[i]);
    return 0;
}

void KdUnitSorter::SortList(std::vector<u32>& list)
{
    if (!factory_) return;
    sorted_.clear();
    side_.clear();
    for (u32 index : list) {
        // An index that is negative as s32 names no unit and goes to the unsorted tail.
        IVLUnit* unit = static_cast<s32>(index) < 0 ? nullptr : factory_->GetUnit(static_cast<int>(index));
        if (!unit) {
            side_.push_back(index);
            continue;
        }
        const int classIndex = unit->GetClassIndex();
        if (std::find(warpClasses_.begin(), warpClasses_.end(), classIndex) != warpClasses_.end()) {
            // A warp-class unit whose external object is not a KdWarpItem falls through and is
            // sorted as a 3D unit if it is one.
            if (KdWarpItem* warp = dynamic_cast<KdWarpItem*>(unit->GetExternal())) {
                // SizeFactor 2 gives key 200, so a 3D unit 250 away draws before the warp and one
                // 150 away draws after it.
                const float key = warp->sizeFactor_ * 100.0f;
                // NaN becomes -infinity, so it sorts last among the keyed entries instead of
                // upsetting the ordering.
                sorted_.push_back({std::isnan(key) ? -INFINITY : key, true, warp->layer_, index});
                continue;
            }
        }
        IVLUnit3D* unit3D = QueryInterfaceT<IVLUnit3D>(unit);
        if (!unit3D) {
            side_.push_back(index);
            continue;
        }
        const float distance = VectorDistance(*unit3D->GetPosition(), camera_);
        sorted_.push_back({std::isnan(distance) ? -INFINITY : distance, false, 0, index});
    }
    std::sort(sorted_.begin(), sorted_.end(), DrawnBefore);
    list.clear();
    for (const SortEntry& entry : sorted_) list.push_back(entry.index);
    // Units without a key keep their incoming order, after all keyed ones.
    list.insert(list.end(), side_.begin(), side_.end());
}

} // namespace vlx
