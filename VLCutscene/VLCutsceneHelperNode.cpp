/*
 * Creates, tracks and gives back the hidden helper unit of an event, and moves or reads its 2D or
 * 3D position. Every accessor goes through Exists, which checks that the factory still holds the
 * same unit at the stored index, so a unit closed elsewhere reads as absent instead of being
 * touched. Create frees any earlier node first.
 */
#include "VLCutsceneHelperNode.h"
#include "VLCutsceneInterface.h"
#include "VLCutsceneNode.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLUnit2D.h"
#include "vlx/IVLUnit3D.h"
#include "vlx/IVLUnitFactory.h"

namespace vlx {

bool VLCutsceneHelperNode::Create(bool is3D)
{
    // Freeing first means a second Create gives back the earlier unit's reference instead of
    // dropping it.
    Free();
    VLCutsceneInterface* module = VLCutsceneInterface::Instance();
    IVLCore* core = CutsceneCore();
    IVLUnitFactory* factory = CutsceneFactory();
    if (!module || !core || !factory || !core->IsEditorMode()) return false;
    IVLUnit* unit = nullptr;
    factory->CreateHiddenUnit(is3D ? module->Node3DClass() : module->Node2DClass(), &unit);
    if (!unit) return false;
    unit_ = unit;
    // The index is kept with the pointer so Exists can later tell whether the factory still holds
    // this unit there.
    index_ = unit->GetIndex();
    return true;
}

// The unit may have been closed by the unload of its project before the
// event goes: it is given back only while it is still the unit at its index.
void VLCutsceneHelperNode::Free()
{
    if (Exists()) unit_->Release();
    // Reset even when the unit was already gone, so the old pointer is never compared again.
    unit_ = nullptr;
    index_ = -1;
}

bool VLCutsceneHelperNode::Exists() const
{
    IVLUnitFactory* factory = CutsceneFactory();
    // A pointer alone is not enough: the unit at that index must still be this one.
    return unit_ && factory && factory->GetUnit(index_) == unit_;
}

int VLCutsceneHelperNode::Index() const { return Exists() ? index_ : -1; }

IVLUnit* VLCutsceneHelperNode::Unit() const { return Exists() ? unit_ : nullptr; }

VLCutsceneNode* VLCutsceneHelperNode::Node() const
{
    IVLUnit* unit = Unit();
    // Null when the unit's module object is not a VLCutsceneNode.
    return unit ? dynamic_cast<VLCutsceneNode*>(unit->GetExternal()) : nullptr;
}

void VLCutsceneHelperNode::SetOwner(int timelineIndex)
{
    if (IVLUnit* unit = Unit()) unit->SetOwnerIndex(timelineIndex);
}

void VLCutsceneHelperNode::Move2D(s32 x, s32 y)
{
    const s32 position[2] = {x, y};
    if (IVLUnit2D* node = QueryInterfaceT<IVLUnit2D>(Unit())) node->SetPosition(position);
}

void VLCutsceneHelperNode::Move3D(const VLVector3& position)
{
    if (IVLUnit3D* node = QueryInterfaceT<IVLUnit3D>(Unit())) node->SetPosition(&position);
}

bool VLCutsceneHelperNode::Position2D(s32* x, s32* y) const
{
    IVLUnit2D* node = QueryInterfaceT<IVLUnit2D>(Unit());
    if (!node) return false;
    *x = node->GetPosition()[0];
    *y = node->GetPosition()[1];
    return true;
}

bool VLCutsceneHelperNode::Position3D(VLVector3* position) const
{
    IVLUnit3D* node = QueryInterfaceT<IVLUnit3D>(Unit());
    if (!node) return false;
    *position = *node->GetPosition();
    return true;
}

} // namespace vlx
