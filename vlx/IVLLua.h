#pragma once
#include <string>
#include <vector>
#include "IVLUnknown.h"
#include "LuaCallFrame.h"
#include "ScriptCall.h"
#include "StructureMember.h"
#include "VLIds.h"
#include "VLLuaLibrary.h"

struct lua_State;

namespace vlx {

class IVLUnit;
class VLUnitRefArray;

// What a value on the Lua stack is, as the engine sees it.
enum LuaValueType : int {
    LUA_VALUE_NUMBER = 0,
    LUA_VALUE_STRING = 1,
    LUA_VALUE_BOOLEAN = 2,
    LUA_VALUE_NIL = 3,
    LUA_VALUE_UNIT = 4,        // a table tagged 0
    LUA_VALUE_STRUCTURE = 5,   // a table tagged 1
    LUA_VALUE_OTHER = 6,       // anything else, tables without a numeric tag included
    LUA_VALUE_OTHERTAGGED = 7, // a table with another numeric tag (an attribute array)
};

// A script method of a unit class; it sets *resultCount to the number of
// values it pushed. The unit is null when it closed after the method was looked up.
typedef int (*ClassFunction)(lua_State* L, IVLUnit* unit, int* resultCount);
// A script property of a unit class: a read pushes the value, a write takes
// it from argument 3. 0 when handled; anything else lets the lookup go on.
typedef int (*ClassProperty)(lua_State* L, IVLUnit* unit, bool read);

// The Lua binding: libraries of script functions and a typed, index-based
// view of the Lua stack. Positions are Lua stack indexes (negative from the top).
class IVLLua : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLLua;

    virtual int RegisterLibrary(const char* name, VLLuaLibrary* library) = 0;
    // 4 when no library bears the name.
    virtual int UnregisterLibrary(const char* name) = 0;
    // usage tells how a script calls the method or uses the property: its
    // arguments and results, for the reference.
    virtual int RegisterClassFunction(int classIndex, const char* name, ClassFunction function,
                                      const char* usage) = 0;
    virtual int RegisterClassProperty(int classIndex, const char* name, ClassProperty function,
                                      const char* usage) = 0;
    int RegisterClassFunction(int classIndex, const char* name, ClassFunction function)
    {
        return RegisterClassFunction(classIndex, name, function, nullptr);
    }
    int RegisterClassProperty(int classIndex, const char* name, ClassProperty function)
    {
        return RegisterClassProperty(classIndex, name, function, nullptr);
    }
    // 4 when the global is not a function, 1 when it raised an error.
    virtual int CallGlobalFunction(lua_State* L, const char* name, int argCount) = 0;
    virtual int CallUnitFunction(ScriptCall* call) = 0;
    virtual LuaCallFrame* GetCurrentUnit() = 0;
    virtual int GetType(lua_State* L, int position, LuaValueType* out) = 0;
    virtual int GetTop(lua_State* L) = 0;
    // 1 after reporting "Invalid number of arguments".
    virtual int CheckArgCount(lua_State* L, int count, bool atLeast) = 0;
    virtual int Pop(lua_State* L, int n) = 0;
    virtual int PushNumber(lua_State* L, double value) = 0;
    virtual double ToNumber(lua_State* L, int position) = 0;
    virtual int PushString(lua_State* L, const char* text) = 0;
    virtual const char* ToString(lua_State* L, int position) = 0;
    virtual int PushBoolean(lua_State* L, bool value) = 0;
    virtual bool ToBoolean(lua_State* L, int position) = 0;
    virtual int PushUnit(lua_State* L, int unitIndex) = 0;
    virtual int GetUnitIndex(lua_State* L, int position) = 0;
    virtual int PushInteger(lua_State* L, int value) = 0;
    virtual int ToInteger(lua_State* L, int position) = 0;
    virtual int PushStructure(lua_State* L, const StructureMember* members, int count, const void* data, int size) = 0;
    virtual int PushVector3(lua_State* L, const float* xyz) = 0;
    virtual int PushNil(lua_State* L) = 0;
    virtual int PushAttributeArray(lua_State* L, VLUnitRefArray* array, int unitIndex, unsigned attributeIndex) = 0;
    virtual int ToUIntArray(lua_State* L, int position, std::vector<unsigned>* out) = 0;
    virtual int ToIntArray(lua_State* L, int position, std::vector<int>* out) = 0;
    virtual int ToStringArray(lua_State* L, int position, std::vector<std::string>* out) = 0;
    virtual int PushHexString(lua_State* L, const u8* bytes, unsigned length) = 0;
    virtual int ToHexBytes(lua_State* L, int position, u8* buffer, int length) = 0;
    virtual int GetClassIndex(lua_State* L, int position) = 0;
    virtual int NewTable(lua_State* L) = 0;
    virtual int SetTable(lua_State* L) = 0;
    // 1 compile or run error, 4 the file does not open.
    virtual int ExecuteFile(lua_State* L, const char* path, int pathKind) = 0;
    virtual int ReportError(lua_State* L, const char* message) = 0;
    virtual int CheckUnitExists(lua_State* L, int unitIndex) = 0;
    virtual int PopAll(lua_State* L) = 0;
    virtual int PushNils(lua_State* L, int n) = 0;
    virtual int FindUnitByName(lua_State* L, const std::string& text) = 0;
    virtual bool GetFieldString(lua_State* L, int tablePosition, const char* key, std::string* out) = 0;
    virtual bool GetFieldBoolean(lua_State* L, int tablePosition, const char* key, bool* out) = 0;
    virtual bool GetFieldNumber(lua_State* L, int tablePosition, const char* key, float* out) = 0;
    virtual bool GetFieldInteger(lua_State* L, int tablePosition, const char* key, int* out) = 0;
    virtual bool GetFieldUInt(lua_State* L, int tablePosition, const char* key, unsigned* out) = 0;
    virtual bool GetFieldUnit(lua_State* L, int tablePosition, const char* key, int* unitIndex) = 0;
    // 0 after reporting "Bad or missing argument (Arg #n)"; 1 when reporting is off.
    virtual int ArgError(lua_State* L, int argNumber) = 0;

protected:
    ~IVLLua() = default;
};

} // namespace vlx
