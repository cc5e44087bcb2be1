/*
 * Declares static script entry points that share one signature (the script state, the unit called
 * on, and an out count of results) and a Register that takes a class index.
 */
#pragma once
// The script methods of the class "Timeline".
struct lua_State;

namespace vlx {

class IVLUnit;

class VLCutsceneTimelineMethods {
public:
    static void Register(int classIndex);

    static int Play(lua_State* L, IVLUnit* unit, int* resultCount);
    static int Pause(lua_State* L, IVLUnit* unit, int* resultCount);
    static int GetEventParam(lua_State* L, IVLUnit* unit, int* resultCount);
    static int SetEventParam(lua_State* L, IVLUnit* unit, int* resultCount);
    static int GetEventClass(lua_State* L, IVLUnit* unit, int* resultCount);
};

} // namespace vlx
