#include "VLLuaScriptEvents.h"
#include "VLLua.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/ScriptCall.h"

namespace vlx {

namespace {

// Numbers and booleans: copies that nothing a script does can change.
bool PlainValues(const SScriptArg* args, int count)
{
    for (int i = 0; i < count; ++i) {
        const s32 type = args[i].type;
        if (type != SCRIPT_ARG_INTEGER && type != SCRIPT_ARG_FLOAT && type != SCRIPT_ARG_BOOLEAN) return false;
    }
    return true;
}

// The arguments pushed; how many.
int PushArguments(VLLua* lua, lua_State* L, const SScriptArg* args, int count)
{
    int pushed = 0;
    for (int i = 0; i < count; ++i) {
        switch (args[i].type) {
        case SCRIPT_ARG_INTEGER:
        case SCRIPT_ARG_FLOAT:
        case SCRIPT_ARG_BOOLEAN: VLLua::PushPlainValues(L, &args[i], 1); break;
        case SCRIPT_ARG_STRING: lua_pushstring(L, args[i].text); break; // no text: nil
        case SCRIPT_ARG_UNIT: lua->PushUnit(L, args[i].unitIndex); break;
        default: continue; // an argument of no known type is left out
        }
        ++pushed;
    }
    return pushed;
}

} // namespace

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
    VLLua* lua = VLLua::Instance();
    // An event with plain values and no result asked goes the direct way.
    if (!result && lua && PlainValues(args, count)) return lua->CallUnitEvent(unit, name, count, args);
    VLUnitFactory* factory = VLUnitFactory::Instance();
    lua_State* L = nullptr;
    bool shared = false;
    if (!factory || !lua || factory->GetUnitScriptState(unit, &L, &shared) != 0) return 4;
    if (result) result->type = SCRIPT_ARG_NONE;
    const int top = lua_gettop(L);
    int results = 0;
    ScriptCall call(L, unit, name, shared);
    call.resultCount = result ? &results : nullptr;
    // Plain values go on the stack with the call, after its function, where
    // they need no move.
    const SScriptArg* values = PlainValues(args, count) ? args : nullptr;
    if (values) {
        call.argumentCount = count;
    } else {
        // More arguments than a Lua stack has room for are not pushed at all.
        if (!lua_checkstack(L, count + LUA_MINSTACK)) return 4;
        call.argumentCount = PushArguments(lua, L, args, count);
    }
    const int status = lua->CallUnitFunctionOf(&call, unit, values);
    if (result && status == 0 && results > 0) ReadResult(L, result);
    // The state may have been closed by the call itself: its close waits for
    // the outermost call, so the stack is still there to be cleaned.
    lua_settop(L, top);
    return status;
}

int VLLuaScriptEvents::CallUnitEvent(VLUnit* unit, const char* name, int count, const SScriptArg* args)
{
    VLLua* lua = VLLua::Instance();
    return lua ? lua->CallUnitEvent(unit, name, count, args) : 4;
}

// The last value a script function returned: a number, a boolean, or else
// the value's text, kept here since the value leaves the stack. A value that
// has no text (a table, a unit, nil) gives an empty text, never a null one.
void VLLuaScriptEvents::ReadResult(lua_State* L, SScriptArg* result)
{
    switch (lua_type(L, -1)) {
    case LUA_TNUMBER:
        result->type = SCRIPT_ARG_FLOAT;
        result->number = static_cast<float>(lua_tonumber(L, -1));
        break;
    case LUA_TBOOLEAN:
        result->type = SCRIPT_ARG_BOOLEAN;
        result->boolean = lua_toboolean(L, -1) != 0;
        break;
    default: {
        const char* text = lua_tostring(L, -1);
        resultText_ = text ? text : "";
        result->type = SCRIPT_ARG_STRING;
        result->text = resultText_.c_str();
        break;
    }
    }
}

// A unit that closes or takes another script lets go of its self table: a
// unit made later in its index must not get it.
int VLLuaScriptEvents::CloseUnitScript(VLUnit* unit)
{
    if (VLLua* lua = VLLua::Instance()) lua->ForgetUnitSelf(unit->GetIndex());
    VLUnitFactory* factory = VLUnitFactory::Instance();
    return factory ? factory->CloseUnitScriptState(unit) : 0;
}

int VLLuaScriptEvents::LoadUnitScript(VLUnit* unit)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    return factory ? factory->LoadUnitScriptState(unit) : 0;
}

} // namespace vlx
