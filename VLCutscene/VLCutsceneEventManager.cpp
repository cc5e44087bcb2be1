/*
 * Creates cutscene events by class index: built-in kinds take the position they were registered
 * at, and indices from kBuiltInCount on name classes that scripts registered. Also serves as the
 * Lua library "VLCutscene", whose functions let scripts declare event classes and their parameters
 * and ask which cutscene unit's event is running. Registered classes live in luaClasses_, read by
 * SetClass through LuaClass and by TakeClass through FindLuaClass.
 */
#include "VLCutsceneEventManager.h"
#include "VLCutscene.h"
#include "VLCutsceneEventDisable.h"
#include "VLCutsceneEventEnable.h"
#include "VLCutsceneEventEnableDisable.h"
#include "VLCutsceneEventLuaEvent.h"
#include "VLCutsceneEventLuaEventCustom.h"
#include "VLCutsceneEventMove2D.h"
#include "VLCutsceneEventMove3D.h"
#include "VLCutsceneEventRotation2D.h"
#include "VLCutsceneEventRotation3D.h"
#include "VLCutsceneEventSetAnimation.h"
#include "VLCutsceneEventSetFrame.h"
#include "VLCutsceneEventWait.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLUnit.h"

namespace vlx {

namespace {

constexpr u32 kDefaultClassColour = 0x12F060;

template <class Kind>
IVLCutsceneEvent* Make()
{
    return new Kind();
}

int ScriptRegisterEvent(VLLuaLibrary* library, lua_State* L)
{
    // The library pointer is the manager itself, as RegisterLibrary passes `this`.
    return static_cast<VLCutsceneEventManager*>(library)->RegisterEvent(L);
}
int ScriptRegisterParameter(VLLuaLibrary* library, lua_State* L)
{
    return static_cast<VLCutsceneEventManager*>(library)->RegisterParameter(L);
}
int ScriptGetCurrentCutscene(VLLuaLibrary* library, lua_State* L)
{
    return static_cast<VLCutsceneEventManager*>(library)->GetCurrentCutscene(L);
}

// The null entry ends the table.
const LuaFunctionDef kFunctions[] = {
    {"RegisterEvent", ScriptRegisterEvent,
     "(name [, colour]) -> number: declares a kind of LuaEvent for cutscene tracks, shown in "
     "that colour; the result names it in RegisterParameter"},
    {"RegisterParameter", ScriptRegisterParameter,
     "(event, name, type [, default]): adds a parameter to the LuaEvent kind; type: 0 "
     "integer, 1 number, 2 text, 3 unit, 4 colour, 5 unit list, 6 integer X, Y, 7 number X, Y, Z, 8 path"},
    {"GetCurrentCutscene", ScriptGetCurrentCutscene,
     "() -> unit: the cutscene unit whose event is running; the null unit outside one"},
    {nullptr, nullptr},
};

// The parameters one Lua type code makes: coordinates get the name's suffixes.
struct LuaTypeRow {
    VLCutsceneParamType type;
    const char* suffixes[3];
    int count;
};

// A row's position is its Lua type code; example: type 7 named "Pos" makes float PosX, PosY and
// PosZ.
const LuaTypeRow kLuaTypes[] = {
    {CUTSCENE_PARAM_INTEGER, {""}, 1},
    {CUTSCENE_PARAM_FLOAT, {""}, 1},
    {CUTSCENE_PARAM_STRING, {""}, 1},
    {CUTSCENE_PARAM_UNIT, {""}, 1},
    {CUTSCENE_PARAM_COLOR, {""}, 1},
    {CUTSCENE_PARAM_UNIT_LIST, {""}, 1},
    {CUTSCENE_PARAM_INTEGER, {"X", "Y"}, 2},
    {CUTSCENE_PARAM_FLOAT, {"X", "Y", "Z"}, 3},
    {CUTSCENE_PARAM_PATH, {""}, 1},
};

} // namespace

void VLCutsceneEventManager::RegisterBuiltIns()
{
    // Repeated calls do nothing; the registration order below fixes each built-in kind's class
    // index, from Move2D at 0 to Wait at 10.
    if (!builtInFactories_.empty()) return;
    RegisterKind("Move2D", &Make<VLCutsceneEventMove2D>);
    RegisterKind("Move3D", &Make<VLCutsceneEventMove3D>);
    RegisterKind("Enable", &Make<VLCutsceneEventEnable>);
    RegisterKind("Disable", &Make<VLCutsceneEventDisable>);
    RegisterKind("EnableDisable", &Make<VLCutsceneEventEnableDisable>);
    RegisterKind("SetFrame", &Make<VLCutsceneEventSetFrame>);
    RegisterKind("SetAnimation", &Make<VLCutsceneEventSetAnimation>);
    RegisterKind("LuaEvent", &Make<VLCutsceneEventLuaEvent>);
    RegisterKind("Rotation2D", &Make<VLCutsceneEventRotation2D>);
    RegisterKind("Rotation3D", &Make<VLCutsceneEventRotation3D>);
    RegisterKind("Wait", &Make<VLCutsceneEventWait>);
}

void VLCutsceneEventManager::RegisterKind(const char* name, EventFactory factory)
{
    builtInNames_.push_back(name);
    builtInFactories_.push_back(factory);
}

void VLCutsceneEventManager::RegisterLibrary(IVLLua* lua)
{
    lua_ = lua;
    // With a null interface only the pointer is cleared.
    if (lua_) lua_->RegisterLibrary("VLCutscene", this);
}

void VLCutsceneEventManager::UnregisterLibrary()
{
    if (lua_) lua_->UnregisterLibrary("VLCutscene");
    lua_ = nullptr;
}

IVLCutsceneEvent* VLCutsceneEventManager::CreateEvent(int classIndex, IVLUnit* timelineUnit)
{
    // Only the kinds' own indices reach the factories: the stored index of a
    // script-defined event is -1, and a damaged file may hold any number.
    if (IsBuiltIn(classIndex)) {
        IVLCutsceneEvent* event = builtInFactories_[classIndex]();
        event->Attach(timelineUnit);
        return event;
    }
    // Any other index gets a custom event; it takes a class only when the index maps to a
    // registered one, otherwise it stays classless until Load names one.
    auto* event = new VLCutsceneEventLuaEventCustom();
    event->Attach(timelineUnit);
    if (classIndex >= kBuiltInCount && classIndex - kBuiltInCount < LuaClassCount())
        event->SetClass(classIndex - kBuiltInCount);
    return event;
}

const std::string* VLCutsceneEventManager::ClassName(int index) const
{
    if (IsBuiltIn(index)) return &builtInNames_[index];
    const VLCutsceneLuaClass* luaClass = index >= kBuiltInCount ? LuaClass(index - kBuiltInCount) : nullptr;
    return luaClass ? &luaClass->name : nullptr;
}

const VLCutsceneLuaClass* VLCutsceneEventManager::LuaClass(int luaIndex) const
{
    return luaIndex >= 0 && luaIndex < LuaClassCount() ? &luaClasses_[luaIndex] : nullptr;
}

int VLCutsceneEventManager::FindLuaClass(const std::string& name) const
{
    // The first class of a name wins when names repeat.
    for (std::size_t i = 0; i < luaClasses_.size(); ++i)
        if (luaClasses_[i].name == name) return static_cast<int>(i);
    return -1;
}

int VLCutsceneEventManager::RegisterUnitEvents() { return 0; }

int VLCutsceneEventManager::GetFunctions(const LuaFunctionDef** out)
{
    *out = kFunctions;
    return 0;
}

int VLCutsceneEventManager::GetConstants(const SLuaClassConstant** out)
{
    *out = nullptr;
    return 0;
}

int VLCutsceneEventManager::RegisterEvent(lua_State* L)
{
    if (!lua_ || lua_->CheckArgCount(L, 1, true) != 0) return 0;
    VLCutsceneLuaClass luaClass;
    const char* name = lua_->ToString(L, 1);
    luaClass.name = name ? name : "";
    // Without a second argument the class takes the default colour.
    luaClass.colour = lua_->GetTop(L) >= 2 ? static_cast<u32>(lua_->ToInteger(L, 2)) : kDefaultClassColour;
    luaClasses_.push_back(luaClass);
    // Answers the class's position; example: the third registration answers 2, whose class index
    // is kBuiltInCount + 2.
    lua_->PushInteger(L, LuaClassCount() - 1);
    return 1;
}

int VLCutsceneEventManager::RegisterParameter(lua_State* L)
{
    // A failed argument check returns no results.
    if (!lua_ || lua_->CheckArgCount(L, 3, true) != 0) return 0;
    const int luaIndex = lua_->ToInteger(L, 1);
    if (luaIndex < 0 || luaIndex >= LuaClassCount()) {
        lua_->ReportError(L, "Invalid argument #1");
        return 0;
    }
    const int luaType = lua_->ToInteger(L, 3);
    if (luaType < 0 || luaType >= static_cast<int>(sizeof kLuaTypes / sizeof kLuaTypes[0])) {
        lua_->ReportError(L, "Invalid argument #3");
        return 0;
    }
    const char* name = lua_->ToString(L, 2);
    const std::string base = name ? name : "";
    const LuaTypeRow& row = kLuaTypes[luaType];
    std::vector<VLCutsceneLuaParam>& params = luaClasses_[luaIndex].params;
    for (int i = 0; i < row.count; ++i) {
        VLCutsceneLuaParam param;
        param.name = base + row.suffixes[i];
        param.type = row.type;
        // The first parameter of a coordinate group starts a helper node, the rest join it.
        param.pointStart = row.count > 1 && i == 0;
        param.pointMember = row.count > 1 && i > 0;
        params.push_back(param);
    }
    if (lua_->GetTop(L) < 4) return 0;
    // A default goes only to the last parameter made, so for type 7 only the Z member gets it;
    // unit types take none.
    VLCutsceneLuaParam& last = params.back();
    switch (last.type) {
    case CUTSCENE_PARAM_INTEGER:
    case CUTSCENE_PARAM_COLOR:
        last.defaultValue.SetInteger(lua_->ToInteger(L, 4));
        break;
    case CUTSCENE_PARAM_FLOAT:
        last.defaultValue.SetFloat(static_cast<float>(lua_->ToNumber(L, 4)));
        break;
    case CUTSCENE_PARAM_STRING:
    case CUTSCENE_PARAM_PATH: {
        const char* text = lua_->ToString(L, 4);
        last.defaultValue.SetString(text ? text : "");
        break;
    }
    default:
        break;
    }
    return 0;
}

int VLCutsceneEventManager::GetCurrentCutscene(lua_State* L)
{
    if (!lua_) return 0;
    IVLUnit* unit = currentTimeline_ ? currentTimeline_->Unit() : nullptr;
    // Pushes -1 when no timeline is current or it has no unit.
    lua_->PushUnit(L, unit ? unit->GetIndex() : -1);
    return 1;
}

} // namespace vlx
