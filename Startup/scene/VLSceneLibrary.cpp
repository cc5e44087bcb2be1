// The script library "VLScene": screen points of 3D points and the points of
// the meshes under screen points. It is registered before the device and the
// cameras exist; without an active camera both answer "nothing".
#include <cmath>
#include "VLSceneCollisionManager.h"
#include "VLSceneManager.h"
#include "VLSceneMeshTarget.h"
#include "core/HostCore.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLLua.h"
#include "vlx/StructureMember.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

// The library registered at Init stage 1 is the scene manager itself, so every script call gets it
// back here.
VLSceneManager* Scene(VLLuaLibrary* library) { return static_cast<VLSceneManager*>(library); }

int ScriptConvert3DTo2D(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    // A failed argument-count check returns with no results pushed.
    if (!lua || lua->CheckArgCount(L, 3, false) != 0) return 0;
    const float point[3] = {static_cast<float>(lua->ToNumber(L, 1)), static_cast<float>(lua->ToNumber(L, 2)),
                            static_cast<float>(lua->ToNumber(L, 3))};
    // -10000, -10000 is what the script sees when no active camera projects the point.
    int screen[2] = {-10000, -10000};
    Scene(library)->Convert3DTo2D(point, screen);
    StructureMember members[2] = {};
    const char* names[2] = {"x", "y"};
    for (int i = 0; i < 2; ++i) {
        members[i].name = names[i];
        members[i].type = STRUCT_MEMBER_INT;
        members[i].integer = screen[i];
    }
    // The two members are pushed as a table {x, y} of integers.
    lua->PushStructure(L, members, 2, nullptr, 0);
    return 1;
}

int ScriptConvert2DTo3D(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    if (!lua || lua->CheckArgCount(L, 2, true) != 0) return 0;
    // The integer parts, held to the int range: a point off the screen misses.
    const int point[2] = {RoundToInt(std::trunc(lua->ToNumber(L, 1))), RoundToInt(std::trunc(lua->ToNumber(L, 2)))};
    IVLUnit* mesh = nullptr;
    // The third argument is optional. Only a unit that is a VLSceneMeshTarget narrows the cast to
    // itself; any other value is reported as an error.
    if (lua->GetTop(L) >= 3) {
        VLUnitFactory* factory = VLUnitFactory::Instance();
        VLUnit* unit = factory ? factory->GetUnitObject(lua->GetUnitIndex(L, 3)) : nullptr;
        if (unit && dynamic_cast<VLSceneMeshTarget*>(unit))
            mesh = unit;
        else
            lua->ReportError(L, "Third argument is not a mesh unit");
    }
    float position[3] = {0.0f, 0.0f, 0.0f};
    void* collision = nullptr;
    const u64 id = IVLSceneCollisionManager::IID;
    bool hit = false;
    // The collision manager is reached through the scene's QueryInterface, which answers it only
    // while the scene still owns one.
    if (Scene(library)->QueryInterface(&id, &collision) == 0 && collision)
        hit = static_cast<IVLSceneCollisionManager*>(collision)->RayCast(point, position, mesh) == 0;
    // A miss always yields 0, 0, 0, whatever RayCast left in the position.
    if (!hit) position[0] = position[1] = position[2] = 0.0f;
    lua->PushBoolean(L, hit);
    lua->PushVector3(L, position);
    // Two results are pushed: the hit flag, then the point.
    return 2;
}

// A null entry ends the table.
const LuaFunctionDef kFunctions[] = {
    {"Convert3DTo2D", ScriptConvert3DTo2D,
     "(x, y, z) -> {x, y}: the screen point of a 3D point seen by the active camera; "
     "-10000, -10000 without one"},
    {"Convert2DTo3D", ScriptConvert2DTo3D,
     "(x, y [, mesh]) -> hit, {x, y, z}: the first point of a mesh (of that Mesh unit only, "
     "when given) under the screen point; false and 0, 0, 0 when there is none"},
    {nullptr, nullptr},
};
const SLuaClassConstant kNoConstants[] = {{nullptr, 0, nullptr}};

} // namespace

int VLSceneManager::GetFunctions(const LuaFunctionDef** out)
{
    *out = kFunctions;
    return 0;
}

int VLSceneManager::GetConstants(const SLuaClassConstant** out)
{
    *out = kNoConstants;
    return 0;
}

} // namespace vlx
