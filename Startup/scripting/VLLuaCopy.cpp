// Values crossing script states during calls between scripts.
#include "VLLua.h"
#include "VLLuaValueCopier.h"

namespace vlx {

int VLLua::CopyValue(lua_State* from, lua_State* to, int position, int depth, int target)
{
    // CopyWhole's result is dropped: a refused value has already been removed from the target
    // stack, so it is simply absent.
    CopyWhole(from, to, position, depth, target);
    return 0;
}

bool VLLua::CopyWhole(lua_State* from, lua_State* to, int position, int depth, int target)
{
    // The target's top is recorded so that a refused copy leaves no partial values behind.
    const int before = lua_gettop(to);
    VLLuaValueCopier copier(this, from, to);
    copier.Copy(position, depth, target);
    if (!copier.Refused()) return true;
    lua_settop(to, before);
    return false;
}

bool VLLua::CopyArguments(lua_State* from, lua_State* to, int first, int n)
{
    const int before = lua_gettop(to);
    for (int position = first; position < first + n; ++position) {
        // All or nothing: if any argument is refused, the ones already copied are removed as well.
        if (!CopyWhole(from, to, position, 0, -1)) {
            lua_settop(to, before);
            return false;
        }
    }
    return true;
}

int VLLua::CopyValues(lua_State* from, lua_State* to, int n, bool fromTop)
{
    const int top = lua_gettop(from);
    // A negative n, or one past the top, copies every value; for example top 5, n 2 and fromTop
    // copy positions 4 and 5.
    if (n < 0 || n > top) n = top;
    const int first = fromTop ? top - n + 1 : 1;
    for (int position = first; position < first + n; ++position) CopyValue(from, to, position, 0, -1);
    return 0;
}

int VLLua::CopyBackTables(lua_State* from, lua_State* to)
{
    // Without a pushed copy frame there are no recorded tables to write back.
    if (copyFrames_.empty()) return 0;
    // At depth 1 nothing is recorded, so the frame does not change meanwhile.
    for (const std::pair<int, int>& pair : copyFrames_.back()) CopyValue(from, to, pair.second, 1, pair.first);
    return 0;
}

} // namespace vlx
