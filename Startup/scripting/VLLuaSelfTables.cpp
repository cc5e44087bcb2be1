#include "VLLuaSelfTables.h"

namespace vlx {

void VLLuaSelfTables::Push(lua_State* L, int unitIndex, void (*make)(lua_State* L, int unitIndex))
{
    const std::size_t slot = static_cast<std::size_t>(unitIndex);
    if (slot < references_.size() && references_[slot] != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, references_[slot]);
        return;
    }
    make(L, unitIndex);
    lua_pushvalue(L, -1);
    const int reference = luaL_ref(L, LUA_REGISTRYINDEX);
    if (slot >= references_.size()) references_.resize(slot + 1, LUA_NOREF);
    references_[slot] = reference;
}

void VLLuaSelfTables::Forget(lua_State* L, int unitIndex)
{
    const std::size_t slot = static_cast<std::size_t>(unitIndex);
    if (unitIndex < 0 || slot >= references_.size() || references_[slot] == LUA_NOREF) return;
    luaL_unref(L, LUA_REGISTRYINDEX, references_[slot]);
    references_[slot] = LUA_NOREF;
}

} // namespace vlx
