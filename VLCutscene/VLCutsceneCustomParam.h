#pragma once
#include <vector>
#include "VLCutsceneEventParam.h"
#include "VLCutsceneValue.h"

namespace vlx {

class IVLUnitRef;

// One parameter of an event of a script-defined class: its descriptor, its
// value, the helper node of its point (an index into the event's nodes, -1
// for none), its unit reference (unit) or references (unit list).
struct VLCutsceneCustomParam {
    VLCutsceneEventParam info;
    VLCutsceneValue value;
    int node = -1;
    IVLUnitRef* reference = nullptr;
    std::vector<IVLUnitRef*> units;
};

} // namespace vlx
