#include "VLLuaUtils.h"
#include <lua.hpp>
#include "core/HostCore.h"
#include "vlx/IVLLua.h"

namespace vlx {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int ScriptHexaToNumber(VLLuaLibrary*, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    if (!lua) return 0;
    lua->CheckArgCount(L, 1, false);
    // Without a text there is nothing to read: 0, like an empty text. The
    // length is Lua's own: a text holding a zero byte is read from its end.
    const char* text = lua->ToString(L, 1);
    lua->PushNumber(L, VLLuaUtils::HexaToNumber(text, text ? lua_objlen(L, 1) : 0));
    return 1;
}

} // namespace

s32 VLLuaUtils::HexaToNumber(const char* text, size_t length)
{
    if (!text) return 0;
    u32 value = 0;
    u32 k = 0;
    for (size_t i = length; i > 0; --i, ++k) {
        const int digit = HexValue(text[i - 1]);
        if (digit < 0) break;
        value += static_cast<u32>(digit) << ((4 * k) % 32);
    }
    return static_cast<s32>(value);
}

int VLLuaUtils::GetFunctions(const LuaFunctionDef** out)
{
    static const LuaFunctionDef kFunctions[] = {
        {"HexaToNumber", ScriptHexaToNumber,
         "(text) -> number: the value of hexadecimal digits, read from the end back to the first "
         "character that is not one (\"ff\" gives 255); 0 for no text"},
        {nullptr, nullptr},
    };
    *out = kFunctions;
    return 0;
}

int VLLuaUtils::GetConstants(const SLuaClassConstant** out)
{
    *out = nullptr;
    return 0;
}

} // namespace vlx
