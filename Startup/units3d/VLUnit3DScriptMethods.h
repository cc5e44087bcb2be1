#pragma once
// The script methods of "Unit3D", inherited by every 3D class.
struct lua_State;

namespace vlx {

class IVLUnit;

class VLUnit3DScriptMethods {
public:
    static void Register(int classIndex);

    // unit:AttachToMesh(mesh, nodeName)
    static int AttachToMesh(lua_State* L, IVLUnit* unit, int* results);
    // unit:DetachFromMesh()
    static int DetachFromMesh(lua_State* L, IVLUnit* unit, int* results);
};

} // namespace vlx
