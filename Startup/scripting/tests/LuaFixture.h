#pragma once
// A real core in a fresh folder, with the main project's directory set to
// that folder, and script states made the way the binding makes them.
// Reported script errors are collected through the script hook.
#include <lua.hpp>
#include <string>
#include <vector>
#include "core/VLCore.h"
#include "files/VLSerialize.h"
#include "platform/os/OsPath.h"
#include "scripting/VLLua.h"
#include "tests/support/CoreFixture.h"

namespace vlxtest {

class LuaFixture : public CoreFixture {
public:
    static std::vector<std::string> s_reports;

protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        StartCore();
        lua = vlx::VLLua::Instance();
        lua->Init(2);
        vlx::VLSerialize* serialize = vlx::VLSerialize::Instance();
        serialize->ResetFileList();
        serialize->GetVLXEntry(0)->directory = EngineDir();
        s_reports.clear();
        lua->SetScriptHook(CollectReport);
    }

    void TearDown() override
    {
        for (lua_State* L : states_) lua->CloseState(L);
        states_.clear();
        CoreFixture::TearDown();
    }

    // A script state as the binding makes one, closed at the end of the
    // test; with `base`, Lua's base library is opened in it too.
    lua_State* NewScript(bool base = true)
    {
        lua_State* L = lua->NewScriptState();
        if (base) Run(L, "VLLua.LoadLibrary('base')");
        states_.push_back(L);
        return L;
    }

    // Runs code as the file `name` of the project folder; the error text, or
    // empty on success. Results stay on the stack.
    std::string Run(lua_State* L, const std::string& code, const std::string& name = "test.lua")
    {
        const std::string chunk = "@" + EngineDir() + name;
        if (luaL_loadbuffer(L, code.data(), code.size(), chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
            return error;
        }
        return "";
    }

    // The value of a Lua expression as text, the stack left as it was.
    std::string Eval(lua_State* L, const std::string& expression)
    {
        const int top = lua_gettop(L);
        const std::string error = Run(L, "return " + expression);
        std::string value = "error: " + error;
        if (error.empty() && lua_gettop(L) > top) {
            switch (lua_type(L, top + 1)) {
            case LUA_TNIL: value = "nil"; break;
            case LUA_TBOOLEAN: value = lua_toboolean(L, top + 1) ? "true" : "false"; break;
            case LUA_TNUMBER:
            case LUA_TSTRING: value = lua_tostring(L, top + 1); break;
            default: value = lua_typename(L, lua_type(L, top + 1)); break;
            }
        }
        lua_settop(L, top);
        return value;
    }

    std::string EngineDir() const { return vlos::ToEnginePath(dir_.Path()) + "\\"; }

    static void CollectReport(const char* text) { s_reports.push_back(text ? text : ""); }

    vlx::VLLua* lua = nullptr;

private:
    std::vector<lua_State*> states_;
};

inline std::vector<std::string> LuaFixture::s_reports;

} // namespace vlxtest
