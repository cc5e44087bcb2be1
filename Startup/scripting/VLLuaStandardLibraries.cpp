#include "VLLuaStandardLibraries.h"
#include <cmath>
#include <cstring>
#include <string>
#include "VLLua.h"
#include "VLLuaFileLoader.h"
#include "core/VLRandomGenerator.h"
#include "platform/os/OsLibrary.h"

namespace vlx {

namespace {

// The generator's largest draw, as Lua's math library divides by it.
constexpr int kRandMax = 32767;

lua_CFunction g_openLxp = nullptr;
lua_CFunction g_openSocketCore = nullptr;

} // namespace

const std::vector<VLLuaStandardLibraries::StandardLibrary>& VLLuaStandardLibraries::Table()
{
    static const std::vector<StandardLibrary> kLibraries = {
        {"base", OpenBase},     {"table", luaopen_table},  {"io", luaopen_io},
        {"string", OpenString}, {"math", OpenMath},        {"debug", luaopen_debug},
        {"os", luaopen_os},     {"lxp", OpenLxp},          {"socket.core", OpenSocketCore},
    };
    return kLibraries;
}

lua_CFunction VLLuaStandardLibraries::Find(const char* name)
{
    if (!name) return nullptr;
    for (const StandardLibrary& library : Table())
        if (std::strcmp(library.name, name) == 0) return library.open;
    return nullptr;
}

std::vector<std::string> VLLuaStandardLibraries::Names()
{
    std::vector<std::string> names;
    for (const StandardLibrary& library : Table()) names.push_back(library.name);
    return names;
}

int VLLuaStandardLibraries::OpenBase(lua_State* L)
{
    const int results = luaopen_base(L);
    lua_pushcfunction(L, VLLuaFileLoader::LoadFileFunction);
    lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");
    lua_pushcfunction(L, VLLuaFileLoader::DoFile);
    lua_setfield(L, LUA_GLOBALSINDEX, "dofile");
    VLLua::HideGlobalsMetatable(L);
    return results;
}

// Strings share one metatable in a Lua state, and scripts share the state:
// a method of a string is looked up in the "string" table of the script that
// calls it, as it was when each script had a state of its own.
int VLLuaStandardLibraries::OpenString(lua_State* L)
{
    const int results = luaopen_string(L);
    lua_pushliteral(L, "");
    if (lua_getmetatable(L, -1)) {
        lua_pushcfunction(L, StringIndex);
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return results;
}

int VLLuaStandardLibraries::StringIndex(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, "string");
    if (!lua_istable(L, -1)) return 0;
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    return 1;
}

int VLLuaStandardLibraries::OpenMath(lua_State* L)
{
    const int results = luaopen_math(L);
    lua_pushcfunction(L, MathRandom);
    lua_setfield(L, -2, "random");
    lua_pushcfunction(L, MathRandomSeed);
    lua_setfield(L, -2, "randomseed");
    return results;
}

int VLLuaStandardLibraries::MathRandom(lua_State* L)
{
    const lua_Number r = static_cast<lua_Number>(static_cast<int>(RandomNext()) % kRandMax) / kRandMax;
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, r);
        break;
    case 1: {
        const int upper = luaL_checkint(L, 1);
        luaL_argcheck(L, 1 <= upper, 1, "interval is empty");
        lua_pushnumber(L, std::floor(r * upper) + 1);
        break;
    }
    case 2: {
        const int lower = luaL_checkint(L, 1);
        const int upper = luaL_checkint(L, 2);
        luaL_argcheck(L, lower <= upper, 2, "interval is empty");
        lua_pushnumber(L, std::floor(r * (static_cast<lua_Number>(upper) - lower + 1)) + lower);
        break;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

int VLLuaStandardLibraries::MathRandomSeed(lua_State* L)
{
    RandomSeed(static_cast<u32>(luaL_checkint(L, 1)));
    return 0;
}

// Debian's builds of these modules only return their table, where the
// versions scripts were written for also set a global: set it when absent.
int VLLuaStandardLibraries::OpenFromLibrary(lua_State* L, const char* library, const char* symbol,
                                            const char* global, lua_CFunction* cache)
{
    if (!*cache) {
        vlos::OsLibraryHandle handle = vlos::LoadLibrary(library);
        if (!handle) {
            // The message is in Lua before the error unwinds past this frame.
            lua_pushfstring(L, "unable to load %s: %s", library, vlos::LastLibraryError().c_str());
            return lua_error(L);
        }
        // Kept loaded for the life of the process: states may hold its functions.
        *cache = reinterpret_cast<lua_CFunction>(vlos::GetProcAddress(handle, symbol));
        if (!*cache) return luaL_error(L, "%s has no %s", library, symbol);
    }
    const int results = (*cache)(L);
    const int first = lua_gettop(L) - results + 1;
    if (results > 0 && lua_istable(L, first)) {
        lua_getglobal(L, global);
        const bool absent = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (absent) {
            lua_pushvalue(L, first);
            lua_setglobal(L, global);
        }
    }
    return results;
}

int VLLuaStandardLibraries::OpenLxp(lua_State* L)
{
    return OpenFromLibrary(L, "liblua5.1-expat.so.0", "luaopen_lxp", "lxp", &g_openLxp);
}

int VLLuaStandardLibraries::OpenSocketCore(lua_State* L)
{
    return OpenFromLibrary(L, "liblua5.1-socket.so.2", "luaopen_socket_core", "socket", &g_openSocketCore);
}

} // namespace vlx
