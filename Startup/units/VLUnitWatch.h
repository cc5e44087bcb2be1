#pragma once
// A unit followed across a call that may close it: a change callback or a
// script event. Once the unit has closed its object is gone and must not be
// touched, even when another unit has taken its slot since.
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
