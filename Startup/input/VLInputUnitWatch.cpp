/*
 * Adds the watch as a linker of its unit on construction and removes it on destruction, unless the
 * unit has reported closing, which nulls the pointer.
 */
#include "VLInputUnitWatch.h"
#include "vlx/IVLUnit.h"

namespace vlx {

VLInputUnitWatch::VLInputUnitWatch(IVLUnit* unit) : unit_(unit) { unit_->AddLinker(this); }

VLInputUnitWatch::~VLInputUnitWatch()
{
    if (unit_) unit_->RemoveLinker(this);
}

int VLInputUnitWatch::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return 2;
}

int VLInputUnitWatch::OnTargetClosed(IVLUnit* unit)
{
    if (unit == unit_) unit_ = nullptr;
    return 0;
}

} // namespace vlx
