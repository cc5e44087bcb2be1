#pragma once
// The last text attribute each unit pushed into the shared scripts state,
// kept there as a string: a script that reads its unit's Name at every call
// gets the string it got before for as long as the text stays the same,
// where Lua would hash the text and look it up among its strings at each push.
// The text is compared at each push, so no change to it can be missed.
#include <cstddef>
#include <cstdint>
#include <cstring>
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
        // A negative index, as an unsigned one, lies past the entries.
        const std::size_t slot = static_cast<std::size_t>(static_cast<unsigned>(unitIndex));
        if (slot < count_) {
            const Entry& kept = entries_[slot];
            if (kept.reference != LUA_NOREF && Same(kept.text, text)) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, kept.reference);
                return;
            }
        }
        PushNew(L, unitIndex, text);
    }
    // Forgets every string: the state whose registry held them is closed.
    void Clear()
    {
        entries_.clear();
        count_ = 0;
    }
    // Whether two texts are equal. A unit's name is mostly short: up to 16
    // bytes are compared here, in two reads of each text that may overlap
    // (and, below 4 bytes, may take in the terminating null, which both have).
    static bool Same(const std::string& a, const std::string& b)
    {
        const std::size_t length = a.size();
        if (length != b.size()) return false;
        const char* x = a.data();
        const char* y = b.data();
        if (length < 4)
            return length == 0 || (SameWord<std::uint16_t>(x, y, 0) && SameWord<std::uint16_t>(x, y, length - 1));
        if (length < 8) return SameWord<std::uint32_t>(x, y, 0) && SameWord<std::uint32_t>(x, y, length - 4);
        if (length <= 16) return SameWord<std::uint64_t>(x, y, 0) && SameWord<std::uint64_t>(x, y, length - 8);
        return std::memcmp(x, y, length) == 0;
    }

private:
    struct Entry {
        std::string text;
        int reference = LUA_NOREF;
    };
    // Whether the Word at offset is the same in x and y.
    template <class Word>
    static bool SameWord(const char* x, const char* y, std::size_t offset)
    {
        Word first = 0;
        Word second = 0;
        std::memcpy(&first, x + offset, sizeof first);
        std::memcpy(&second, y + offset, sizeof second);
        return first == second;
    }
    // Push for a text that is not the one kept: pushed anew, and kept.
    void PushNew(lua_State* L, int unitIndex, const std::string& text);
    // The unit's entry, made at need.
    Entry& At(std::size_t slot);

    std::vector<Entry> entries_;
    // entries_.size(), compared without a division by the size of an entry.
    std::size_t count_ = 0;
};

} // namespace vlx
