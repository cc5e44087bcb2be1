#pragma once
// The last text attribute each unit pushed into the shared scripts state,
// kept there as a string: a script that reads its unit's Name at every call
// gets the string it got before for as long as the text stays the same,
// where Lua would hash the text and look it up among its strings at each push.
// The text is compared at each push, so no change to it can be missed.
#include <cstddef>
#include <string>
#include <vector>
#include <lua.hpp>

namespace vlx {

class VLLuaTextCache {
public:
    // Pushes text, read from the unit at unitIndex, onto L, a thread of the
    // shared scripts state.
    void Push(lua_State* L, int unitIndex, const std::string& text);
    // Forgets every string: the state whose registry held them is closed.
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        std::string text;
        int reference = LUA_NOREF;
    };
    // The unit's entry, made at need.
    Entry& At(std::size_t slot);

    std::vector<Entry> entries_;
};

} // namespace vlx
