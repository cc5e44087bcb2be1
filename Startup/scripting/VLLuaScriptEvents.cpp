#include "VLLuaScriptEvents.h"
#include "VLLua.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/ScriptCall.h"

namespace vlx {

bool VLLuaScriptEvents::HasScriptState(VLUnit* unit)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    lua_State* state = nullptr;
    bool shared = false;
    return factory && factory->GetUnitScriptState(unit, &state, &shared) == 0;
}

int VLLuaScriptEvents::CallUnitFunction(VLUnit* unit, const char* name, int count, const SScriptArg* args,
                                        SScriptArg* result)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLLua* lua = VLLua::Instance();
    lua_State* L = nullptr;
    bool shared = false;
    if (!factory || !lua || factory->GetUnitScriptState(unit, &L, &shared) != 0) return 4;
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, count + LUA_MINSTACK)) return 4;
    for (int i = 0; i < count; ++i) {
        switch (args[i].type) {
        case SCRIPT_ARG_INTEGER: lua_pushnumber(L, args[i].integer); break;
        case SCRIPT_ARG_FLOAT: lua_pushnumber(L, args[i].number); break;
        case SCRIPT_ARG_STRING: lua_pushstring(L, args[i].text ? args[i].text : ""); break;
        case SCRIPT_ARG_BOOLEAN: lua_pushboolean(L, args[i].boolean); break;
        case SCRIPT_ARG_UNIT: lua->PushUnit(L, args[i].unitIndex); break;
        default: lua_pushnil(L); break;
        }
    }
    int results = 0;
    ScriptCall call(L, unit, name, shared);
    call.argumentCount = count;
    call.resultCount = result ? &results : nullptr;
    const int status = lua->CallUnitFunction(&call);
    if (result && status == 0 && results > 0) {
        switch (lua_type(L, -1)) {
        case LUA_TNUMBER:
            result->type = SCRIPT_ARG_FLOAT;
            result->number = static_cast<float>(lua_tonumber(L, -1));
            break;
        case LUA_TBOOLEAN:
            result->type = SCRIPT_ARG_BOOLEAN;
            result->boolean = lua_toboolean(L, -1) != 0;
            break;
        case LUA_TSTRING:
            resultText_ = lua_tostring(L, -1);
            result->type = SCRIPT_ARG_STRING;
            result->text = resultText_.c_str();
            break;
        case LUA_TTABLE:
            if (VLLua::GetTableTag(L, -1) == VLLua::TAG_UNIT) {
                result->type = SCRIPT_ARG_UNIT;
                result->unitIndex = lua->GetUnitIndex(L, -1);
            }
            break;
        default: break;
        }
    }
    // The state may have been closed by the call itself: its close waits for
    // the outermost call, so the stack is still there to be cleaned.
    lua_settop(L, top);
    return status;
}

int VLLuaScriptEvents::CloseUnitScript(VLUnit* unit)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    return factory ? factory->CloseUnitScriptState(unit) : 0;
}

int VLLuaScriptEvents::LoadUnitScript(VLUnit* unit)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    return factory ? factory->LoadUnitScriptState(unit) : 0;
}

} // namespace vlx
