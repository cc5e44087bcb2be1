#pragma once
// The script methods of "Sound": unit:Play(), unit:Pause() and unit:Stop().
struct lua_State;

namespace vlx {

class IVLUnit;

class VLUnitSoundScriptMethods {
public:
    static void Register(int classIndex);

    static int Play(lua_State* L, IVLUnit* unit, int* results);
    static int Pause(lua_State* L, IVLUnit* unit, int* results);
    static int Stop(lua_State* L, IVLUnit* unit, int* results);
};

} // namespace vlx
