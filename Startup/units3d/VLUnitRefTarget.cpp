/*
 * Resolves a unit reference through the factory's table by its target index, and then to the
 * unit's IVLUnitEmbeddable interface.
 */
#include "VLUnitRefTarget.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLUnitEmbeddable.h"
#include "vlx/IVLUnitRef.h"

namespace vlx {

VLUnit* TargetOf(IVLUnitRef* reference)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // GetTargetIndex is never called on a null reference.
    return reference && factory ? factory->GetUnitObject(reference->GetTargetIndex()) : nullptr;
}

IVLUnitEmbeddable* EmbeddableOf(IVLUnitRef* reference)
{
    VLUnit* unit = TargetOf(reference);
    return unit ? QueryInterfaceT<IVLUnitEmbeddable>(unit) : nullptr;
}

} // namespace vlx
