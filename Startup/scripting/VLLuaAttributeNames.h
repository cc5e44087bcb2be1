#pragma once
// The attributes that names used on unit tables reach, resolved once per
// class. Lua interns its strings, so a name's text has one address while the
// string lives: the address is the key, and the strings resolved are kept
// alive in the scripts' registry so that no other text can take an address.
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>
#include <lua.hpp>
#include "vlx/VLTypes.h"

namespace vlx {

class VLUnit;
struct SAttributeEntry;

class VLLuaAttributeNames {
public:
    // What an element is, for the accesses that take it without a call.
    enum Form : u8 {
        FORM_OTHER,
        // A number VLPlainNumberWrite takes: of an integer type, of a float type.
        FORM_PLAIN_INTEGER,
        FORM_PLAIN_FLOAT,
        // A text VLUnitFactory::PlainTextOf answers.
        FORM_PLAIN_TEXT,
    };
    static bool IsPlainNumber(Form form) { return form == FORM_PLAIN_INTEGER || form == FORM_PLAIN_FLOAT; }
    struct Resolved {
        // The attribute's entry in the unit's class, null when the name
        // reaches none; it stays there, as the entry's fields stay what the
        // form was found from, while the factory's attribute revision stays,
        // as the names kept do.
        SAttributeEntry* entry;
        s32 element;
        Form form;
    };

    // The attribute the string at keyPosition, whose text is name (null for
    // a key that is no string), reaches on the unit, of class classIndex:
    // resolved by the factory the first time, from the class's table
    // afterwards, for as long as the factory's attribute revision stays
    // revision. Only names of the shared scripts state are kept (cached true).
    Resolved Find(lua_State* L, int keyPosition, const char* name, VLUnit* unit, int classIndex, u64 revision,
                  bool cached)
    {
        // A name the class's scripts reached lately is answered here, without a call.
        // A negative index, as an unsigned one, lies past the classes.
        if (cached && name && static_cast<u32>(classIndex) < classCount_) {
            const ClassNames& names = classes_[static_cast<std::size_t>(classIndex)];
            const Recent* set = &names.recent[RecentSet(name)];
            if (names.revision == revision) {
                if (set[0].name == name) return set[0].resolved;
                if (set[1].name == name) return set[1].resolved;
            }
        }
        return FindKept(L, keyPosition, name, unit, classIndex, revision, cached);
    }
    // Forgets every name: the state whose strings they were is closed.
    void Clear();

private:
    // A name seen lately, looked at before the table: a script reaches the
    // same few names at every call.
    struct Recent {
        const char* name = nullptr;
        Resolved resolved{nullptr, 0, FORM_OTHER};
    };
    // Eight sets of two: two names that fall in one set both stay.
    static constexpr std::size_t kRecentWays = 2;
    static constexpr std::size_t kRecent = 8 * kRecentWays;

    // A power of two in size, so that a class's names are reached with a shift.
    struct alignas(512) ClassNames {
        u64 revision = ~0ull;
        std::unordered_map<const char*, Resolved> names;
        std::array<Recent, kRecent> recent{};
    };

    // The first place of a name's set among the recent ones, from all the
    // bits of its address (the top 3 bits of a 64-bit product): strings from
    // a pool of equal blocks lie a block's size apart.
    static std::size_t RecentSet(const char* name)
    {
        return kRecentWays *
               static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >> 61);
    }

    // Find past the recent names.
    Resolved FindKept(lua_State* L, int keyPosition, const char* name, VLUnit* unit, int classIndex, u64 revision,
                      bool cached);
    // Keeps the string alive; false when the table of kept names is full.
    bool Keep(lua_State* L, int keyPosition);

    // Scripts that make names at run time must not grow the table forever:
    // names past this many are resolved by search every time.
    static constexpr std::size_t kMaxKept = 16384;

    std::vector<ClassNames> classes_;
    // classes_.size(), compared without a division by the size of its elements.
    u32 classCount_ = 0;
    std::size_t kept_ = 0;
};

} // namespace vlx
