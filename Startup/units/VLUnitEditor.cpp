/*
 * Reports an editor edit of one attribute to the factory, only when both the factory and the unit
 * are found.
 */
#include "VLUnitEditor.h"
#include "VLUnit.h"
#include "VLUnitFactory.h"

namespace vlx {

void VLUnitEditor::RecordChange(u64 attributeUid)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLUnit* unit = VLUnit::Of(unit_);
    if (factory && unit) factory->NotifyAttributeChanged(unit, &attributeUid);
}

} // namespace vlx
