/*
 * Registers the script methods of the Timeline class and carries them out. Each method gets the
 * Timeline from the unit's module object and resolves its arguments into a track, an event and a
 * parameter, by name or 0-based number. On any bad argument it reports a Lua error and returns 1;
 * otherwise it returns 0 and sets the count of pushed results. Parameter values pass through
 * VLCutsceneParamValue: Push turns one into a script value after its type, and SetEventParam fills
 * one from a script value after the parameter's current type.
 */
#include "VLCutsceneTimelineMethods.h"
#include <string>
#include "IVLCutsceneEvent.h"
#include "VLCutscene.h"
#include "VLCutsceneInterface.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLUnit.h"

namespace vlx {

namespace {

// Null for a missing unit or one whose module object is not a VLCutscene.
VLCutscene* Of(IVLUnit* unit) { return unit ? dynamic_cast<VLCutscene*>(unit->GetExternal()) : nullptr; }

// The event and parameter that a method's arguments name.
struct Address {
    IVLCutsceneEvent* event = nullptr;
    // -1 until ResolveParam finds the name.
    int param = -1;
};

bool ResolveTrack(IVLLua* lua, lua_State* L, VLCutscene* timeline, int position, int* track)
{
    LuaValueType type = LUA_VALUE_NIL;
    lua->GetType(L, position, &type);
    VLCutsceneTrackInfo info;
    // A string argument is a track name; any other type is taken as a number.
    if (type == LUA_VALUE_STRING) {
        const char* text = lua->ToString(L, position);
        const std::string name = text ? text : "";
        for (int t = 0; t < timeline->GetTrackCount(); ++t) {
            timeline->GetTrack(t, &info);
            // When names repeat, the first track of that name wins.
            if (info.track->name != name) continue;
            *track = t;
            return true;
        }
        lua->ReportError(L, (name + " is an invalid track name").c_str());
        return false;
    }
    const int index = lua->ToInteger(L, position);
    // With three tracks, 0 to 2 pass and 3 is refused.
    if (index < 0 || index >= timeline->GetTrackCount()) {
        lua->ReportError(L, "Invalid track number");
        return false;
    }
    *track = index;
    return true;
}

bool ResolveEvent(IVLLua* lua, lua_State* L, VLCutscene* timeline, int track, int position, IVLCutsceneEvent** out)
{
    VLCutsceneTrackInfo info;
    // The track index was already checked by ResolveTrack.
    timeline->GetTrack(track, &info);
    LuaValueType type = LUA_VALUE_NIL;
    lua->GetType(L, position, &type);
    if (type == LUA_VALUE_STRING) {
        const char* text = lua->ToString(L, position);
        const std::string name = text ? text : "";
        for (IVLCutsceneEvent* event : info.track->events) {
            // When names repeat, the first event of that name on the track wins.
            if (*event->GetName() != name) continue;
            *out = event;
            return true;
        }
        lua->ReportError(L, (name + " is an invalid event name").c_str());
        return false;
    }
    const int index = lua->ToInteger(L, position);
    // With four events, 0 to 3 pass and 4 is refused.
    if (index < 0 || index >= info.eventCount) {
        lua->ReportError(L, "Invalid event number");
        return false;
    }
    *out = info.track->events[index];
    return true;
}

bool ResolveParam(IVLLua* lua, lua_State* L, IVLCutsceneEvent* event, int position, int* param)
{
    // A parameter is named only by its name, never by a number.
    const char* text = lua->ToString(L, position);
    const std::string name = text ? text : "";
    for (int i = 0; i < event->GetParamCount(); ++i) {
        const VLCutsceneEventParam* info = event->GetParamInfo(i);
        // Parameters without info are passed over.
        if (!info || info->name != name) continue;
        *param = i;
        return true;
    }
    lua->ReportError(L, (name + " is an unknown event parameter").c_str());
    return false;
}

// The track at argument `first`, the event after it, the parameter name after that.
bool Resolve(IVLLua* lua, lua_State* L, VLCutscene* timeline, int first, Address* out)
{
    int track = 0;
    // Stops at the first step that fails; each step reports its own error.
    return ResolveTrack(lua, L, timeline, first, &track) &&
           ResolveEvent(lua, L, timeline, track, first + 1, &out->event) &&
           ResolveParam(lua, L, out->event, first + 2, &out->param);
}

void Push(IVLLua* lua, lua_State* L, const VLCutsceneParamValue& value)
{
    // The types share a union, so the case picks which member is read; a time or unsigned
    // expression gives only its value, not its expression text.
    switch (value.type) {
    case CUTSCENE_PARAM_FLOAT:
    case CUTSCENE_PARAM_TIME:
        lua->PushNumber(L, value.number);
        break;
    case CUTSCENE_PARAM_STRING:
    case CUTSCENE_PARAM_TEXT:
    case CUTSCENE_PARAM_PATH:
        lua->PushString(L, value.text ? value.text : "");
        break;
    case CUTSCENE_PARAM_UNIT:
        lua->PushUnit(L, value.integer);
        break;
    case CUTSCENE_PARAM_INTEGER:
    case CUTSCENE_PARAM_COLOR:
    case CUTSCENE_PARAM_UNSIGNED_EXPRESSION:
        lua->PushInteger(L, value.integer);
        break;
    default:
        // A unit list has no script value.
        lua->PushNil(L);
        break;
    }
}

} // namespace

void VLCutsceneTimelineMethods::Register(int classIndex)
{
    IVLLua* lua = CutsceneLua();
    // Without Lua no method is registered.
    if (!lua) return;
    lua->RegisterClassFunction(classIndex, "Play", &Play,
                               "(): plays the cutscene from where it is");
    lua->RegisterClassFunction(classIndex, "Pause", &Pause,
                               "(): pauses the cutscene");
    lua->RegisterClassFunction(classIndex, "GetEventParam", &GetEventParam,
                               "(track, event, param) or (param) -> value: the parameter of that name of an event; "
                               "track and event are 0-based numbers or names; the one-argument form, inside a "
                               "LuaEvent's function, reads that event's parameter; a unit list gives nil");
    lua->RegisterClassFunction(classIndex, "SetEventParam", &SetEventParam,
                               "(track, event, param, value): sets the event's parameter (a number, text or unit after "
                               "its type; a unit list cannot be set)");
    lua->RegisterClassFunction(classIndex, "GetEventClass", &GetEventClass,
                               "(track, event) -> text: the kind of the event");
}

int VLCutsceneTimelineMethods::Play(lua_State*, IVLUnit* unit, int* resultCount)
{
    *resultCount = 0;
    // Any other unit is ignored and 0 returned, as in Pause.
    if (VLCutscene* timeline = Of(unit)) timeline->SetPlayState(CUTSCENE_PLAYING);
    return 0;
}

int VLCutsceneTimelineMethods::Pause(lua_State*, IVLUnit* unit, int* resultCount)
{
    *resultCount = 0;
    if (VLCutscene* timeline = Of(unit)) timeline->SetPlayState(CUTSCENE_PAUSED);
    return 0;
}

int VLCutsceneTimelineMethods::GetEventParam(lua_State* L, IVLUnit* unit, int* resultCount)
{
    *resultCount = 0;
    IVLLua* lua = CutsceneLua();
    VLCutscene* timeline = Of(unit);
    // Returns 1 with no result when Lua is missing or the unit is no Timeline.
    if (!lua || !timeline) return 1;
    Address address;
    const int count = lua->GetTop(L);
    // One argument is a parameter name of the LuaEvent whose function is running, e.g.
    // GetEventParam("Speed"); three are track, event and name.
    if (count == 1) {
        // Null outside a call of a LuaEvent function.
        address.event = timeline->CurrentLuaEvent();
        if (!address.event) {
            lua->ReportError(L, "Not inside a call of a LuaEvent function");
            return 1;
        }
        if (!ResolveParam(lua, L, address.event, 1, &address.param)) return 1;
    } else if (count == 3) {
        if (!Resolve(lua, L, timeline, 1, &address)) return 1;
    } else {
        // CheckArgCount against 3 reports the wrong count.
        lua->CheckArgCount(L, 3, false);
        return 1;
    }
    VLCutsceneParamValue value;
    // The value's texts are borrowed from the event and pushed at once.
    address.event->GetParam(address.param, &value);
    Push(lua, L, value);
    *resultCount = 1;
    return 0;
}

int VLCutsceneTimelineMethods::SetEventParam(lua_State* L, IVLUnit* unit, int* resultCount)
{
    *resultCount = 0;
    IVLLua* lua = CutsceneLua();
    VLCutscene* timeline = Of(unit);
    if (!lua || !timeline || lua->CheckArgCount(L, 4, false) != 0) return 1;
    Address address;
    if (!Resolve(lua, L, timeline, 1, &address)) return 1;
    VLCutsceneParamValue value;
    // Read first so the value carries the parameter's type, and for times and expressions its
    // expression, before the script value replaces the number.
    address.event->GetParam(address.param, &value);
    std::string text;
    switch (value.type) {
    case CUTSCENE_PARAM_INTEGER:
    case CUTSCENE_PARAM_COLOR:
    case CUTSCENE_PARAM_UNSIGNED_EXPRESSION:
        // Colours and unsigned expressions are taken as signed integers through the shared union.
        value.integer = lua->ToInteger(L, 4);
        break;
    case CUTSCENE_PARAM_FLOAT:
    case CUTSCENE_PARAM_TIME:
        value.number = static_cast<float>(lua->ToNumber(L, 4));
        break;
    case CUTSCENE_PARAM_STRING:
    case CUTSCENE_PARAM_TEXT:
    case CUTSCENE_PARAM_PATH: {
        const char* given = lua->ToString(L, 4);
        // text keeps the script's string alive until SetParamNotify has taken it.
        text = given ? given : "";
        value.text = text.c_str();
        break;
    }
    case CUTSCENE_PARAM_UNIT:
        // The unit argument becomes its unit index.
        value.integer = lua->GetUnitIndex(L, 4);
        break;
    default:
        lua->ReportError(L, "This type of attribute can not be changed");
        return 1;
    }
    // A time keeps its expression text; it is copied out of the event that is about to take it back.
    const bool hasExpression = value.type == CUTSCENE_PARAM_TIME || value.type == CUTSCENE_PARAM_UNSIGNED_EXPRESSION;
    const std::string expression = hasExpression && value.expression ? value.expression : "";
    if (hasExpression) value.expression = expression.c_str();
    address.event->SetParamNotify(address.param, &value);
    return 0;
}

int VLCutsceneTimelineMethods::GetEventClass(lua_State* L, IVLUnit* unit, int* resultCount)
{
    *resultCount = 0;
    IVLLua* lua = CutsceneLua();
    VLCutscene* timeline = Of(unit);
    // Exactly two arguments: track and event.
    if (!lua || !timeline || lua->CheckArgCount(L, 2, false) != 0) return 1;
    int track = 0;
    IVLCutsceneEvent* event = nullptr;
    if (!ResolveTrack(lua, L, timeline, 1, &track) || !ResolveEvent(lua, L, timeline, track, 2, &event)) return 1;
    // The kind name, e.g. "Wait" for a wait event.
    lua->PushString(L, event->GetKindName());
    *resultCount = 1;
    return 0;
}

} // namespace vlx
