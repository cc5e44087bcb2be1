// Scripts loaded from the same text share their compiled code. Ten thousand
// units running one script file would otherwise hold ten thousand copies of
// every function, and calling each unit's events would walk all of them.
//
// The text is compiled once as the body of a function that a chunk returns;
// each script's main chunk is a new closure made by that chunk, with the
// script's globals as its environment. The functions the main chunk defines
// take that environment in turn, as they would from a main chunk of their own.
#include "VLLua.h"
#include "core/HostCore.h"

namespace vlx {

int VLLua::LoadMainChunk(lua_State* L, const std::string& chunk, const std::string& text, const std::string** shared)
{
    *shared = nullptr;
    // A script the debugger follows keeps a main chunk of its own, which its
    // call stacks show as the main chunk it is.
    IVLCore* core = HostCore();
    if (core && core->IsEditorMode()) return luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str());
    std::string key;
    key.reserve(chunk.size() + 1 + text.size());
    key.append(chunk).append(1, '\0').append(text);
    auto found = sharedCode_.find(key);
    if (found == sharedCode_.end()) {
        // Compiled as written first: its errors are the script's own. A text
        // that uses the main chunk's "..." cannot become a function without
        // arguments; it keeps being compiled for each script.
        const int status = luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str());
        if (status != 0) return status;
        const std::string body = "return function() " + text + "\nend";
        const bool asFunction = luaL_loadbuffer(L, body.data(), body.size(), chunk.c_str()) == 0;
        const int reference = asFunction ? luaL_ref(L, LUA_REGISTRYINDEX) : LUA_NOREF;
        lua_pop(L, asFunction ? 1 : 2);
        found = sharedCode_.emplace(std::move(key), SharedCode{reference, 0}).first;
    }
    if (found->second.reference == LUA_NOREF) {
        const int status = luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str());
        if (status != 0) return status;
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, found->second.reference);
        const int status = lua_pcall(L, 0, 1, 0);
        if (status != 0) return status;
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_setfenv(L, -2);
    }
    ++found->second.users;
    *shared = &found->first;
    return 0;
}

void VLLua::ReleaseSharedCode(const std::string* shared)
{
    if (!shared) return;
    const auto found = sharedCode_.find(*shared);
    if (found == sharedCode_.end() || --found->second.users > 0) return;
    if (scriptsState_) luaL_unref(scriptsState_, LUA_REGISTRYINDEX, found->second.reference);
    sharedCode_.erase(found);
}

} // namespace vlx
