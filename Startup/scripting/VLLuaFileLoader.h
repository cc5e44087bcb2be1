#pragma once
// Lua's own file loaders (luaL_loadfile, the base library's dofile and
// loadfile, and the Lua-file searcher of require) open native paths with
// fopen. These replacements read through the engine's disk file system
// instead, so that engine paths (a drive, '\' separators, names in any letter
// case, "..") work, and keep Lua's arguments, results, search order and
// messages.
#include <string>
#include <lua.hpp>

namespace vlx {

class VLLuaFileLoader {
public:
    // Compiles the file at the engine path under "@" + path and pushes the
    // chunk; on failure pushes the message. Lua's results (0, LUA_ERRFILE...).
    static int LoadFile(lua_State* L, const std::string& path);
    // package.loaders[2]: every template of package.path, '?' replaced by the
    // module name with its dots turned into '\'.
    static int LuaSearcher(lua_State* L);
    // The base library's loadfile([path]) and dofile([path]); without a path
    // they read the standard input, as Lua's do.
    static int LoadFileFunction(lua_State* L);
    static int DoFile(lua_State* L);

private:
    static bool ReadFile(const std::string& path, std::string* out);
    // Pushes the loaded chunk, or the list of files tried; true when a file
    // was found but did not compile (its message pushed).
    static bool Search(lua_State* L, const char* name, const char* templates);
};

} // namespace vlx
