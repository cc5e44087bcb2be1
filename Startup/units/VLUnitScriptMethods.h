#pragma once
// What every unit offers scripts whatever its class: the methods and
// properties of the class "Unit", its constants, and the attribute tables
// through which scripts list and change a unit's attributes by number.
#include <vector>
#include "vlx/IVLLua.h"

namespace vlx {

class VLUnit;

class VLUnitScriptMethods {
public:
    // Registers the methods, properties and constants for the class "Unit".
    static void Register(int classIndex);
    // 0 integer, 1 float, 2 text, 3 unit array, 4 boolean, 5 unit, 6 other.
    static int ScriptType(int attributeType);
    // Reorders Children: the listed positions (from 1) first, or last with
    // toBack, the others in their order between; positions outside are ignored.
    static void ReorderChildren(VLUnit* unit, const std::vector<int>& positions, bool toBack);

private:
    static int IsNull(lua_State* L, IVLUnit* unit, int* results);
    static int UpdateInitialState(lua_State* L, IVLUnit* unit, int* results);
    static int ReorderChildrenIndex(lua_State* L, IVLUnit* unit, int* results);
    static int ReorderChildrenUnit(lua_State* L, IVLUnit* unit, int* results);
    static int IsPointInside(lua_State* L, IVLUnit* unit, int* results);
    static int ClassName(lua_State* L, IVLUnit* unit, bool read);
    static int Attributes(lua_State* L, IVLUnit* unit, bool read);
    static int VLXPath(lua_State* L, IVLUnit* unit, bool read);
    // Metamethods of attributes tables and attribute objects.
    static int AttributesIndex(lua_State* L);
    static int AttributeIndex(lua_State* L);
    static int AttributeNewIndex(lua_State* L);
    static int IgnoreWrite(lua_State* L);
    // The unit of a proxy table's metamethod and its current attribute; null
    // after reporting.
    static VLUnit* ProxyUnit(lua_State* L);
    static bool CurrentAttribute(lua_State* L, VLUnit* unit, int* attribute);
};

} // namespace vlx
