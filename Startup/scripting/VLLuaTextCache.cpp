#include "VLLuaTextCache.h"

namespace vlx {

VLLuaTextCache::Entry& VLLuaTextCache::At(std::size_t slot)
{
    if (slot >= entries_.size()) {
        entries_.resize(slot + 1);
        count_ = entries_.size();
    }
    return entries_[slot];
}

void VLLuaTextCache::PushNew(lua_State* L, int unitIndex, const std::string& text)
{
    if (unitIndex < 0) {
        lua_pushstring(L, text.c_str());
        return;
    }
    const std::size_t slot = static_cast<std::size_t>(unitIndex);
    // A push may run finalizers, which may push texts too, or change this
    // one: the entry is found again after it, and keeps the text pushed.
    lua_pushstring(L, text.c_str());
    lua_pushvalue(L, -1);
    if (const int reference = At(slot).reference; reference != LUA_NOREF) {
        lua_rawseti(L, LUA_REGISTRYINDEX, reference);
    } else {
        const int made = luaL_ref(L, LUA_REGISTRYINDEX);
        At(slot).reference = made;
    }
    std::size_t length = 0;
    const char* pushed = lua_tolstring(L, -1, &length);
    At(slot).text.assign(pushed, length);
}

} // namespace vlx
