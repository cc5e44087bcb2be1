/*
 * Reference-counts a helper node's module object, answers only the unit-external interface, and on
 * attach sets the hiding flags on its unit.
 */
#include "VLCutsceneNode.h"
#include "vlx/IVLUnit.h"

namespace vlx {

int VLCutsceneNode::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLUnitExternal>(id, out, static_cast<IVLUnitExternal*>(this))) return 0;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLCutsceneNode::Release()
{
    // The count starts at 1, so a Release without AddRef deletes it.
    if (--refCount_ > 0) return refCount_;
    delete this;
    return 0;
}

int VLCutsceneNode::Attach(IVLUnknown* unit)
{
    unit_ = QueryInterfaceT<IVLUnit>(unit);
    if (unit_) unit_->SetFlags((unit_->GetFlags() & ~u32(UNIT_EDITOR_VISIBLE)) | UNIT_HIDDEN | UNIT_SURVIVES_UNLOAD);
    return 0;
}

} // namespace vlx
