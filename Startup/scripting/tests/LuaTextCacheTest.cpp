#include <gtest/gtest.h>
#include <lua.hpp>
#include <string>
#include "scripting/VLLuaTextCache.h"

namespace {

using vlx::VLLuaTextCache;

// Every length the compare handles apart, and past them: a text of each
// length equals its copy, and differs from one with any one byte changed or
// with a byte more. The copy lies in a block of its own, beyond a short
// text's inline buffer, so that the two are read from unlike places.
TEST(TextCacheTest, TextsCompareEqualOnlyWhenEveryByteIsTheSame)
{
    const std::string source = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    for (std::size_t length = 0; length <= source.size(); ++length) {
        const std::string text = source.substr(0, length);
        std::string copy;
        copy.reserve(64);
        copy = text;
        EXPECT_TRUE(VLLuaTextCache::Same(text, copy)) << length;
        EXPECT_FALSE(VLLuaTextCache::Same(text, copy + "x")) << length;
        EXPECT_FALSE(VLLuaTextCache::Same(copy + "x", text)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string changed = copy;
            changed[at] = '#';
            EXPECT_FALSE(VLLuaTextCache::Same(text, changed)) << length << " at " << at;
        }
    }
    // Bytes past the first null count too.
    EXPECT_FALSE(VLLuaTextCache::Same(std::string("a\0b", 3), std::string("a\0c", 3)));
}

std::string Top(lua_State* L)
{
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string value = text ? std::string(text, length) : std::string("(none)");
    lua_pop(L, 1);
    return value;
}

// The string kept for a unit answers its text only while the text is the
// same; a cleared cache keeps nothing of the state it served, and a unit
// without an index keeps nothing.
TEST(TextCacheTest, EachUnitGetsItsTextAsItStandsAndAClearedCacheStartsAnew)
{
    VLLuaTextCache cache;
    lua_State* L = luaL_newstate();
    cache.Push(L, 3, "S1");
    EXPECT_EQ(Top(L), "S1");
    cache.Push(L, 0, "T1");
    EXPECT_EQ(Top(L), "T1");
    cache.Push(L, 3, "S1");
    EXPECT_EQ(Top(L), "S1");
    cache.Push(L, 3, "S2");
    EXPECT_EQ(Top(L), "S2");
    cache.Push(L, -1, "none");
    EXPECT_EQ(Top(L), "none");
    cache.Push(L, 3, "S2");
    EXPECT_EQ(Top(L), "S2");
    lua_close(L);
    cache.Clear();

    // The registry of the closed state held the strings: a new state's
    // registry has none of their references.
    L = luaL_newstate();
    cache.Push(L, 3, "S2");
    EXPECT_EQ(Top(L), "S2");
    cache.Push(L, 3, "S2");
    EXPECT_EQ(Top(L), "S2");
    lua_close(L);
}

} // namespace
