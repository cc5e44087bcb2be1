// Script threads. Every loaded script runs in a thread of one shared Lua
// state, with globals of its own: a state of its own would cost kilobytes
// before the script is even read, and calling into thousands of them walks
// thousands of heaps. What Lua keeps once per state (the loaded modules, the
// strings' metatable) is kept apart per script here, so that scripts still
// see only their own.
#include <cstring>
#include <iterator>
#include "VLLua.h"
#include "units/VLUnit.h"

namespace vlx {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedHeap = true;
#else
constexpr bool kSanitizedHeap = false;
#endif
#else
constexpr bool kSanitizedHeap = false;
#endif

// The registry key of the metatable all script globals share.
const char g_globalsMetatableKey = 0;

constexpr int kEvents = static_cast<int>(std::size(VLUnit::kScriptEvents));

void PushGlobalsMetatable(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&g_globalsMetatableKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// True when the value at position has the script globals' metatable.
bool HasGlobalsMetatable(lua_State* L, int position)
{
    if (!lua_getmetatable(L, position)) return false;
    PushGlobalsMetatable(L);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

// Calls upvalue 1 with the arguments; its results.
int CallOriginal(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

} // namespace

// The registry keeps each thread alive, keyed by the thread, with true (or,
// once it has one, its self table) as the value. A script's modules table,
// made on first need, is kept keyed by its globals table, which the
// coroutines it makes share.
lua_State* VLLua::NewScriptThread()
{
    if (!scriptsState_) {
        // Under the address sanitizer every block goes to its own allocator,
        // which sees a use after free or an overflow that the pool would hide.
        scriptsState_ = kSanitizedHeap ? NewState() : lua_newstate(VLLuaBlockPool::Alloc, &scriptsPool_);
        if (!scriptsState_) return nullptr;
        lua_pushlightuserdata(scriptsState_, const_cast<char*>(&g_globalsMetatableKey));
        lua_newtable(scriptsState_);
        lua_pushcfunction(scriptsState_, LazyGlobal);
        lua_setfield(scriptsState_, -2, "__index");
        lua_rawset(scriptsState_, LUA_REGISTRYINDEX);
        // What stands when no script's own table does: module() called by a
        // running event writes here.
        lua_newtable(scriptsState_);
        lua_setfield(scriptsState_, LUA_REGISTRYINDEX, "_LOADED");
        scriptsRegistry_ = lua_topointer(scriptsState_, LUA_REGISTRYINDEX);
        static_assert(kEvents == static_cast<int>(std::size(decltype(eventNames_){})), "one name per unit event");
        for (int event = 0; event < kEvents; ++event) {
            lua_pushstring(scriptsState_, VLUnit::kScriptEvents[event]);
            eventNames_[event] = luaL_ref(scriptsState_, LUA_REGISTRYINDEX);
        }
        lua_pushliteral(scriptsState_, "uidx");
        selfKeys_[0] = luaL_ref(scriptsState_, LUA_REGISTRYINDEX);
        lua_pushliteral(scriptsState_, "self");
        selfKeys_[1] = luaL_ref(scriptsState_, LUA_REGISTRYINDEX);
    }
    if (!lua_checkstack(scriptsState_, 2)) return nullptr;
    lua_State* L = lua_newthread(scriptsState_);
    ++scriptThreads_;
    lua_pushboolean(scriptsState_, 1);
    lua_rawset(scriptsState_, LUA_REGISTRYINDEX);
    lua_newtable(L);
    PushGlobalsMetatable(L);
    lua_setmetatable(L, -2);
    lua_replace(L, LUA_GLOBALSINDEX);
    return L;
}

lua_State* VLLua::NewScriptState()
{
    lua_State* L = NewScriptThread();
    if (L) PrepareScriptState(L);
    return L;
}

bool VLLua::InScriptsState(lua_State* L)
{
    return scriptsRegistry_ && lua_topointer(L, LUA_REGISTRYINDEX) == scriptsRegistry_;
}

bool VLLua::IsScriptThread(lua_State* L)
{
    if (!InScriptsState(L)) return false;
    lua_pushthread(L);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool thread = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return thread;
}

void VLLua::ReleaseScriptThread(lua_State* L)
{
    --scriptThreads_;
    if (selfThread_ == L) {
        selfThread_ = nullptr;
        selfThreadRef_ = LUA_NOREF;
    }
    if (framedThread_ == L) framedThread_ = nullptr;
    lua_settop(L, 0);
    lua_sethook(L, nullptr, 0, 0);
    lua_pushthread(L);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void VLLua::CloseSharedStateWhenEmpty()
{
    if (!scriptsState_ || scriptThreads_ != 0) return;
    CloseLuaState(scriptsState_);
    scriptsState_ = nullptr;
    scriptsRegistry_ = nullptr;
    selfThread_ = nullptr;
    selfThreadRef_ = LUA_NOREF;
    framedThread_ = nullptr;
    sharedCode_.clear();
    attributeNames_.Clear();
    unitTexts_.Clear();
    unitSelves_.Clear();
    scriptsPool_.Release();
}

void VLLua::PushOwnModules(lua_State* L)
{
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    if (!HasGlobalsMetatable(L, LUA_GLOBALSINDEX)) {
        lua_pushnil(L);
        return;
    }
    lua_newtable(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Called with the arguments in place: the modules to restore go below them,
// the function between.
int VLLua::CallWithModules(lua_State* L)
{
    const int n = lua_gettop(L);
    luaL_checkstack(L, 3, nullptr);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_setfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2);
    const int status = lua_pcall(L, n, LUA_MULTRET, 0);
    lua_pushvalue(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (status != 0) return lua_error(L);
    return lua_gettop(L) - 1;
}

// A script's main chunk and included files run with its own modules table
// standing: module() reaches Lua's table directly.
int VLLua::ProtectedCallWithOwnModules(lua_State* L, int argumentCount, int resultCount)
{
    PushOwnModules(L);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return ProtectedCall(L, argumentCount, resultCount);
    }
    const int function = lua_gettop(L) - 1 - argumentCount;
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_insert(L, function);
    lua_setfield(L, LUA_REGISTRYINDEX, "_LOADED");
    const int status = ProtectedCall(L, argumentCount, resultCount);
    lua_pushvalue(L, function);
    lua_setfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_remove(L, function);
    return status;
}

int VLLua::OpenWithOwnModules(lua_State* L, lua_CFunction open, const char* name)
{
    PushOwnModules(L);
    // A state of its own still must not reuse the library tables it made before.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
    }
    OpenWithOwnModulesTable(L, open, name);
    lua_pop(L, 1);
    return 0;
}

void VLLua::OpenWithOwnModulesTable(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, CallWithModules, 2);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// Opens "package" once into the thread's globals, its loaded table being the
// thread's own modules, which require keeps to; false when it was opened before.
bool VLLua::OpenPackageOnce(lua_State* L)
{
    PushOwnModules(L);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, "package");
    const bool opened = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!opened) {
        OpenWithOwnModulesTable(L, OpenPackage, "package");
        lua_pushliteral(L, "require");
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, -2);
            lua_pushcclosure(L, CallWithModules, 2);
            lua_pushliteral(L, "require");
            lua_insert(L, -2);
            lua_rawset(L, LUA_GLOBALSINDEX);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return !opened;
}

void VLLua::OpenLazyGlobals(lua_State* L)
{
    if (!libraries_.empty()) {
        lua_pushstring(L, libraries_[0].name.c_str());
        lua_rawget(L, LUA_GLOBALSINDEX);
        const bool absent = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (absent) OpenEngineLibrary(L, 0);
    }
    OpenPackageOnce(L);
}

int VLLua::LazyGlobal(lua_State* L)
{
    VLLua* lua = Instance();
    if (!lua || !lua_rawequal(L, 1, LUA_GLOBALSINDEX) || lua_type(L, 2) != LUA_TSTRING) return 0;
    const char* key = lua_tostring(L, 2);
    if (!lua->libraries_.empty() && lua->libraries_[0].name == key) {
        lua->OpenEngineLibrary(L, 0);
    } else if (std::strcmp(key, "package") == 0 || std::strcmp(key, "require") == 0 ||
               std::strcmp(key, "module") == 0) {
        if (!lua->OpenPackageOnce(L)) return 0;
    } else {
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, 1);
    return 1;
}

// The globals' metatable is the engine's, not the script's: getmetatable does
// not show it, and a script's own setmetatable first makes what it would
// have made on first use. A self table's metatable, shared by all scripts,
// shows as the self table itself.
void VLLua::HideGlobalsMetatable(lua_State* L)
{
    lua_pushliteral(L, "getmetatable");
    lua_pushliteral(L, "getmetatable");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushcclosure(L, ScriptGetMetatable, 1);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_pushliteral(L, "setmetatable");
    lua_pushliteral(L, "setmetatable");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushcclosure(L, ScriptSetMetatable, 1);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

int VLLua::ScriptGetMetatable(lua_State* L)
{
    if (lua_gettop(L) >= 1 && HasGlobalsMetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    if (lua_gettop(L) >= 1 && lua_istable(L, 1) && lua_getmetatable(L, 1)) {
        luaL_getmetatable(L, "self");
        const bool self = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        if (self) {
            lua_pushvalue(L, 1);
            return 1;
        }
    }
    return CallOriginal(L);
}

int VLLua::ScriptSetMetatable(lua_State* L)
{
    VLLua* lua = Instance();
    if (lua && lua_gettop(L) >= 1 && lua_rawequal(L, 1, LUA_GLOBALSINDEX) && HasGlobalsMetatable(L, 1))
        lua->OpenLazyGlobals(L);
    return CallOriginal(L);
}

} // namespace vlx
