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

    // The attributes the activation replay notifies, in the order it
    // notifies them on enabling, with the group each was listed under; kept
    // while the factory's attribute revision stays at replayRevision.
    struct ReplayStep {
        s32 index;
        u8 group;
    };
    std::vector<ReplayStep> replayOrder;
    u64 replayRevision = ~0ull;
};

} // namespace vlx
