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
    // shared scripts state. The string kept is pushed here, without a call.
    void Push(lua_State* L, int unitIndex, const std::string& text)
    {
        const std::size_t slot = static_cast<std::size_t>(unitIndex);
        if (unitIndex >= 0 && slot < entries_.size()) {
            const Entry& kept = entries_[slot];
            if (kept.reference != LUA_NOREF && kept.text == text) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, kept.reference);
                return;
            }
        }
        PushNew(L, unitIndex, text);
    }
    // Forgets every string: the state whose registry held them is closed.
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        std::string text;
        int reference = LUA_NOREF;
    };
    // Push for a text that is not the one kept: pushed anew, and kept.
    void PushNew(lua_State* L, int unitIndex, const std::string& text);
    // The unit's entry, made at need.
    Entry& At(std::size_t slot);

    std::vector<Entry> entries_;
};

} // namespace vlx
