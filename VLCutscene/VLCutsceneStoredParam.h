#pragma once
#include <vector>
#include "VLCutsceneEventParam.h"
#include "VLCutsceneValue.h"

namespace vlx {

// A stored parameter of an event whose class no script registered. It is
// kept as read and written back, so that saving a project whose scripts did
// not register the class loses nothing.
struct VLCutsceneStoredParam {
    VLCutsceneEventParam info;
    VLCutsceneValue value;
    std::vector<u64> uids; // unit (one) and unit list
};

} // namespace vlx
