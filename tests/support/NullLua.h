/*
 * Implements every IVLLua operation as a no-op with a fixed answer, so a test double can derive
 * from it and override only the operations its test watches. Pushes, pops and registrations report
 * 0, while calls into scripts and file execution report 4. Value readers report nil, zero, false,
 * null or -1, and field readers report the field as absent.
 */
#pragma once
// An IVLLua that answers every operation with nothing: the base of test
// doubles that care about a few operations only.
#include "vlx/IVLLua.h"

namespace vlxtest {

class NullLua : public vlx::IVLLua {
public:
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLLua>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int RegisterLibrary(const char*, vlx::VLLuaLibrary*) override { return 0; }
    // Unregistering fails with 4 here even though registering succeeds, so a derived class that
    // tracks libraries must override both.
    int UnregisterLibrary(const char*) override { return 4; }
    using vlx::IVLLua::RegisterClassFunction;
    using vlx::IVLLua::RegisterClassProperty;
    // The using declarations above keep the base's other overloads of these two names visible;
    // without them, these overrides would hide them.
    int RegisterClassFunction(int, const char*, vlx::ClassFunction, const char*) override { return 0; }
    int RegisterClassProperty(int, const char*, vlx::ClassProperty, const char*) override { return 0; }
    int CallGlobalFunction(lua_State*, const char*, int) override { return 4; }
    int CallUnitFunction(vlx::ScriptCall*) override { return 4; }
    // Returns the same member frame on every call, so anything written through the pointer is seen
    // by later calls, and the pointer lives as long as this object.
    vlx::LuaCallFrame* GetCurrentUnit() override { return &frame_; }
    int GetType(lua_State*, int, vlx::LuaValueType* out) override
    {
        *out = vlx::LUA_VALUE_NIL;
        return 0;
    }
    int GetTop(lua_State*) override { return 0; }
    int CheckArgCount(lua_State*, int, bool) override { return 1; }
    int Pop(lua_State*, int) override { return 0; }
    int PushNumber(lua_State*, double) override { return 0; }
    double ToNumber(lua_State*, int) override { return 0.0; }
    int PushString(lua_State*, const char*) override { return 0; }
    // Callers get a null pointer rather than an empty string and must check for it.
    const char* ToString(lua_State*, int) override { return nullptr; }
    int PushBoolean(lua_State*, bool) override { return 0; }
    bool ToBoolean(lua_State*, int) override { return false; }
    int PushUnit(lua_State*, int) override { return 0; }
    int GetUnitIndex(lua_State*, int) override { return -1; }
    int PushInteger(lua_State*, int) override { return 0; }
    int ToInteger(lua_State*, int) override { return 0; }
    int PushStructure(lua_State*, const vlx::StructureMember*, int, const void*, int) override { return 0; }
    int PushVector3(lua_State*, const float*) override { return 0; }
    int PushNil(lua_State*) override { return 0; }
    int PushAttributeArray(lua_State*, vlx::VLUnitRefArray*, int, unsigned) override { return 0; }
    // The array readers empty their output, so a caller's earlier contents never survive as if
    // they had been read.
    int ToUIntArray(lua_State*, int, std::vector<unsigned>* out) override
    {
        out->clear();
        return 0;
    }
    int ToIntArray(lua_State*, int, std::vector<int>* out) override
    {
        out->clear();
        return 0;
    }
    int ToStringArray(lua_State*, int, std::vector<std::string>* out) override
    {
        out->clear();
        return 0;
    }
    int PushHexString(lua_State*, const vlx::u8*, unsigned) override { return 0; }
    int ToHexBytes(lua_State*, int, vlx::u8*, int) override { return 0; }
    int GetClassIndex(lua_State*, int) override { return -1; }
    int NewTable(lua_State*) override { return 0; }
    int SetTable(lua_State*) override { return 0; }
    int ExecuteFile(lua_State*, const char*, int) override { return 4; }
    int ReportError(lua_State*, const char*) override { return 0; }
    int CheckUnitExists(lua_State*, int) override { return 1; }
    int PopAll(lua_State*) override { return 0; }
    int PushNils(lua_State*, int) override { return 0; }
    int FindUnitByName(lua_State*, const std::string&) override { return -1; }
    // The field readers return false and leave the output untouched, so the caller's default value
    // stands.
    bool GetFieldString(lua_State*, int, const char*, std::string*) override { return false; }
    bool GetFieldBoolean(lua_State*, int, const char*, bool*) override { return false; }
    bool GetFieldNumber(lua_State*, int, const char*, float*) override { return false; }
    bool GetFieldInteger(lua_State*, int, const char*, int*) override { return false; }
    bool GetFieldUInt(lua_State*, int, const char*, unsigned*) override { return false; }
    bool GetFieldUnit(lua_State*, int, const char*, int*) override { return false; }
    int ArgError(lua_State*, int) override { return 1; }

private:
    vlx::LuaCallFrame frame_ = {nullptr, -1};
};

} // namespace vlxtest
