// The typed view of the Lua stack that hosts, managers and modules use.
#include <algorithm>
#include "VLLua.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLUnitFactory.h"
#include "core/HostCore.h"
#include "vlx/VLScriptNumber.h"

namespace vlx {

namespace {

// Adds or subtracts a half according to the sign before TruncateToInt, so 2.5 becomes
// TruncateToInt(3.0) and -2.5 becomes TruncateToInt(-3.0). GetFieldInteger uses this, while
// ToInteger passes its number to TruncateToInt unchanged.
int RoundToInt(double value)
{
    return TruncateToInt(value < 0 ? value - 0.5 : value + 0.5);
}

int HexDigit(char c)
{
    // Maps one character to its digit value. Any character outside the ranges tested gives 0
    // rather than an error, so ToHexBytes never fails on text it cannot read.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 0;
}

// A position counted from the top, made absolute; pseudo-indexes stay.
int Absolute(lua_State* L, int position)
{
    // Only negative stack positions move. With five values on the stack, -1 becomes 5 and -2
    // becomes 4. Pseudo-indexes such as the registry, globals and upvalues are at or below
    // LUA_REGISTRYINDEX and stay as they are. Callers need this because they push values, which
    // would shift any position counted from the top.
    return position < 0 && position > LUA_REGISTRYINDEX ? lua_gettop(L) + position + 1 : position;
}

} // namespace

int VLLua::GetTableTag(lua_State* L, int position)
{
    // Made absolute before the push below, which would otherwise move a negative position off the
    // table.
    position = Absolute(L, position);
    if (!lua_istable(L, position)) return -1;
    lua_pushstring(L, kTagField);
    // A raw read, so the __index metamethods of unit and structure tables are not called to answer
    // the tag.
    lua_rawget(L, position);
    // Any table whose tag is missing or is not a number gives -1, the same answer as a value that
    // is not a table.
    const int tag = lua_type(L, -1) == LUA_TNUMBER ? TruncateToInt(lua_tonumber(L, -1)) : -1;
    lua_pop(L, 1);
    return tag;
}

int VLLua::GetType(lua_State* L, int position, LuaValueType* out)
{
    // Maps Lua's type to the engine's enumeration. It always returns 0; only *out tells the caller
    // anything.
    switch (lua_type(L, position)) {
    case LUA_TNUMBER: *out = LUA_VALUE_NUMBER; break;
    case LUA_TSTRING: *out = LUA_VALUE_STRING; break;
    case LUA_TBOOLEAN: *out = LUA_VALUE_BOOLEAN; break;
    case LUA_TNIL: *out = LUA_VALUE_NIL; break;
    case LUA_TTABLE: {
        // Tables are told apart by tag: -1 means a plain table (OTHER), and a tag that is neither
        // unit nor structure gives OTHERTAGGED.
        const int tag = GetTableTag(L, position);
        *out = tag == TAG_UNIT ? LUA_VALUE_UNIT
               : tag == TAG_STRUCTURE ? LUA_VALUE_STRUCTURE
               : tag == -1 ? LUA_VALUE_OTHER
                           : LUA_VALUE_OTHERTAGGED;
        break;
    }
    // Functions, userdata and threads all come out as OTHER.
    default: *out = LUA_VALUE_OTHER; break;
    }
    return 0;
}

int VLLua::GetTop(lua_State* L) { return lua_gettop(L); }

int VLLua::CheckArgCount(lua_State* L, int count, bool atLeast)
{
    const int top = lua_gettop(L);
    // With count 2, three arguments pass when atLeast is set and fail when it is not. A failure
    // reports through ReportArgCountError and returns 1.
    if (atLeast ? top >= count : top == count) return 0;
    ReportArgCountError(L);
    return 1;
}

int VLLua::Pop(lua_State* L, int n)
{
    // Clamped to the values present, so Pop(L, 5) on a stack of three pops three. Zero or a
    // negative n pops nothing.
    if (n > 0) lua_pop(L, std::min(n, lua_gettop(L)));
    return 0;
}

int VLLua::PushNumber(lua_State* L, double value)
{
    lua_pushnumber(L, value);
    return 0;
}

double VLLua::ToNumber(lua_State* L, int position)
{
    // lua_isnumber also accepts numeric strings, so "12" reads as 12. Any other value reads as
    // 0.0.
    return lua_isnumber(L, position) ? lua_tonumber(L, position) : 0.0;
}

int VLLua::PushString(lua_State* L, const char* text)
{
    // A null pointer becomes nil, so callers may pass a missing text straight through.
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
    return 0;
}

const char* VLLua::ToString(lua_State* L, int position)
{
    const int type = lua_type(L, position);
    // lua_tostring turns a number into a string in place on the stack. Only strings and numbers
    // give text; every other type gives null.
    return type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, position) : nullptr;
}

