#pragma once
// The self tables of the units whose scripts run in the shared scripts state,
// one per unit slot, made at the unit's first call and kept by a reference:
// a call points the global self at its unit's table, whose "uidx" names the
// unit for good, so that a self a script kept from an earlier call still
// names the unit of that call. A unit's table goes with its script: a unit
// made later in its index gets a table of its own.
#include <cstddef>
#include <vector>
#include <lua.hpp>

namespace vlx {

class VLLuaSelfTables {
public:
    // Pushes the self table of the unit at unitIndex (not negative) onto L, a
    // thread of the shared state; make pushes a new one when the slot has none.
    void Push(lua_State* L, int unitIndex, void (*make)(lua_State* L, int unitIndex))
    {
        const std::size_t slot = static_cast<std::size_t>(unitIndex);
        if (slot < slots_.size() && slots_[slot].reference != LUA_NOREF) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, slots_[slot].reference);
            return;
        }
        PushNew(L, slot, make);
    }
    // Lets go of the table of the unit at unitIndex, if any; L is a thread of
    // the shared state.
    void Forget(lua_State* L, int unitIndex);
    // Forgets every table: the state whose registry held them is closed.
    void Clear() { slots_.clear(); }

private:
    struct Slot {
        int reference = LUA_NOREF;
        // Forget calls on the slot, which a table being made checks.
        unsigned forgets = 0;
    };

    void PushNew(lua_State* L, std::size_t slot, void (*make)(lua_State* L, int unitIndex));

    std::vector<Slot> slots_;
};

} // namespace vlx
