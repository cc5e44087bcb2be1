#pragma once
#include <string>
#include "VLCutsceneParamType.h"

namespace vlx {

// The descriptor of one event parameter: its name and its value type.
struct VLCutsceneEventParam {
    std::string name;
    VLCutsceneParamType type = CUTSCENE_PARAM_INTEGER;
};

} // namespace vlx
