#pragma once
// A unit followed by its index across a call that may close it: a change
// callback or a script event. Once the unit has closed its slot may hold
// another unit; the generation tells them apart.
#include "VLUnit.h"
#include "VLUnitFactory.h"

namespace vlx {

class VLUnitWatch {
public:
    explicit VLUnitWatch(const VLUnit* unit) : index_(unit->GetIndexValue()), generation_(unit->Generation()) {}

    bool IsOpen() const
    {
        const VLUnitFactory* factory = VLUnitFactory::Instance();
        const VLUnit* now = factory ? factory->GetUnitObject(index_) : nullptr;
        return now && now->Generation() == generation_;
    }

private:
    s32 index_;
    u64 generation_;
};

} // namespace vlx
