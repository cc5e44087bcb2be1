/*
 * Lua bindings for mesh units. Register attaches each function to a script class with its help
 * text. Every binding casts the unit to VLUnitMesh, reads its arguments from the Lua stack, calls
 * the unit or its mesh object, pushes any results and sets *results to their count. A binding that
 * meets a non-mesh unit or no script binding returns 0 with no results, and bad arguments are
 * reported through ReportError or ArgError. AnimationArg gives every animation argument the same
 * index-or-name rule, and the bindings that play or read the playing animation use channel 0 only.
 */
#include "VLUnitMeshScriptMethods.h"
#include "VLUnitMesh.h"
#include "core/HostCore.h"
#include "units/VLUnitScriptBinding.h"
#include "vlx/IVLMesh.h"
#include "vlx/IVLSerialize.h"

namespace vlx {

namespace {

// Null for a unit that is not a mesh unit, and each binding then returns without doing anything.
VLUnitMesh* AsMesh(IVLUnit* unit) { return dynamic_cast<VLUnitMesh*>(unit); }

// An animation argument: an index, or a name ("" for none, -1). False after
// the error was reported.
bool AnimationArg(IVLLua* lua, lua_State* L, int position, VLUnitMesh* mesh, int* out)
{
    LuaValueType type = LUA_VALUE_OTHER;
    // A number is taken as an index; anything else is read as a name.
    lua->GetType(L, position, &type);
    if (type == LUA_VALUE_NUMBER) {
        *out = lua->ToInteger(L, position);
        // Only the upper end is checked: with three animations, 3 is rejected and reported, while
        // a negative number passes through.
        if (*out >= int(mesh->AnimationInfos().size())) {
            lua->ReportError(L, "animation index out of range");
            return false;
        }
        return true;
    }
    const char* text = lua->ToString(L, position);
    // A value with no string form counts as the empty name.
    const std::string name = text ? text : "";
    *out = name.empty() ? -1 : mesh->GetAnimationIndex(name);
    if (!name.empty() && *out == -1) {
        lua->ReportError(L, ("Unknown animation name: " + name).c_str());
        return false;
    }
    return true;
}

void SetField(IVLLua* lua, lua_State* L, const char* key, const std::string& value)
{
    // Pushes the key, then the value, and lets SetTable store the pair, so the caller's table from
    // NewTable must be on the stack.
    lua->PushString(L, key);
    lua->PushString(L, value.c_str());
    lua->SetTable(L);
}

void SetField(IVLLua* lua, lua_State* L, const char* key, double value)
{
    lua->PushString(L, key);
    lua->PushNumber(L, value);
    lua->SetTable(L);
}

void SetField(IVLLua* lua, lua_State* L, const char* key, const VLVector3& value)
{
    const float xyz[3] = {value.x, value.y, value.z};
    lua->PushString(L, key);
    lua->PushVector3(L, xyz);
    lua->SetTable(L);
}

// The node's pose, or 4 when unknown; -1 after reporting that no mesh is loaded.
int NodeTransform(IVLLua* lua, lua_State* L, VLUnitMesh* mesh, const char* method, VLTransform* out)
{
    // The node name must be argument 1 and readable as a string.
    if (lua->GetTop(L) < 1 || !lua->ToString(L, 1)) {
        lua->ArgError(L, 1);
        return -1;
    }
    const std::string name = lua->ToString(L, 1);
    if (!mesh->MeshObject()) {
        lua->ReportError(L, (std::string(method) + " : mesh " + name + " not loaded").c_str());
        return -1;
    }
    // 0 when the mesh object knows the node and 4 otherwise; the -1 cases have already been
    // reported.
    return mesh->MeshObject()->GetNodeTransform(name, out) == 0 ? 0 : 4;
}

int PushNode(IVLLua* lua, lua_State* L, int found, const VLVector3& value, int* results)
{
    const float zero[3] = {0, 0, 0};
    const float xyz[3] = {value.x, value.y, value.z};
    // An unknown node still yields two results: (0, 0, 0) and false.
    lua->PushVector3(L, found == 0 ? xyz : zero);
    lua->PushBoolean(L, found == 0);
    *results = 2;
    return 0;
}

} // namespace

void VLUnitMeshScriptMethods::Register(int classIndex)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    // Nothing is registered without the script binding or with a negative class index.
    if (!lua || classIndex < 0) return;
    lua->RegisterClassFunction(classIndex, "GetMeshNodePosition", GetMeshNodePosition,
                               "(node) -> {x, y, z}, found: the position of the mesh node of that name; 0, 0, 0 and "
                               "false when the mesh has no such node");
    lua->RegisterClassFunction(classIndex, "GetMeshNodeRotation", GetMeshNodeRotation,
                               "(node) -> {x, y, z}, found: the rotation of the mesh node of that name, in Euler "
                               "angles; 0, 0, 0 and false when the mesh has no such node");
    lua->RegisterClassFunction(classIndex, "SetAnimation", SetAnimation,
                               "(animation [, {loop, speed, transition, receiver, rmask, tmask, tapply}]): plays the "
                               "animation (its 0-based index or name; \"\" stops); loop counts passes (0 endless), "
                               "transition is the cross-fade in seconds, receiver the unit told OnEndAnimation");
    lua->RegisterClassFunction(classIndex, "GetAnimation", GetAnimation,
                               "() -> number: the 0-based index of the animation playing, -1 for none");
    lua->RegisterClassFunction(classIndex, "GetAnimationName", GetAnimationName,
                               "() -> text: the name of the animation playing, empty for none");
    lua->RegisterClassFunction(classIndex, "AddAnimationEvent", AddAnimationEvent,
                               "(animation, name, time [, receiver]): the receiver (the mesh when none is given) gets "
                               "OnAnimationEvent with that name when the animation passes time seconds");
    lua->RegisterClassFunction(classIndex, "RemoveAnimationEvent", RemoveAnimationEvent,
                               "(animation, name): removes the animation's events of that name");
    lua->RegisterClassFunction(classIndex, "RemoveAllAnimationEvents", RemoveAllAnimationEvents,
                               "(animation): removes every event of the animation");
    lua->RegisterClassFunction(classIndex, "ResetAnimationTransformation", ResetAnimationTransformation,
                               "(): clears the root movement the playing animation has carried so far");
    lua->RegisterClassFunction(classIndex, "ReplaceTexture", ReplaceTexture,
                               "(texture, path): the mesh's texture of that file name is replaced by the image at path "
                               "(relative to the unit's vlx file)");
    lua->RegisterClassFunction(classIndex, "SetBlendshapeWeight", SetBlendshapeWeight,
                               "(target, weight): sets the weight of the blendshape target of that name");
    lua->RegisterClassFunction(classIndex, "GetAnimationInfos", GetAnimationInfos,
                               "(animation) -> {name, index, duration, translation, rotation, scale}: the animation's "
                               "record, duration in seconds and the last three {x, y, z}");
    lua->RegisterClassFunction(classIndex, "GetNbAnimation", GetNbAnimation,
                               "() -> number: how many animations the mesh has");
}

