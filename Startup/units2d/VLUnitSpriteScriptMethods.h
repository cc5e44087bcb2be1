#pragma once
// The script methods of the class "Sprite": "SetFrame", "GetFrame",
// "TakeSnapshot" and "Save".
struct lua_State;

namespace vlx {

class IVLUnit;

class VLUnitSpriteScriptMethods {
public:
    static void Register(int classIndex);

private:
    static int SetFrame(lua_State* L, IVLUnit* unit, int* results);
    static int GetFrame(lua_State* L, IVLUnit* unit, int* results);
    static int TakeSnapshot(lua_State* L, IVLUnit* unit, int* results);
    static int Save(lua_State* L, IVLUnit* unit, int* results);
};

} // namespace vlx
