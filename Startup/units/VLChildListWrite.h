#pragma once
// One element of a unit's Children list written in place, where the write of
// the whole changed list is known to come to no more than the element's own
// change: the list and the chain above the unit are settled, the element
// names a unit that nothing else lists, and no unit switches on or off.
#include "vlx/VLTypes.h"

namespace vlx {

class VLUnit;
class VLUnitFactory;

class VLChildListWrite {
public:
    // Writes the unit (-1 for none, which removes the element) at the element
    // as the whole list's write would; false, with nothing changed, where
    // only that write can tell the outcome.
    static bool TryWrite(VLUnit* parent, int element, int target);

private:
    // The list and the chain above the parent, found settled once and taken
    // as such while the hierarchy stands still.
    static bool Settled(VLUnitFactory& factory, VLUnit* parent);
    // Each element names a unit, other than the parent, open, whose parent it
    // is and whose only list it is, and whose active state follows the
    // parent's.
    static bool ListSettled(VLUnitFactory& factory, VLUnit* parent);
    // Each unit from the parent up is named by its own parent's list alone,
    // up to a top no list names: no list below the parent names the parent.
    static bool ChainSettled(VLUnitFactory& factory, VLUnit* parent);
    static bool IsAbove(VLUnitFactory& factory, const VLUnit* unit, VLUnit* below);
    // False when no reference could be made, with nothing changed.
    static bool Append(VLUnitFactory& factory, VLUnit* parent, VLUnit* child);
    static void Replace(VLUnitFactory& factory, VLUnit* parent, int element, VLUnit* child, VLUnit* former);
    static void Remove(VLUnitFactory& factory, VLUnit* parent, int element, VLUnit* child);
};

} // namespace vlx