int VLLua::PushBoolean(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    return 0;
}

bool VLLua::ToBoolean(lua_State* L, int position)
{
    // Only a real boolean counts. The number 1, a string and a table all read as false here,
    // unlike Lua's own truth test.
    return lua_type(L, position) == LUA_TBOOLEAN && lua_toboolean(L, position);
}

int VLLua::PushInteger(lua_State* L, int value)
{
    // The int goes onto the stack as a lua_Number.
    lua_pushnumber(L, value);
    return 0;
}

int VLLua::ToInteger(lua_State* L, int position) { return TruncateToInt(ToNumber(L, position)); }

int VLLua::PushNil(lua_State* L)
{
    lua_pushnil(L);
    return 0;
}

int VLLua::PushNils(lua_State* L, int n)
{
    // Room is reserved first, so either all n nils are pushed or none are and 1 is returned.
    if (n > 0 && !lua_checkstack(L, n)) return 1;
    for (int i = 0; i < n; ++i) lua_pushnil(L);
    return 0;
}

int VLLua::PopAll(lua_State* L)
{
    // Returns how many values were dropped.
    const int n = lua_gettop(L);
    lua_settop(L, 0);
    return n;
}

int VLLua::NewTable(lua_State* L)
{
    lua_newtable(L);
    return 0;
}

int VLLua::SetTable(lua_State* L)
{
    // Expects table, key and value on top, in that order. It returns 3 and leaves the stack alone
    // when they are not there. rawset pops the key and value, skips __newindex and leaves the
    // table on top.
    if (lua_gettop(L) < 3 || !lua_istable(L, -3)) return 3;
    lua_rawset(L, -3);
    return 0;
}

int VLLua::ToIntArray(lua_State* L, int position, std::vector<int>* out)
{
    // The output is emptied first, so a value that is not a table yields an empty vector while the
    // call still returns 0.
    out->clear();
    position = Absolute(L, position);
    if (!lua_istable(L, position)) return 0;
    lua_pushnil(L);
    // Walks every pair with lua_next, whose order is not the 1..n order of an array. Keys are
    // ignored, and values that are not numbers are skipped.
    while (lua_next(L, position) != 0) {
        if (lua_isnumber(L, -1)) out->push_back(TruncateToInt(lua_tonumber(L, -1)));
        // Pops only the value; the key must stay on top for the next lua_next.
        lua_pop(L, 1);
    }
    return 0;
}

int VLLua::ToUIntArray(lua_State* L, int position, std::vector<unsigned>* out)
{
    std::vector<int> values;
    ToIntArray(L, position, &values);
    // Each int is converted to unsigned, so -1 arrives as 4294967295.
    out->assign(values.begin(), values.end());
    return 0;
}

int VLLua::ToStringArray(lua_State* L, int position, std::vector<std::string>* out)
{
    out->clear();
    position = Absolute(L, position);
    if (!lua_istable(L, position)) return 0;
    lua_pushnil(L);
    while (lua_next(L, position) != 0) {
        // Converting a number value in place is safe; only keys must stay as they are.
        const int type = lua_type(L, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            out->emplace_back(text, length);
        }
        lua_pop(L, 1);
    }
    return 0;
}

int VLLua::PushHexString(lua_State* L, const u8* bytes, unsigned length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(static_cast<size_t>(length) * 2);
    for (unsigned i = 0; i < length; ++i) {
        // High nibble first, lowercase: the byte 0xA5 gives "a5". A length of 0 pushes the empty
        // string.
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 15]);
    }
    lua_pushlstring(L, text.data(), text.size());
    return 0;
}

int VLLua::ToHexBytes(lua_State* L, int position, u8* buffer, int length)
{
    // A number argument is converted to a string in place by ToString. Any other type leaves the
    // buffer untouched.
    const char* text = ToString(L, position);
    if (!text) return 0;
    // Reads two characters per byte and stops at length bytes or at the text's end. With "a5f" and
    // length 4, only buffer[0] is written (0xa5); the lone "f" and the bytes after it are left as
    // they were.
    for (int i = 0; i < length && text[0] && text[1]; ++i, text += 2)
        buffer[i] = static_cast<u8>(HexDigit(text[0]) * 16 + HexDigit(text[1]));
    return 0;
}

