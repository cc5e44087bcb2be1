#pragma once
// Base of every object that offers a library of script functions.

struct lua_State;

namespace vlx {

class VLLuaLibrary;

typedef int (*LuaLibraryFunction)(VLLuaLibrary* library, lua_State* L);

struct LuaFunctionDef {
    const char* name; // null ends the table
    LuaLibraryFunction function;
    // How a script calls it: its arguments and results, for the reference.
    const char* usage = nullptr;
};

struct SLuaClassConstant {
    const char* name; // null ends the table
    int kind;         // 1 text, any other value a number
    const char* text;
};

class VLLuaLibrary {
public:
    virtual int GetFunctions(const LuaFunctionDef** out) = 0;
    virtual int GetConstants(const SLuaClassConstant** out) = 0;

protected:
    ~VLLuaLibrary() = default;
};

} // namespace vlx