int VLUnitMeshScriptMethods::GetMeshNodePosition(lua_State* L, IVLUnit* unit, int* results)
{
    IVLLua* lua = VLUnitScriptBinding::Instance();
    VLUnitMesh* mesh = AsMesh(unit);
    if (!lua || !mesh) return 0;
    VLTransform node;
    const int found = NodeTransform(lua, L, mesh, "GetMeshNodePosition", &node);
    // -1 means the error was already reported, so no results are pushed.
    return found < 0 ? 0 : PushNode(lua, L, found, node.translation, results);
}

int VLUnitMeshScriptMethods::GetMeshNodeRotation(lua_State* L, IVLUnit* unit, int* results)
{
    IVLLua* lua = VLUnitScriptBinding::Instance();
    VLUnitMesh* mesh = AsMesh(unit);
    if (!lua || !mesh) return 0;
    VLTransform node;
    const int found = NodeTransform(lua, L, mesh, "GetMeshNodeRotation", &node);
    if (found < 0) return 0;
    // The node's quaternion is converted through a matrix into Euler angles.
    return PushNode(lua, L, found, MatrixToEuler(MatrixFromQuaternion(node.rotation)), results);
}

int VLUnitMeshScriptMethods::SetAnimation(lua_State* L, IVLUnit* unit, int*)
{
    IVLLua* lua = VLUnitScriptBinding::Instance();
    VLUnitMesh* mesh = AsMesh(unit);
    if (!lua || !mesh || lua->CheckArgCount(L, 1, true) != 0) return 0;
    VLAnimationParams params;
    // An unknown name, or an index past the list, ends the call after its report. The empty name
    // gives -1, which stops channel 0.
    if (!AnimationArg(lua, L, 1, mesh, &params.animation)) return 0;
    // The optional second argument is a table. loop counts passes, receiver is a unit, rmask and
    // tmask are axis masks (1 x, 2 y, 4 z), and tapply bakes the start transform into the unit.
    if (lua->GetTop(L) >= 2) {
        lua->GetFieldUInt(L, 2, "loop", &params.loop);
        lua->GetFieldUnit(L, 2, "receiver", &params.receiver);
        lua->GetFieldNumber(L, 2, "speed", &params.speed);
        lua->GetFieldNumber(L, 2, "transition", &params.transition);
        lua->GetFieldUInt(L, 2, "rmask", &params.rotationMask);
        lua->GetFieldUInt(L, 2, "tmask", &params.translationMask);
        lua->GetFieldBoolean(L, 2, "tapply", &params.applyTransform);
    }
    // Always channel 0, the channel GetAnimation and GetAnimationName read.
    mesh->SetAnimation(0, &params);
    return 0;
}

