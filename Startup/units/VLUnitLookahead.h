#pragma once
// A slot a fixed number of steps ahead of a walk along a unit table's chain.
// A walk over many units spends most of its time waiting for each unit's
// memory; asking for the memory of a unit some steps ahead lets it arrive
// while the walk still works on the units before it. The lookahead only
// reads the table and yields only units in it: once the slot it stands on is
// free, it stops asking, and the rest of the walk runs without it.
#include "VLUnitTable.h"

namespace vlx {

class VLUnitLookahead {
public:
    VLUnitLookahead(const VLUnitTable& table, s32 from, int distance) : table_(table), slot_(from)
    {
        for (int i = 0; i < distance && slot_ != -1; ++i) slot_ = table_.NextOf(slot_);
    }

    // The unit the lookahead stands on (null when the slot holds none yet),
    // then one step on; null from the first free slot on.
    VLUnit* Step()
    {
        if (!table_.IsUsed(slot_)) {
            slot_ = -1;
            return nullptr;
        }
        VLUnit* unit = table_.At(slot_);
        slot_ = table_.NextOf(slot_);
        return unit;
    }

private:
    const VLUnitTable& table_;
    s32 slot_;
};

} // namespace vlx
