#pragma once
// A depth-first walk down the units' Children lists without recursion, each
// unit at most once a walk: neither a deep hierarchy nor a loop among Children
// lists can exhaust the call stack, and a unit listed by two parents is met
// once. Children come after their parent, in list order. Units are looked up
// by index when their turn comes, so one closed meanwhile is passed over, and
// one made meanwhile is walked too. The stack and the marks are kept between
// walks, so that a steady frame allocates nothing.
#include <cstddef>
#include <vector>
#include "VLUnit.h"
#include "VLUnitTable.h"

namespace vlx {

template <class Payload>
class VLUnitWalk {
public:
    // What a visit tells the walk: pass the unit over (unmarked), take it
    // without its children, or take it and go down to its children.
    enum class Step { Skip, Take, Descend };

    // Forgets the units met by earlier walks.
    void Begin(std::size_t tableSize) { met_.assign(tableSize, false); }

    // visit(unit, payload, &childPayload) answers a Step; the children of a
    // unit it descends into are walked with childPayload.
    template <class Visit>
    void Walk(const VLUnitTable& units, VLUnit* root, Payload payload, Visit visit)
    {
        stack_.assign(1, {root->GetIndexValue(), payload});
        while (!stack_.empty()) {
            const Entry entry = stack_.back();
            stack_.pop_back();
            VLUnit* unit = units.At(entry.index);
            if (!unit || Met(entry.index)) continue;
            Payload childPayload = entry.payload;
            const Step step = visit(unit, entry.payload, &childPayload);
            if (step == Step::Skip) continue;
            Mark(entry.index);
            if (step != Step::Descend) continue;
            const VLUnitRefArray& children = unit->Children();
            for (int i = children.Count() - 1; i >= 0; --i) {
                const s32 child = children.At(i)->GetTargetIndex();
                if (child >= 0 && !Met(child)) stack_.push_back({child, childPayload});
            }
        }
    }

private:
    struct Entry {
        s32 index;
        Payload payload;
    };

    bool Met(s32 index) const
    {
        const std::size_t slot = static_cast<std::size_t>(index);
        return slot < met_.size() && met_[slot];
    }
    void Mark(s32 index)
    {
        const std::size_t slot = static_cast<std::size_t>(index);
        if (slot >= met_.size()) met_.resize(slot + 1, false);
        met_[slot] = true;
    }

    std::vector<Entry> stack_;
    std::vector<bool> met_;
};

} // namespace vlx