int VLUnitMeshScriptMethods::GetAnimation(lua_State* L, IVLUnit* unit, int* results)
{
    IVLLua* lua = VLUnitScriptBinding::Instance();
    VLUnitMesh* mesh = AsMesh(unit);
    if (!lua || !mesh) return 0;
    // -1 when channel 0 is stopped or absent.
    lua->PushInteger(L, mesh->GetChannelAnimation(0));
    *results = 1;
    return 0;
}

int VLUnitMeshScriptMethods::GetAnimationName(lua_State* L, IVLUnit* unit, int* results)
{
    IVLLua* lua = VLUnitScriptBinding::Instance();
    VLUnitMesh* mesh = AsMesh(unit);
    if (!lua || !mesh) return 0;
    std::string name;
    mesh->GetAnimationName(&name, mesh->GetChannelAnimation(0));
    lua->PushString(L, name.c_str());
    *results = 1;
    return 0;
}

int VLUnitMeshScriptMethods::AddAnimationEvent(lua_State* L, IVLUnit* unit, int*)
{
    IVLLua* lua = VLUnitScriptBinding::Instance();
    VLUnitMesh* mesh = AsMesh(unit);
    if (!lua || !mesh || lua->CheckArgCount(L, 3, true) != 0) return 0;
    // Events live on the mesh object, so without one the call is reported and ends.
    if (!mesh->MeshObject()) {
        lua->ReportError(L, "mesh not loaded");
        return 0;
    }
    int animation = -1;
    if (!AnimationArg(lua, L, 1, mesh, &animation)) return 0;
    VLAnimationEvent event;
    event.animation = u32(animation);
    const char* name = lua->ToString(L, 2);
    event.name = name ? name : "";
    event.time = float(lua->ToNumber(L, 3));
    // Stores the receiver's unit index, or the mesh's own when no fourth argument is given.
    // RaiseAnimationEvent looks it up each time the event fires and drops the event when that unit
    // is not live and active.
    event.value = u32(lua->GetTop(L) >= 4 ? lua->GetUnitIndex(L, 4) : mesh->GetIndex());
    mesh->MeshObject()->AddAnimationEvent(event);
    return 0;
}

int VLUnitMeshScriptMethods::RemoveAnimationEvent(lua_State* L, IVLUnit* unit, int*)
{
    IVLLua* lua = VLUnitScriptBinding::Instance();
    VLUnitMesh* mesh = AsMesh(unit);
    if (!lua || !mesh || lua->CheckArgCount(L, 2, true) != 0) return 0;
    if (!mesh->MeshObject()) {
        lua->ReportError(L, "mesh not loaded");
        return 0;
    }
    int animation = -1;
    if (!AnimationArg(lua, L, 1, mesh, &animation)) return 0;
    const char* name = lua->ToString(L, 2);
    // A name with no string form is passed as the empty string.
    mesh->MeshObject()->RemoveAnimationEvent(animation, name ? name : "");
    return 0;
}

