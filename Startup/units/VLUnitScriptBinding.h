#pragma once
// The script binding as the units layer sees it: the typed stack of IVLLua
// plus what only the host's units use (unit script states, attribute
// proxies, objects a script value owns). Units never include scripting/:
// the binding there implements this, and the units reach it here.
#include <string>
#include <lua.hpp>
#include "vlx/IVLLua.h"
#include "vlx/Singleton.h"

namespace vlx {

class VLUnit;

class VLUnitScriptBinding : public IVLLua, public Singleton<VLUnitScriptBinding> {
public:
    // An object whose lifetime a script value owns (PushObject).
    class LuaObject {
    public:
        virtual ~LuaObject() = default;
    };

    virtual int PushUnitProxy(lua_State* L, int unitIndex, lua_CFunction indexFunction,
                              lua_CFunction newindexFunction) = 0;
    virtual int GetUpvalueIndex(lua_State* L) = 0;
    virtual int PushObject(lua_State* L, LuaObject* object) = 0;
    virtual LuaObject* ToObject(lua_State* L, int index) = 0;
    virtual int RegisterClassConstants(int classIndex, const SLuaClassConstant* constants) = 0;

    // Makes and runs the script state of path; 0, 0xE0000 (compile or run
    // error) or the file system's open error.
    virtual int LoadScript(const std::string& path, lua_State** out, IVLUnit* ownerUnit, void* ownerRecord,
                           bool quiet) = 0;
    virtual int SetSelf(lua_State* L, int unitIndex) = 0;
    // Pushes the value of a text attribute of the unit at unitIndex.
    virtual int PushUnitText(lua_State* L, int unitIndex, const std::string& text) = 0;
    // ExecuteFile run for owner (may be null), as LoadScript runs a main
    // chunk: self reaches owner while the file runs, and owner is held.
    virtual int ExecuteFileFor(lua_State* L, const char* path, int pathKind, IVLUnit* owner) = 0;
    virtual int CloseState(lua_State* L) = 0;
    virtual int ReportScriptError(const char* file, int line, const char* text) = 0;
    // The unit at the index when it is still the one of that generation and
    // not closed; null otherwise, after a report.
    virtual VLUnit* CheckLiveUnit(lua_State* L, int unitIndex, u64 generation) = 0;
    // The script file and line of the running Lua function's caller.
    virtual const char* CallerScriptFile(lua_State* L) = 0;
    virtual int CallerScriptLine(lua_State* L) = 0;
    // 0 when at least n values are on the stack; otherwise reports that the
    // running library function expects at least n arguments, and 1.
    virtual int CheckMinArgs(lua_State* L, int n) = 0;

protected:
    ~VLUnitScriptBinding() = default;
};

} // namespace vlx
