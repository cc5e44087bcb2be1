#pragma once
// The script library "VLUnitFactory": finding, making, copying and closing
// units, and declaring classes and attributes from scripts.
#include "vlx/VLLuaLibrary.h"

namespace vlx {

class IVLLua;
class VLUnit;
class VLUnitFactory;

class VLUnitFactoryLibrary {
public:
    static const LuaFunctionDef kFunctions[];
    static const SLuaClassConstant kConstants[];

    static int RegisterClass(VLLuaLibrary* library, lua_State* L);
    static int RegisterAttribute(VLLuaLibrary* library, lua_State* L);
    static int GetUnit(VLLuaLibrary* library, lua_State* L);
    static int CreateUnit(VLLuaLibrary* library, lua_State* L);
    static int CloseUnit(VLLuaLibrary* library, lua_State* L);
    static int GetClass(VLLuaLibrary* library, lua_State* L);
    static int UnloadVLX(VLLuaLibrary* library, lua_State* L);
    static int CopyUnit(VLLuaLibrary* library, lua_State* L);
    static int CreatePermanentUnit(VLLuaLibrary* library, lua_State* L);
    static int GetUnitFromUID(VLLuaLibrary* library, lua_State* L);
    static int DoesUnitExist(VLLuaLibrary* library, lua_State* L);
    static int Include(VLLuaLibrary* library, lua_State* L);
    static int LoadVLX(VLLuaLibrary* library, lua_State* L);
    static int GetFirstUnit(VLLuaLibrary* library, lua_State* L);
    static int GetNextUnit(VLLuaLibrary* library, lua_State* L);

private:
    static VLUnitFactory* Factory(VLLuaLibrary* library);
    // The class named by the text argument 1; -1 after reporting.
    static int ClassFromArgument(IVLLua* lua, lua_State* L);
    static int VlxIndexFromArgument(IVLLua* lua, lua_State* L, int n);
    // Activates a unit just made and hands it to the script.
    static int FinishCreated(IVLLua* lua, lua_State* L, VLUnit* unit, bool permanent);
};

} // namespace vlx
