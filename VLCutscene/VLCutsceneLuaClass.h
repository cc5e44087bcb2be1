#pragma once
#include <string>
#include <vector>
#include "VLCutsceneLuaParam.h"

namespace vlx {

// An event class that a script registered; its record begins with the name.
struct VLCutsceneLuaClass {
    std::string name;
    u32 colour = 0x12F060;
    std::vector<VLCutsceneLuaParam> params;
};

} // namespace vlx
