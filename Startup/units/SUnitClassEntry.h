#pragma once
#include <deque>
#include <vector>
#include "SAttributeEntry.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

// One class of the class table. Its attributes are held where they never
// move: a script that declares an attribute while engine code holds one of
// them (a change callback, a restore) adds to the end and leaves the others
// in place. Iterators are not kept: a loop across a call that can run a
// script goes by index and reads the size again.
struct SUnitClassEntry : SUnitClassInfos {
    s32 serialCounter = 0;
    std::deque<SAttributeEntry> attributes; // inherited ones first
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
