#include "ScriptDebugger.h"
#include <algorithm>
#include <cstring>
#include <limits>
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
    if (ar->event != LUA_HOOKLINE) return;
    lua_getinfo(L, "Sl", ar);
    const std::string source = LowerSource(ar->source);
    switch (runMode_) {
    case RUN: CheckBreakpoint(source, L, ar); break;
    case STEP: Pause(source, L, ar); break;
    case STEP_OVER:
        if (StepFrameLeft(L))
            Pause(source, L, ar);
        else
            CheckBreakpoint(source, L, ar);
        break;
    default: break;
    }
}

// Counting call and return events drifts: an error caught by pcall unwinds
// frames without return events, a yield leaves its coroutine without one, and
// a tail call returns once for two calls. The stack itself never drifts.
bool ScriptDebugger::StepFrameLeft(lua_State* L) const
{
    if (!stepState_) return true;
    // A state other than the running one that is not running either has
    // yielded or died, and with it the stepped frame.
    if (L != stepState_ && lua_status(stepState_) != 0) return true;
    lua_Debug ar;
    return lua_getstack(stepState_, stepDepth_, &ar) == 0;
}

int ScriptDebugger::StackDepth(lua_State* L)
{
    lua_Debug ar;
    int high = 1;
    while (high < (std::numeric_limits<int>::max)() / 2 && lua_getstack(L, high, &ar) != 0) high *= 2;
    int low = 0;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (lua_getstack(L, middle, &ar) != 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The stepped state is held in its registry while the step lasts: a coroutine
// nobody else refers to would otherwise be collected under the debugger.
// Protected: a script at the end of its memory gets no error thrown through
// the debugger's own frames, and the step then stops at the next line.
int ScriptDebugger::HoldThread(lua_State* L)
{
    lua_pushlightuserdata(L, lua_touserdata(L, 1));
    lua_pushthread(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

void ScriptDebugger::HoldStepState(lua_State* L)
{
    ReleaseStepState();
    if (lua_cpcall(L, HoldThread, &stepState_) != 0) {
        lua_pop(L, 1);
        return;
    }
    stepState_ = L;
    stepRegistry_ = RegistryOf(L);
    stepDepth_ = StackDepth(L);
}

void ScriptDebugger::ReleaseStepState()
{
    if (!stepState_) return;
    lua_pushlightuserdata(stepState_, &stepState_);
    lua_pushnil(stepState_);
    lua_rawset(stepState_, LUA_REGISTRYINDEX);
    stepState_ = nullptr;
    stepRegistry_ = nullptr;
}

const void* ScriptDebugger::RegistryOf(lua_State* L)
{
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    const void* registry = lua_topointer(L, -1);
    lua_pop(L, 1);
    return registry;
}

void ScriptDebugger::ForgetState(lua_State* L)
{
    if (stepState_ && L && RegistryOf(L) == stepRegistry_) {
        stepState_ = nullptr;
        stepRegistry_ = nullptr;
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
    HoldStepState(L);
    if (notify_) notify_(source.c_str(), pausedLine_);
    while (runMode_ == PAUSED) pump_();
    if (runMode_ != STEP_OVER) ReleaseStepState();
    if (notify_) notify_(source.c_str(), -1);
    return 0;
}

int ScriptDebugger::SetRunMode(int mode)
{
    if (mode == runMode_) return 0;
    watches_.clear();
    selectedFrame_ = -1;
    // A step that no line has ended yet can be given up: a stop waiting for
    // the debugger to run would otherwise wait for a line that may never come.
    if (mode == RUN && (runMode_ == STEP || runMode_ == STEP_OVER)) {
        runMode_ = RUN;
        ReleaseStepState();
        return 0;
    }
    if (runMode_ != PAUSED || (mode != RUN && mode != STEP && mode != STEP_OVER)) return 1;
    runMode_ = mode;
    return 0;
}

void ScriptDebugger::ResetAfterError()
{
    runMode_ = RUN;
    watches_.clear();
    selectedFrame_ = -1;
    ReleaseStepState();
}

int ScriptDebugger::FindLuaFrame(int n, lua_Debug* ar, lua_State** L)
{
    *L = nullptr;
    VLLua* lua = VLLua::Instance();
    if (!lua || n < 0) return 1;
    int found = 0;
    const auto walk = [&](lua_State* state) {
        for (int level = 0; lua_getstack(state, level, ar) != 0; ++level) {
            lua_getinfo(state, "lS", ar);
            if (!ar->what || std::strcmp(ar->what, "Lua") != 0) continue;
            if (found++ == n) {
                *L = state;
                return true;
            }
        }
        return false;
    };
    if (lua_State* paused = UnlistedPausedState(); paused && walk(paused)) return 0;
    const std::vector<VLLua::ActiveScriptCall> calls = lua->GetActiveCalls();
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
        if (walk(call->state)) return 0;
    }
    return 1;
}

// Paused in a coroutine or in a script's main chunk, the innermost frames are
// in a state no script call lists.
lua_State* ScriptDebugger::UnlistedPausedState() const
{
    if (runMode_ != PAUSED || !pausedState_) return nullptr;
    const VLLua* lua = VLLua::Instance();
    if (!lua) return nullptr;
    const std::vector<VLLua::ActiveScriptCall> calls = lua->GetActiveCalls();
    return calls.empty() || calls.back().state != pausedState_ ? pausedState_ : nullptr;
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