int VLLua::GetClassIndex(lua_State* L, int position)
{
    const int type = lua_type(L, position);
    if (type == LUA_TNUMBER) {
        const double value = lua_tonumber(L, position);
        VLUnitFactory* factory = VLUnitFactory::Instance();
        const int count = factory ? factory->GetClassCount() : 0;
        // A number is truncated by the cast and must lie in [0, class count). With 5 classes, 2.7
        // gives 2 and 5 gives -1.
        return value >= 0 && value < count ? static_cast<int>(value) : -1;
    }
    if (type == LUA_TSTRING) {
        IVLUnitFactory* factory = HostQuery<IVLUnitFactory>();
        // A name goes to the factory found through HostQuery, not VLUnitFactory::Instance, and
        // answers -1 when no factory is registered.
        return factory ? factory->FindClassByName(lua_tostring(L, position)) : -1;
    }
    return -1;
}

bool VLLua::GetFieldString(lua_State* L, int tablePosition, const char* key, std::string* out)
{
    tablePosition = Absolute(L, tablePosition);
    if (!lua_istable(L, tablePosition)) return false;
    // lua_getfield can run the table's __index metamethod. A missing field leaves *out unchanged
    // and returns false.
    lua_getfield(L, tablePosition, key);
    const int type = lua_type(L, -1);
    const bool found = type == LUA_TSTRING || type == LUA_TNUMBER;
    if (found) {
        size_t length = 0;
        // The length is taken too, so text with embedded zero bytes is copied whole.
        const char* text = lua_tolstring(L, -1, &length);
        out->assign(text, length);
    }
    lua_pop(L, 1);
    return found;
}

bool VLLua::GetFieldBoolean(lua_State* L, int tablePosition, const char* key, bool* out)
{
    tablePosition = Absolute(L, tablePosition);
    if (!lua_istable(L, tablePosition)) return false;
    lua_getfield(L, tablePosition, key);
    const bool found = lua_type(L, -1) == LUA_TBOOLEAN;
    if (found) *out = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return found;
}

bool VLLua::GetFieldNumber(lua_State* L, int tablePosition, const char* key, float* out)
{
    tablePosition = Absolute(L, tablePosition);
    if (!lua_istable(L, tablePosition)) return false;
    lua_getfield(L, tablePosition, key);
    const bool found = lua_isnumber(L, -1) != 0;
    // Narrowed to float, so a field of 0.1 comes back as the nearest float.
    if (found) *out = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return found;
}

bool VLLua::GetFieldInteger(lua_State* L, int tablePosition, const char* key, int* out)
{
    tablePosition = Absolute(L, tablePosition);
    if (!lua_istable(L, tablePosition)) return false;
    lua_getfield(L, tablePosition, key);
    const bool found = lua_isnumber(L, -1) != 0;
    // Rounded, not truncated: a field of 2.5 gives 3 and -2.5 gives -3.
    if (found) *out = RoundToInt(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return found;
}

bool VLLua::GetFieldUInt(lua_State* L, int tablePosition, const char* key, unsigned* out)
{
    int value = 0;
    if (!GetFieldInteger(L, tablePosition, key, &value)) return false;
    *out = static_cast<unsigned>(value);
    return true;
}

bool VLLua::GetFieldUnit(lua_State* L, int tablePosition, const char* key, int* unitIndex)
{
    tablePosition = Absolute(L, tablePosition);
    if (!lua_istable(L, tablePosition)) return false;
    lua_getfield(L, tablePosition, key);
    // A nil field counts as absent. Any other value goes to GetUnitIndex, which may report an
    // unknown name; only its -1 makes this return false.
    const int index = lua_isnil(L, -1) ? -1 : GetUnitIndex(L, -1);
    lua_pop(L, 1);
    if (index == -1) return false;
    *unitIndex = index;
    return true;
}

u64 VLLua::ParseHexId(const char* text)
{
    u64 value = 0;
    // Every character that is not a hex digit is skipped rather than ending the parse, so "0x1F"
    // reads '0', '1' and 'F' and gives 31. A null or empty text gives 0. Digits past the sixteenth
    // push the earliest ones out of the 64 bits.
    for (; text && *text; ++text) {
        const char c = *text;
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit >= 0) value = (value << 4) | static_cast<u64>(digit);
    }
    return value;
}

} // namespace vlx
