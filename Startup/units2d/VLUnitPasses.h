#pragma once
// What the 2D classes that run every frame share: the test that a unit
// survived a script call.
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"

namespace vlx {

// True while the unit at the index is still the one of that generation and
// no script closed it: its slot may hold another unit since, or the unit may
// live on only until the update pass that holds it lets go.
inline bool IsSameUnit(const VLUnit* unit, s32 index, u64 generation)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLUnit* now = factory ? factory->GetUnitObject(index) : nullptr;
    return now && now == unit && now->Generation() == generation && !now->IsClosed() &&
           !factory->IsClosedByScript(index);
}

} // namespace vlx