int VLUnitMeshScriptMethods::RemoveAllAnimationEvents(lua_State* L, IVLUnit* unit, int*)
{
    IVLLua* lua = VLUnitScriptBinding::Instance();
    VLUnitMesh* mesh = AsMesh(unit);
    if (!lua || !mesh || lua->CheckArgCount(L, 1, true) != 0) return 0;
    if (!mesh->MeshObject()) {
        lua->ReportError(L, "mesh not loaded");
        return 0;
    }
    int animation = -1;
    if (!AnimationArg(lua, L, 1, mesh, &animation)) return 0;
    mesh->MeshObject()->RemoveAllAnimationEvents(animation);
    return 0;
}

int VLUnitMeshScriptMethods::ResetAnimationTransformation(lua_State*, IVLUnit* unit, int*)
{
    VLUnitMesh* mesh = AsMesh(unit);
    // Channel 0's current slot on the mesh object. Nothing is reset when there is no mesh unit, no
    // mesh object or no channel 0.
    const int channel = mesh ? mesh->CurrentMeshChannel(0) : -1;
    if (mesh && mesh->MeshObject() && channel >= 0) mesh->MeshObject()->ResetChannelTransform(channel);
    return 0;
}

int VLUnitMeshScriptMethods::ReplaceTexture(lua_State* L, IVLUnit* unit, int*)
{
    IVLLua* lua = VLUnitScriptBinding::Instance();
    VLUnitMesh* mesh = AsMesh(unit);
    if (!lua || !mesh || lua->CheckArgCount(L, 2, false) != 0) return 0;
    const char* name = lua->ToString(L, 1);
    const char* path = lua->ToString(L, 2);
    // A non-empty path is made absolute against the unit's file when the host offers IVLSerialize;
    // an empty one reaches ReplaceTexture as it is.
    std::string newName = path ? path : "";
    if (!newName.empty())
        if (IVLSerialize* serialize = HostQuery<IVLSerialize>())
            serialize->GetAbsolutePath(mesh->GetIndex(), std::string(newName), &newName);
    mesh->ReplaceTexture(name ? name : "", newName);
    return 0;
}

int VLUnitMeshScriptMethods::SetBlendshapeWeight(lua_State* L, IVLUnit* unit, int*)
{
    IVLLua* lua = VLUnitScriptBinding::Instance();
    VLUnitMesh* mesh = AsMesh(unit);
    if (!lua || !mesh || lua->CheckArgCount(L, 2, false) != 0) return 0;
    const char* target = lua->ToString(L, 1);
    // A target with no string form becomes the empty string.
    mesh->SetBlendshapeWeight(target ? target : "", float(lua->ToNumber(L, 2)));
    return 0;
}

int VLUnitMeshScriptMethods::GetAnimationInfos(lua_State* L, IVLUnit* unit, int* results)
{
    IVLLua* lua = VLUnitScriptBinding::Instance();
    VLUnitMesh* mesh = AsMesh(unit);
    if (!lua || !mesh || lua->CheckArgCount(L, 1, false) != 0) return 0;
    int animation = -1;
    if (!AnimationArg(lua, L, 1, mesh, &animation)) return 0;
    // AnimationArg lets the empty name (-1) and negative numbers through, so both are rejected
    // here before the list is indexed.
    if (animation < 0) {
        lua->ReportError(L, "animation index out of range");
        return 0;
    }
    const VLAnimationInfo& info = mesh->AnimationInfos()[std::size_t(animation)];
    // Builds one table with six fields: name, index and duration as values, and translation,
    // rotation and scale as vectors.
    lua->NewTable(L);
    SetField(lua, L, "name", info.name);
    SetField(lua, L, "index", double(info.index));
    SetField(lua, L, "duration", double(info.duration));
    SetField(lua, L, "translation", info.translation);
    SetField(lua, L, "rotation", info.rotation);
    SetField(lua, L, "scale", info.scale);
    *results = 1;
    return 0;
}

int VLUnitMeshScriptMethods::GetNbAnimation(lua_State* L, IVLUnit* unit, int* results)
{
    IVLLua* lua = VLUnitScriptBinding::Instance();
    VLUnitMesh* mesh = AsMesh(unit);
    if (!lua || !mesh) return 0;
    // Counted from AnimationInfos(), the same list AnimationArg checks indexes against.
    lua->PushInteger(L, int(mesh->AnimationInfos().size()));
    *results = 1;
    return 0;
}

} // namespace vlx
