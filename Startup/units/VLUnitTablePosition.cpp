/*
 * A position registers with its table on construction and unregisters on destruction; MoveTo
 * caches both neighbours, so Next still steps on after its current slot was removed.
 */
#include "VLUnitTablePosition.h"
#include "VLUnitTable.h"

namespace vlx {

VLUnitTablePosition::VLUnitTablePosition(VLUnitTable* table) : table_(table)
{
    table_->Register(this);
    MoveTo(table_->Head());
}

VLUnitTablePosition::~VLUnitTablePosition() { table_->Unregister(this); }

void VLUnitTablePosition::MoveTo(s32 slot)
{
    if (!table_->IsUsed(slot)) slot = -1;
    current_ = slot;
    prev_ = slot == -1 ? -1 : table_->PrevOf(slot);
    next_ = slot == -1 ? -1 : table_->NextOf(slot);
}

void VLUnitTablePosition::Next()
{
    if (current_ == -1) return;
    MoveTo(next_);
}

} // namespace vlx
