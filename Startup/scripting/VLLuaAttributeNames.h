#pragma once
// The attributes that names used on unit tables reach, resolved once per
// class. Lua interns its strings, so a name's text has one address while the
// string lives: the address is the key, and the strings resolved are kept
// alive in the scripts' registry so that no other text can take an address.
#include <cstddef>
#include <unordered_map>
#include <vector>
#include <lua.hpp>
#include "vlx/VLTypes.h"

namespace vlx {

class VLUnit;

class VLLuaAttributeNames {
public:
    struct Resolved {
        s32 attribute; // -1: the name reaches no attribute
        s32 element;
    };

    // The attribute the string at keyPosition reaches on the unit: resolved
    // by the factory the first time, from the class's table afterwards. Only
    // names of the shared scripts state are kept (cached true).
    Resolved Find(lua_State* L, int keyPosition, VLUnit* unit, bool cached);
    // Forgets every name: the state whose strings they were is closed.
    void Clear();

private:
    struct ClassNames {
        u64 revision = ~0ull;
        std::unordered_map<const char*, Resolved> names;
    };

    // Keeps the string alive; false when the table of kept names is full.
    bool Keep(lua_State* L, int keyPosition);

    // Scripts that make names at run time must not grow the table forever:
    // names past this many are resolved by search every time.
    static constexpr std::size_t kMaxKept = 16384;

    std::vector<ClassNames> classes_;
    std::size_t kept_ = 0;
};

} // namespace vlx
