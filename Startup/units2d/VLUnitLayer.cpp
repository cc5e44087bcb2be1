#include "VLUnitLayer.h"
#include "core/HostCore.h"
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

int VLUnitLayer::AddUnit(IVLUnit* unit)
{
    if (unit && IsActive()) members_.push_back(unit);
    return 0;
}

int VLUnitLayer::SubmitForRender(bool* keepGoing, int)
{
    IVLSceneManager* scene = RenderScene();
    if (ShouldRender(keepGoing) && scene) {
        for (IVLUnit* member : members_) scene->AddUnitToLayer(member);
    }
    members_.clear();
    return 0;
}

int VLUnitLayer::Init()
{
    const int result = VLUnit::Init();
    members_.clear();
    SetDrawable(true);
    return result;
}

} // namespace vlx
