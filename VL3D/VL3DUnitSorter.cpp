#include "VL3DUnitSorter.h"
#include <algorithm>
#include <cmath>
#include "VL3DInterface.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitCamera.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnitMesh.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

// A marker of a render pass stands where a unit index would be negative.
bool IsPassMarker(u32 entry) { return (entry & 0x80000000u) != 0; }

// A mesh whose shared material switches colour writing off fills only the depth buffer.
bool FillsOnlyDepth(IVLUnit* unit)
{
    IVLUnitMesh* mesh = QueryInterfaceT<IVLUnitMesh>(unit);
    const VLMaterial* material = mesh ? mesh->GetMaterialOverride() : nullptr;
    return material && (material->setFlags & VL_MATERIAL_COLOUR_WRITE) && !material->colourWrite;
}

} // namespace

void VL3DUnitSorter::OnInit(int stage)
{
    IVLUnknown* core = VL3DInterface::Instance() ? VL3DInterface::Instance()->Core() : nullptr;
    if (stage == 1) {
        sceneManager_ = QueryInterfaceT<IVLSceneManager>(core);
        if (sceneManager_) sceneManager_->AddUnitSystemizer(this);
    }
    if (stage == 2) unitFactory_ = QueryInterfaceT<IVLUnitFactory>(core);
}

void VL3DUnitSorter::OnRelease(int stage)
{
    if (stage == 3 && sceneManager_) sceneManager_->RemoveUnitSystemizer(this);
}

int VL3DUnitSorter::Systemize(std::vector<u32>* lists)
{
    IVLUnitCamera* camera = sceneManager_ ? sceneManager_->GetActiveCamera() : nullptr;
    const VLVector3* eye = camera ? camera->GetPosition() : nullptr;
    const float eyeAt[3] = {eye ? eye->x : 0, eye ? eye->y : 0, eye ? eye->z : 0};
    for (int list = 0; list < VL_RENDER_LIST_COUNT; ++list) SortList(lists[list], eye ? eyeAt : nullptr);
    return 0;
}

// Without an eye the 3D units keep the order they were met in. The passes go
// ahead of the 2D units in every list, also one without 3D units: the shadow
// pass darkens all that was drawn before it.
void VL3DUnitSorter::SortList(std::vector<u32>& list, const float* eye)
{
    depthOnly_.clear();
    entries_.clear();
    markers_.clear();
    rest_.clear();
    for (u32 entry : list) {
        if (IsPassMarker(entry)) {
            markers_.push_back(entry);
            continue;
        }
        // A closed unit no longer answers for itself: it stays where the others stay.
        IVLUnit* unit = unitFactory_ ? unitFactory_->GetUnit(int(entry)) : nullptr;
        IVLUnit3D* unit3D = unit && (unit->GetFlags() & UNIT_3D) ? QueryInterfaceT<IVLUnit3D>(unit) : nullptr;
        if (!unit3D) {
            rest_.push_back(entry);
        } else if (FillsOnlyDepth(unit)) {
            depthOnly_.push_back(entry);
        } else {
            float squared = 0;
            if (eye) {
                const VLVector3* p = unit3D->GetPosition();
                const float dx = p->x - eye[0], dy = p->y - eye[1], dz = p->z - eye[2];
                squared = dx * dx + dy * dy + dz * dz;
                // The sort needs a strict order: a distance that is no number
                // counts as the nearest rather than letting it read outside the list.
                if (std::isnan(squared)) squared = -1;
            }
            entries_.push_back({entry, squared});
        }
    }
    if (eye) {
        std::sort(entries_.begin(), entries_.end(),
                  [](const SortEntry& a, const SortEntry& b) { return a.squaredDistance < b.squaredDistance; });
    } else {
        std::reverse(entries_.begin(), entries_.end());
    }
    auto out = list.begin();
    out = std::copy(depthOnly_.rbegin(), depthOnly_.rend(), out);
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) *out++ = e->unitIndex;
    out = std::copy(markers_.begin(), markers_.end(), out);
    std::copy(rest_.begin(), rest_.end(), out);
}

} // namespace vlx
