#include "ScriptDebugger.h"
#include <algorithm>
#include <cstring>
#include <sstream>
#include "VLLua.h"

namespace vlx {

namespace {

std::string LowerSource(const char* source)
{
    std::string text = source && source[0] ? source + 1 : "";
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

void ScriptDebugger::LuaHook(lua_State* L, lua_Debug* ar)
{
    if (ScriptDebugger* debugger = Instance()) debugger->Hook(L, ar);
}

void ScriptDebugger::Hook(lua_State* L, lua_Debug* ar)
{
    switch (ar->event) {
    case LUA_HOOKCALL:
        ++callDepth_;
        break;
    case LUA_HOOKRET:
        --callDepth_;
        break;
    case LUA_HOOKLINE: {
        lua_getinfo(L, "Sl", ar);
        const std::string source = LowerSource(ar->source);
        switch (runMode_) {
        case RUN: CheckBreakpoint(source, L, ar); break;
        case STEP: Pause(source, L, ar); break;
        case STEP_OVER:
            if (callDepth_ > 0)
                CheckBreakpoint(source, L, ar);
            else
                Pause(source, L, ar);
            break;
        default: break;
        }
        break;
    }
    default:
        break;
    }
}

int ScriptDebugger::CheckBreakpoint(const std::string& source, lua_State* L, lua_Debug* ar)
{
    auto found = breakpoints_.find(source);
    if (found == breakpoints_.end()) return 0;
    const std::vector<int>& lines = found->second;
    if (std::find(lines.begin(), lines.end(), ar->currentline - 1) != lines.end()) Pause(source, L, ar);
    return 0;
}

int ScriptDebugger::Pause(const std::string& source, lua_State* L, lua_Debug* ar)
{
    // Without a pump nothing could ever end the pause.
    if (!pump_) {
        runMode_ = RUN;
        return 0;
    }
    pausedLine_ = ar->currentline - 1;
    pausedSource_ = source;
    runMode_ = PAUSED;
    pausedState_ = L;
    if (notify_) notify_(source.c_str(), pausedLine_);
    while (runMode_ == PAUSED) pump_();
    if (notify_) notify_(source.c_str(), -1);
    return 0;
}

int ScriptDebugger::SetRunMode(int mode)
{
    if (mode == runMode_) return 0;
    watches_.clear();
    selectedFrame_ = -1;
    if (runMode_ != PAUSED || (mode != RUN && mode != STEP && mode != STEP_OVER)) return 1;
    if (mode != RUN) callDepth_ = 0;
    runMode_ = mode;
    return 0;
}

void ScriptDebugger::ResetAfterError()
{
    runMode_ = RUN;
    watches_.clear();
    selectedFrame_ = -1;
}

int ScriptDebugger::FindLuaFrame(int n, lua_Debug* ar, lua_State** L)
{
    *L = nullptr;
    VLLua* lua = VLLua::Instance();
    if (!lua || n < 0) return 1;
    const std::vector<VLLua::ActiveScriptCall>& calls = lua->GetActiveCalls();
    int found = 0;
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
        for (int level = 0; lua_getstack(call->state, level, ar) != 0; ++level) {
            lua_getinfo(call->state, "lS", ar);
            if (!ar->what || std::strcmp(ar->what, "Lua") != 0) continue;
            if (found++ == n) {
                *L = call->state;
                return 0;
            }
        }
    }
    return 1;
}

int ScriptDebugger::SelectFrame(int n)
{
    if (n == selectedFrame_) return 0;
    watches_.clear();
    lua_Debug ar;
    lua_State* L = nullptr;
    if (FindLuaFrame(n, &ar, &L) != 0) return 1;
    selectedFrame_ = n;
    for (int i = 1;; ++i) {
        const char* name = lua_getlocal(L, &ar, i);
        if (!name) break;
        if (name[0] != '(') {
            ScriptWatch watch;
            FormatVariable(L, name, &watch);
            watches_.push_back(watch);
        }
        lua_pop(L, 1);
    }
    return 0;
}

int ScriptDebugger::GetFrame(int n, std::vector<ScriptWatch>* out)
{
    const int result = SelectFrame(n);
    if (result == 0)
        *out = watches_;
    else
        out->clear();
    return result;
}

void ScriptDebugger::FormatVariable(lua_State* L, const char* name, ScriptWatch* out)
{
    out->name = name ? name : "";
    out->value.clear();
    out->type.clear();
    switch (lua_type(L, -1)) {
    case LUA_TNIL:
        out->value = "variable " + out->name + " is unknown";
        break;
    case LUA_TBOOLEAN:
        out->value = lua_toboolean(L, -1) ? "1" : "0";
        out->type = "boolean";
        break;
    case LUA_TLIGHTUSERDATA:
        out->value = "LightUserData";
        break;
    case LUA_TNUMBER: {
        std::ostringstream text;
        text << lua_tonumber(L, -1);
        out->value = text.str();
        out->type = "number";
        break;
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        out->value.assign(text, length);
        out->type = "string";
        break;
    }
    default:
        break;
    }
}

int ScriptDebugger::ClearBreakpoints()
{
    breakpoints_.clear();
    return 0;
}

} // namespace vlx
