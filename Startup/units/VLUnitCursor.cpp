/*
 * Walks the factory's unit table for a script, returning one match per NextUnit call. Detach drops
 * the position and the factory, so later calls return null and the destructor no longer
 * unregisters the cursor.
 */
#include "VLUnitCursor.h"
#include "VLUnit.h"
#include "VLUnitFactory.h"

namespace vlx {

VLUnitCursor::VLUnitCursor(VLUnitFactory* factory, int classFilter, int flags)
    : factory_(factory), position_(new VLUnitTablePosition(&factory->Units())), classFilter_(classFilter), flags_(flags)
{
    factory_->AddCursor(this);
}

VLUnitCursor::~VLUnitCursor()
{
    if (factory_) factory_->RemoveCursor(this);
}

void VLUnitCursor::Detach()
{
    position_.reset();
    factory_ = nullptr;
}

VLUnit* VLUnitCursor::NextUnit()
{
    if (!factory_ || !position_) return nullptr;
    // With flag bit 1 a unit matches by kind; when the filter class is not found, matching falls
    // back to the exact class index.
    const SUnitClassEntry* filter = factory_->GetClass(classFilter_);
    while (!position_->IsEnd()) {
        const s32 index = position_->Current();
        VLUnit* unit = factory_->Units().At(index);
        // Advances first, so the unit returned is not returned again.
        position_->Next();
        // A unit a script closed that something still holds is gone for scripts.
        if (!unit || unit->IsHidden() || factory_->IsClosedByScript(index)) continue;
        if (classFilter_ == -1) return unit;
        if ((flags_ & 1) && filter) {
            if (unit->IsKindOf(&filter->uid)) return unit;
        } else if (unit->GetClassIndex() == classFilter_) {
            return unit;
        }
    }
    return nullptr;
}

} // namespace vlx
