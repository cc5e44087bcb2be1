#pragma once
#include "IVLUnit.h"
#include "VLTypes.h"

struct lua_State;

namespace vlx {

enum ScriptCallFlags : u32 {
    SCRIPT_CALL_BROADCAST = 0x1, // every active unit of the class
};

// A call of a global function of a script state, for a unit or a class.
struct ScriptCall {
    lua_State* state;
    IVLUnit* unit;
    int classIndex;
    const char* functionName;
    u32 flags;
    int argumentCount;  // already pushed on the state's stack
    int* resultCount;   // null: results are dropped
    bool setSelf;
    bool active;        // false after the call when its unit closed or went inactive

    ScriptCall(lua_State* callState, IVLUnit* callUnit, const char* name, bool self)
        : state(callState), unit(callUnit), classIndex(callUnit ? callUnit->GetClassIndex() : -1),
          functionName(name), flags(0), argumentCount(0), resultCount(nullptr), setSelf(self), active(true)
    {
    }
};

} // namespace vlx
