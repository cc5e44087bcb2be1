/*
 * Gathers the units assigned to this layer during a scene collection and passes them to the scene
 * manager when the layer itself is submitted. Each member is paired with a watch, so a unit closed
 * before submission is skipped. The scene manager's collection count tags the list: AddUnit
 * empties a list left from an earlier collection, and SubmitForRender and Members ignore such a
 * list.
 */
#include "VLUnitLayer.h"
#include "core/HostCore.h"
#include "scene/VLSceneManager.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

VLUnit* VLUnitLayer::Create() { return new VLUnitLayer(); }

int VLUnitLayer::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Layer";
    infos.description = "Layer system class for ordering units";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitLayer::Create;
    infos.parentIndex = factory->FindClassByName("Unit");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    return classIndex;
}

int VLUnitLayer::QueryInterface(const u64* id, void** out)
{
    if (*id == IVLUnitLayer::IID && !IsClosed()) {
        *out = static_cast<IVLUnitLayer*>(this);
        return 0;
    }
    return VLUnit::QueryInterface(id, out);
}

bool VLUnitLayer::Current() const
{
    const VLSceneManager* scene = VLSceneManager::Instance();
    // With no scene manager the count is taken as 0 on both sides.
    return collection_ == (scene ? scene->CollectionCount() : 0);
}

int VLUnitLayer::AddUnit(IVLUnit* unit)
{
    if (!Current()) {
        members_.clear();
        const VLSceneManager* scene = VLSceneManager::Instance();
        collection_ = scene ? scene->CollectionCount() : 0;
    }
    VLUnit* member = VLUnit::Of(unit);
    // Nothing is kept while the layer is inactive, or for an interface that is not a VLUnit.
    if (member && IsActive()) members_.push_back({unit, VLUnitWatch(member)});
    return 0;
}

int VLUnitLayer::SubmitForRender(bool* keepGoing, int)
{
    IVLSceneManager* scene = RenderScene();
    if (ShouldRender(keepGoing) && scene && Current()) {
        for (const Member& member : members_)
            if (member.watch.IsOpen()) scene->AddUnitToLayer(member.unit);
    }
    // Cleared whether or not anything was handed on, so each collection starts empty.
    members_.clear();
    return 0;
}

std::vector<IVLUnit*> VLUnitLayer::Members() const
{
    std::vector<IVLUnit*> out;
    if (!Current()) return out;
    for (const Member& member : members_)
        if (member.watch.IsOpen()) out.push_back(member.unit);
    return out;
}

int VLUnitLayer::Init()
{
    const int result = VLUnit::Init();
    members_.clear();
    SetDrawable(true);
    return result;
}

} // namespace vlx
