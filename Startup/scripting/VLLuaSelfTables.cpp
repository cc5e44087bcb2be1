#include "VLLuaSelfTables.h"

namespace vlx {

// Making a table allocates, so the collector may run a script's finalizer in
// the middle: one that asks for the same unit's table stores one first, and
// one that closes the unit forgets the slot. Its table is then the one kept,
// and a closed unit keeps none.
void VLLuaSelfTables::PushNew(lua_State* L, std::size_t slot, void (*make)(lua_State* L, int unitIndex))
{
    if (slot >= slots_.size()) slots_.resize(slot + 1);
    const unsigned forgets = slots_[slot].forgets;
    make(L, static_cast<int>(slot));
    if (slot >= slots_.size() || slots_[slot].forgets != forgets) return;
    if (slots_[slot].reference != LUA_NOREF) {
        lua_pop(L, 1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, slots_[slot].reference);
        return;
    }
    lua_pushvalue(L, -1);
    slots_[slot].reference = luaL_ref(L, LUA_REGISTRYINDEX);
}

void VLLuaSelfTables::Forget(lua_State* L, int unitIndex)
{
    const std::size_t slot = static_cast<std::size_t>(unitIndex);
    if (unitIndex < 0 || slot >= slots_.size()) return;
    ++slots_[slot].forgets;
    if (slots_[slot].reference == LUA_NOREF) return;
    luaL_unref(L, LUA_REGISTRYINDEX, slots_[slot].reference);
    slots_[slot].reference = LUA_NOREF;
}

} // namespace vlx
