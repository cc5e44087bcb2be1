#include "VLLuaTextCache.h"

namespace vlx {

void VLLuaTextCache::Push(lua_State* L, int unitIndex, const std::string& text)
{
    if (unitIndex < 0) {
        lua_pushstring(L, text.c_str());
        return;
    }
    const std::size_t slot = static_cast<std::size_t>(unitIndex);
    if (slot >= entries_.size()) entries_.resize(slot + 1);
    Entry& entry = entries_[slot];
    if (entry.reference != LUA_NOREF && entry.text == text) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, entry.reference);
        return;
    }
    lua_pushstring(L, text.c_str());
    lua_pushvalue(L, -1);
    if (entry.reference == LUA_NOREF) {
        entry.reference = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
        lua_rawseti(L, LUA_REGISTRYINDEX, entry.reference);
    }
    entry.text = text;
}

} // namespace vlx
