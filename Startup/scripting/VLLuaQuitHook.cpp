#include "VLLuaQuitHook.h"
#include "ScriptDebugger.h"

namespace vlx {

std::atomic<lua_State*> VLLuaQuitHook::running_{nullptr};
std::atomic<int> VLLuaQuitHook::interrupting_{0};
std::atomic<bool> VLLuaQuitHook::armed_{false};

void VLLuaQuitHook::Interrupt()
{
    interrupting_.fetch_add(1);
    if (lua_State* L = running_.load()) Arm(L);
    interrupting_.fetch_sub(1);
}

// The debugger's events, set in editor mode, stay on beside the count. Once
// the quit is pending the hook runs at every instruction: a script that
// catches the error with pcall meets it again at its next instruction.
void VLLuaQuitHook::Arm(lua_State* L)
{
    armed_.store(true);
    lua_sethook(L, Hook, lua_gethookmask(L) | LUA_MASKCOUNT, VLQuitRequest::IsPending() ? 1 : kInstructions);
}

void VLLuaQuitHook::Disarm(lua_State* L)
{
    const int mask = lua_gethookmask(L) & ~LUA_MASKCOUNT;
    lua_sethook(L, mask ? ScriptDebugger::LuaHook : nullptr, mask, 0);
}

void VLLuaQuitHook::Hook(lua_State* L, lua_Debug* ar)
{
    if (ar->event != LUA_HOOKCOUNT) {
        ScriptDebugger::LuaHook(L, ar);
        return;
    }
    if (!VLQuitRequest::Poll()) return;
    Arm(L);
    luaL_error(L, kMessage);
}

} // namespace vlx
