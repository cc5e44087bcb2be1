#pragma once
#include <string>
#include "VLCutsceneParamType.h"
#include "VLCutsceneValue.h"

namespace vlx {

// A parameter descriptor of a script-defined event class. A point parameter
// is one descriptor per coordinate: the first starts the point and owns its
// helper node, the others share it.
struct VLCutsceneLuaParam {
    std::string name;
    VLCutsceneParamType type = CUTSCENE_PARAM_INTEGER;
    VLCutsceneValue defaultValue;
    bool pointStart = false;
    bool pointMember = false;
};

} // namespace vlx
