/*
 * Checks VLLuaBlockPool as a Lua allocator: Alloc takes the pool, a block, its old size and its
 * new size in the shape of lua_Alloc, so one call makes, resizes and frees blocks. The first test
 * traces block addresses inside one slab; the second runs a whole Lua state on the pool, then
 * counts slabs until Release drops them.
 */
#include <gtest/gtest.h>
#include <lua.hpp>
#include <algorithm>
#include <cstring>
#include <string>
#include "scripting/VLLuaBlockPool.h"

namespace {

using vlx::VLLuaBlockPool;

// Same call a Lua state makes through lua_newstate, with the pool as user data.
void* Resize(VLLuaBlockPool* pool, void* block, std::size_t oldSize, std::size_t newSize)
{
    return VLLuaBlockPool::Alloc(pool, block, oldSize, newSize);
}

TEST(LuaBlockPoolTest, BlocksFollowOneAnotherAndKeepTheirBytesWhenTheyMove)
{
    VLLuaBlockPool pool;
    auto* a = static_cast<char*>(Resize(&pool, nullptr, 0, 24));
    auto* b = static_cast<char*>(Resize(&pool, nullptr, 0, 100));
    auto* c = static_cast<char*>(Resize(&pool, nullptr, 0, 8));
    // One script's blocks lie together, in the order it made them.
    EXPECT_EQ(b, a + 32);
    EXPECT_EQ(c, b + 112);
    std::memset(a, 'a', 24);
    // Within its size class a block stays where it is.
    EXPECT_EQ(Resize(&pool, a, 24, 30), a);
    const struct {
        std::size_t from, to;
    } moves[] = {{30, 200}, {200, 512}, {512, 513}, {513, 4000}, {4000, 40}, {40, 16}};
    void* block = a;
    for (const auto& move : moves) {
        block = Resize(&pool, block, move.from, move.to);
        ASSERT_NE(block, nullptr);
        const std::size_t kept = std::min<std::size_t>(24, move.to);
        EXPECT_EQ(std::string(static_cast<char*>(block), kept), std::string(kept, 'a')) << move.from << "->" << move.to;
    }
    Resize(&pool, block, 16, 0);
    // A freed block is the next one handed out of its size.
    EXPECT_EQ(Resize(&pool, nullptr, 0, 10), block);
    // Freeing returns nullptr; asking next for 97 bytes, which rounds to b's class, hands back b.
    EXPECT_EQ(Resize(&pool, b, 100, 0), nullptr);
    EXPECT_EQ(Resize(&pool, nullptr, 0, 97), b);
    EXPECT_EQ(pool.SlabCount(), 1u);
}

TEST(LuaBlockPoolTest, ALuaStateRunsOnItAcrossManySlabs)
{
    VLLuaBlockPool pool;
    lua_State* L = lua_newstate(VLLuaBlockPool::Alloc, &pool);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, "t = {} for i = 1, 20000 do t[i] = {i, tostring(i)} end\n"
                               "for i = 1, 20000, 2 do t[i] = nil end collectgarbage()\n"
                               "s = 0 for i = 2, 20000, 2 do s = s + t[i][1] + #t[i][2] end return s"),
              0);
    // Even i remain: their sum over 2..20000 is 100010000, and the lengths of their strings add
    // 4+90+1350+18000+25005 = 44449.
    EXPECT_EQ(lua_tonumber(L, -1), 100010000.0 + 44449.0);
    EXPECT_GT(pool.SlabCount(), 10u);
    lua_close(L);
    // Closing the state first matters, since its blocks live in the slabs Release gives back.
    pool.Release();
    EXPECT_EQ(pool.SlabCount(), 0u);
}

} // namespace
