#pragma once
// The libraries that LoadLibrary and require open by name: Lua's own, the
// XML parser "lxp" and the networking core "socket.core". Lua's math library
// draws its random numbers from the engine's generator.
#include <string>
#include <vector>
#include <lua.hpp>

namespace vlx {

class VLLuaStandardLibraries {
public:
    // The open function of the library of exactly that name; null for none.
    static lua_CFunction Find(const char* name);
    // The names Find knows, in its search order.
    static std::vector<std::string> Names();

    // The engine's math.random and math.randomseed, with Lua's arguments,
    // results and messages over a generator of 15 bits.
    static int MathRandom(lua_State* L);
    static int MathRandomSeed(lua_State* L);

private:
    struct StandardLibrary {
        const char* name;
        lua_CFunction open;
    };
    static const std::vector<StandardLibrary>& Table();
    static int OpenBase(lua_State* L);
    static int OpenString(lua_State* L);
    static int StringIndex(lua_State* L);
    static int OpenMath(lua_State* L);
    static int OpenLxp(lua_State* L);
    static int OpenSocketCore(lua_State* L);
    // Binds a module's open function from its shared library on first use.
    static int OpenFromLibrary(lua_State* L, const char* library, const char* symbol, const char* global,
                               lua_CFunction* cache);
};

} // namespace vlx
