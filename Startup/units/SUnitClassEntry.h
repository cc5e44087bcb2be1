#pragma once
#include <vector>
#include "SAttributeEntry.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

// One class of the class table.
struct SUnitClassEntry : SUnitClassInfos {
    s32 serialCounter = 0;
    std::vector<SAttributeEntry> attributes; // inherited ones first
    s32 listedCount = 0;
    s32 liveCount = 0;
    s32 index = -1;
    std::vector<s32> dynamicAttributes;
    lua_State* sharedScriptState = nullptr;
};

} // namespace vlx
