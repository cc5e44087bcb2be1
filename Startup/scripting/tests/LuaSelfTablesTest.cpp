#include <gtest/gtest.h>
#include <lua.hpp>
#include "scripting/VLLuaSelfTables.h"

namespace {

using vlx::VLLuaSelfTables;

// What a finalizer run by the allocation of a new table does.
enum class Meanwhile { kNothing, kAsksForTheTable, kClosesTheUnit };

VLLuaSelfTables* g_tables = nullptr;
Meanwhile g_meanwhile = Meanwhile::kNothing;

void Make(lua_State* L, int unitIndex)
{
    const Meanwhile meanwhile = g_meanwhile;
    g_meanwhile = Meanwhile::kNothing;
    if (meanwhile == Meanwhile::kAsksForTheTable) {
        g_tables->Push(L, unitIndex, Make);
        lua_setglobal(L, "inner");
    } else if (meanwhile == Meanwhile::kClosesTheUnit) {
        g_tables->Forget(L, unitIndex);
    }
    lua_newtable(L);
}

// The tables the registry keeps by reference.
int KeptTables(lua_State* L)
{
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TNUMBER && lua_istable(L, -1)) ++count;
        lua_pop(L, 1);
    }
    return count;
}

// A table made while another call already stored one for the unit gives way
// to it; one made while the unit closed is used by its call but not kept.
// Either way the registry keeps no table the slot does not name.
TEST(LuaSelfTablesTest, ATableMadeWhileTheSlotChangedGivesWayOrIsNotKept)
{
    const struct {
        const char* name;
        Meanwhile meanwhile;
        bool innerUsed; // the call gets the table stored meanwhile
        bool kept;      // the next call gets the call's table
        int keptAfter;  // tables the registry keeps after the call
    } cases[] = {
        {"nothing", Meanwhile::kNothing, false, true, 1},
        {"asks for the table", Meanwhile::kAsksForTheTable, true, true, 1},
        {"closes the unit", Meanwhile::kClosesTheUnit, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lua_State* L = luaL_newstate();
        ASSERT_NE(L, nullptr);
        VLLuaSelfTables tables;
        g_tables = &tables;
        const int before = KeptTables(L);
        g_meanwhile = c.meanwhile;
        tables.Push(L, 3, Make);
        lua_getglobal(L, "inner");
        EXPECT_EQ(lua_rawequal(L, -1, -2) != 0, c.innerUsed);
        lua_pop(L, 1);
        EXPECT_EQ(KeptTables(L) - before, c.keptAfter);
        tables.Push(L, 3, Make);
        EXPECT_EQ(lua_rawequal(L, -1, -2) != 0, c.kept);
        lua_pop(L, 2);
        tables.Forget(L, 3);
        EXPECT_EQ(KeptTables(L), before);
        lua_close(L);
    }
    g_tables = nullptr;
}

} // namespace
