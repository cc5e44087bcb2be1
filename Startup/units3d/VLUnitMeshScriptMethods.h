/*
 * Declares only static members: Register(classIndex) is the one public entry, and the Mesh
 * handlers are private, so nothing outside the class can call them except through what Register
 * passes on.
 */
#pragma once
// The Lua methods of the class "Mesh": node poses, animations and their
// events, textures and blendshapes.
#include "vlx/IVLLua.h"

namespace vlx {

class VLUnitMeshScriptMethods {
public:
    static void Register(int classIndex);

private:
    // Each handler takes the Lua state, the unit the script called on and a results pointer, and
    // returns an int.
    static int GetMeshNodePosition(lua_State* L, IVLUnit* unit, int* results);
    static int GetMeshNodeRotation(lua_State* L, IVLUnit* unit, int* results);
    static int SetAnimation(lua_State* L, IVLUnit* unit, int* results);
    static int GetAnimation(lua_State* L, IVLUnit* unit, int* results);
    static int GetAnimationName(lua_State* L, IVLUnit* unit, int* results);
    static int AddAnimationEvent(lua_State* L, IVLUnit* unit, int* results);
    static int RemoveAnimationEvent(lua_State* L, IVLUnit* unit, int* results);
    static int RemoveAllAnimationEvents(lua_State* L, IVLUnit* unit, int* results);
    static int ResetAnimationTransformation(lua_State* L, IVLUnit* unit, int* results);
    static int ReplaceTexture(lua_State* L, IVLUnit* unit, int* results);
    static int SetBlendshapeWeight(lua_State* L, IVLUnit* unit, int* results);
    static int GetAnimationInfos(lua_State* L, IVLUnit* unit, int* results);
    static int GetNbAnimation(lua_State* L, IVLUnit* unit, int* results);
};

} // namespace vlx
