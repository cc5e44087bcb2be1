// Engine libraries bound into states, the package library with the engine's
// loader and path, files run in a state, and the script library "VLLua".
#include <cstdlib>
#include <cstring>
#include "core/HostCore.h"
#include "VLLua.h"
#include "VLLuaFileLoader.h"
#include "VLLuaStandardLibraries.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"

namespace vlx {

namespace {

// Loader returned for an engine library that PackageLoader has already opened as a global, so
// require has nothing left to run.
int ReturnNothing(lua_State*) { return 0; }

bool ExtensionIsLua(const std::string& path)
{
    // The text after the last dot is the extension; without a dot the whole path is compared, so a
    // bare "lua" passes, and "a/b.LUA" passes after lowering.
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    if (extension.size() != 3) return false;
    const char* lua = "lua";
    for (int i = 0; i < 3; ++i) {
        // Only ASCII capitals are lowered, by adding 32.
        const char c = extension[i] >= 'A' && extension[i] <= 'Z' ? static_cast<char>(extension[i] + 32) : extension[i];
        if (c != lua[i]) return false;
    }
    return true;
}

int ScriptLoadLibrary(VLLuaLibrary* library, lua_State* L)
{
    VLLua* lua = static_cast<VLLua*>(library);
    const char* name = luaL_checkstring(L, 1);
    // Standard Lua libraries are tried first; 4 from OpenEngineLibraryByName means no engine
    // library has that name either.
    if (lua_CFunction open = VLLuaStandardLibraries::Find(name)) return lua->OpenWithOwnModules(L, open, name);
    if (lua->OpenEngineLibraryByName(L, name) == 4)
        lua->ReportError(L, (std::string(name) + " : unknown library").c_str());
    return 0;
}

int ScriptInclude(VLLuaLibrary* library, lua_State* L)
{
    VLLua* lua = static_cast<VLLua*>(library);
    std::string path = luaL_checkstring(L, 1);
    // A path with ':' as its second character is taken as having a drive and used as is; any other
    // path is joined to the script directory, as "util.lua" becomes the directory followed by
    // "util.lua".
    if (!(path.size() > 2 && path[1] == ':')) path = lua->GetScriptDirectory() + path;
    if (ExtensionIsLua(path)) {
        lua->ExecuteFile(L, path.c_str(), -1);
    } else {
        lua->ReportError(L, (path + " is not a lua file.").c_str());
    }
    return 0;
}

int ScriptCallClassFunction(VLLuaLibrary* library, lua_State* L)
{
    VLLua* lua = static_cast<VLLua*>(library);
    // The frame is copied, since the call below pushes frames of its own.
    const LuaCallFrame frame = *lua->GetCurrentUnit();
    // The unit's class is preferred; the frame's own class index serves when no unit runs.
    const int classIndex = frame.unit ? frame.unit->GetClassIndex() : frame.classIndex;
    IVLUnitFactory* factory = HostQuery<IVLUnitFactory>();
    lua_State* classState = nullptr;
    // With no factory, class or class state, the call returns no values and reports nothing.
    if (!factory || classIndex < 0 || factory->GetClassData(classIndex, &classState) != 0 || !classState) return 0;
    lua_Debug ar;
    std::memset(&ar, 0, sizeof ar);
    std::string name;
    // The name comes from the caller's stack level 1; when Lua has none, the last function called
    // through the binding is used.
    if (lua_getstack(L, 1, &ar) != 0 && lua_getinfo(L, "n", &ar) != 0 && ar.name) name = ar.name;
    if (name.empty()) name = lua->GetLastCalledFunction();
    // The copy frame brackets the whole call: CopyBackTables reads the frame on top, and each path
    // out of here pops it.
    lua->PushCopyFrame();
    // classBase lets the class state's stack be cut back to where it stood once the results are
    // copied.
    const int classBase = lua_gettop(classState);
    if (!lua->CopyArguments(L, classState, 1, lua_gettop(L))) {
        lua->PopCopyFrame();
        return 0;
    }
    int results = 0;
    // ScriptCall takes the class of its unit: a call without one has none.
    ScriptCall call(classState, frame.unit, name.c_str(), true);
    // The argument count is how far the class stack grew, so it matches what was copied.
    call.argumentCount = lua_gettop(classState) - classBase;
    call.resultCount = &results;
    lua->CallUnitFunctionOnce(&call);
    // Tables are written back to the caller before the results are copied over.
    lua->CopyBackTables(classState, L);
    const int before = lua_gettop(L);
    // The results lie on top of the class stack, and results holds how many the call left there.
    lua->CopyValues(classState, L, results, true);
    lua_settop(classState, classBase);
    lua->PopCopyFrame();
    // The number of values this call pushed onto the caller's stack.
    return lua_gettop(L) - before;
}

int ScriptLoadClassConstants(VLLuaLibrary* library, lua_State* L)
{
    VLLua* lua = static_cast<VLLua*>(library);
    // A wrong argument count returns no values.
    if (lua->CheckArgCount(L, 1, false) != 0) return 0;
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua->ArgError(L, 1);
        return 0;
    }
    IVLUnitFactory* factory = HostQuery<IVLUnitFactory>();
    // With no factory the index is -1, which is reported below as an unknown class.
    const int classIndex = factory ? factory->FindClassByName(lua_tostring(L, 1)) : -1;
    if (classIndex < 0) {
        lua->ReportError(L, (std::string(lua_tostring(L, 1)) + " : unknown class").c_str());
        return 0;
    }
    lua->LoadClassConstants(L, classIndex);
    return 0;
}

int ScriptIsFunctionExists(VLLuaLibrary* library, lua_State* L)
{
    VLLua* lua = static_cast<VLLua*>(library);
    if (lua->CheckArgCount(L, 1, false) != 0) return 0;
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua->ArgError(L, 1);
        return 0;
    }
    // The global is looked up in the calling state.
    lua_getglobal(L, lua_tostring(L, 1));
    const bool exists = lua_isfunction(L, -1);
    lua_pop(L, 1);
    lua_pushboolean(L, exists);
    return 1;
}

int ScriptScriptFile(VLLuaLibrary*, lua_State* L)
{
    const std::string source = VLLua::GetScriptFile(L);
    // Only the part after the last backslash is returned; a source with no backslash is returned
    // whole.
    const size_t slash = source.rfind('\\');
    lua_pushstring(L, slash == std::string::npos ? source.c_str() : source.c_str() + slash + 1);
    return 1;
}

int ScriptScriptLine(VLLuaLibrary*, lua_State* L)
{
    lua_pushnumber(L, VLLua::GetScriptLine(L));
    return 1;
}

int ScriptGetCallstack(VLLuaLibrary* library, lua_State* L)
{
    VLLua* lua = static_cast<VLLua*>(library);
    std::vector<VLLua::CallstackFrame> frames;
    lua->GetCallstack(&frames);
    IVLUnitFactory* factory = HostQuery<IVLUnitFactory>();
    std::string text;
    for (const VLLua::CallstackFrame& frame : frames) {
        // Each frame gives one line, "source:line in function 'name'", followed by the unit and
        // class when its unit index finds a unit.
        text += frame.source + ":" + std::to_string(frame.line) + " in function '" + frame.functionName + "'";
        IVLUnit* unit = frame.unitIndex != -1 && factory ? factory->GetUnit(frame.unitIndex) : nullptr;
        if (unit) {
            const std::string* name = unit->GetName();
            const std::string className = lua->ClassName(unit->GetClassIndex());
            // A unit with no name shows as ''.
            text += " in unit '" + (name ? *name : std::string()) + "' of class '" + className + "'";
        }
        text += "\n";
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// The entry with a null name ends the table; loops over function lists stop there.
const LuaFunctionDef kFunctions[] = {
    {"LoadLibrary", ScriptLoadLibrary,
     "(name): opens an engine library (VLInput, VLUnitFactory...) or a standard Lua library "
     "(string, math, table...) as a global table, with its constants"},
    {"Include", ScriptInclude,
     "(path): runs a .lua file, its path relative to the ScriptDirectory"},
    {"CallClassFunction", ScriptCallClassFunction,
     "(...) -> ...: from a function of a unit's script, calls the function of the same "
     "name in its class's script with these arguments and returns its results"},
    {"LoadClassConstants", ScriptLoadClassConstants,
     "(className): makes the script constants of that class and its parents globals"},
    {"IsFunctionExists", ScriptIsFunctionExists,
     "(name) -> boolean: true when the global of that name is a function"},
    {"ScriptFile", ScriptScriptFile,
     "() -> text: the file name of the calling script"},
    {"ScriptLine", ScriptScriptLine,
     "() -> number: the line of the calling script"},
    {"GetCallstack", ScriptGetCallstack,
     "() -> text: one line per running script function: file:line, function, unit and class"},
    {nullptr, nullptr},
};

} // namespace

// The host reads kFunctions as this library's own functions.
int VLLua::GetFunctions(const LuaFunctionDef** out)
{
    *out = kFunctions;
    return 0;
}

int VLLua::GetConstants(const SLuaClassConstant** out)
{
    *out = nullptr;
    return 0;
}

// A row past the libraries gives 4, the same code as an unknown library name.
int VLLua::OpenEngineLibrary(lua_State* L, size_t row)
{
    if (row >= libraries_.size()) return 4;
    LuaLibraryEntry& entry = libraries_[row];
    // The stack holds the library table and then its metatable; the global points at the library
    // table.
    lua_newtable(L);
    // The library table's own metatable, not a registry entry by its name:
    // scripts share the registry, each with library tables of its own.
    lua_newtable(L);
    lua_pushvalue(L, -2);
    lua_setglobal(L, entry.name.c_str());
    lua_pushvalue(L, -2);
    // getmetatable on the library returns the library itself, because __metatable is set to it.
    lua_setfield(L, -2, "__metatable");
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -3);

    const LuaFunctionDef* functions = nullptr;
    if (entry.library) entry.library->GetFunctions(&functions);
    if (!functions || !functions->name) {
        if (IVLLog* log = HostQuery<IVLLog>())
            log->Write(("No Lua functions defined for " + entry.name + " library").c_str(), VL_LOG_WARN, 0);
    }
    // The LuaFunction records are built only on the first open; later opens reuse them, so each
    // closure's upvalue points at the same record.
    if (entry.functions.empty()) {
        for (; functions && functions->name; ++functions)
            entry.functions.push_back(new LuaFunction{functions->name, functions->function, entry.library});
    }
    for (LuaFunction* function : entry.functions) {
        lua_pushlightuserdata(L, function);
        // Each function is a closure carrying its LuaFunction as upvalue 1, called through
        // LuaFunctionTrampoline.
        lua_pushcclosure(L, LuaFunctionTrampoline, 1);
        lua_setfield(L, -3, function->name);
    }
    // Pops the library table and its metatable; the library stays reachable through its global.
    lua_pop(L, 2);
    return 0;
}

int VLLua::PushLibraryConstants(lua_State* L, size_t row)
{
    if (row >= libraries_.size() || !libraries_[row].library) return 4;
    const SLuaClassConstant* constants = nullptr;
    libraries_[row].library->GetConstants(&constants);
    for (; constants && constants->name; ++constants) {
        // Kind 1 pushes the text; any other kind is parsed as a number with atof, and a null text
        // gives "" or 0.
        if (constants->kind == 1)
            lua_pushstring(L, constants->text ? constants->text : "");
        else
            lua_pushnumber(L, constants->text ? std::atof(constants->text) : 0.0);
        lua_setglobal(L, constants->name);
    }
    return 0;
}

int VLLua::OpenEngineLibraryByName(lua_State* L, const char* name)
{
    for (size_t row = 0; row < libraries_.size(); ++row) {
        // Names are compared exactly, letter case included.
        if (libraries_[row].name != name) continue;
        // The library's constants become globals as well as its functions.
        OpenEngineLibrary(L, row);
        PushLibraryConstants(L, row);
        return 0;
    }
    return 4;
}

int VLLua::LuaFunctionTrampoline(lua_State* L)
{
    // A closure without its LuaFunction upvalue raises a type error instead of calling.
    LuaFunction* function = static_cast<LuaFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!function) return luaL_typerror(L, 1, "LuaFunction");
    VLLua* lua = Instance();
    // currentFunctionName_ names the engine function while it runs and is set back to null when it
    // returns.
    if (lua) lua->currentFunctionName_ = function->name;
    const int results = function->function(function->library, L);
    if (lua) lua->currentFunctionName_ = nullptr;
    return results;
}

int VLLua::OpenPackage(lua_State* L)
{
    // Opening it here makes the package table this function's environment,
    // which the searchers made below share.
    luaopen_package(L);
    // The package table's stack index, used to cut the stack back before returning it.
    const int package = lua_gettop(L);
    lua_getfield(L, package, "loaders");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, VLLuaFileLoader::LuaSearcher);
        // Slot 2 held Lua's own file searcher, which is replaced; PackageLoader is appended after
        // the last searcher.
        lua_rawseti(L, -2, 2);
        lua_pushcfunction(L, PackageLoader);
        lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    }
    lua_pop(L, 1);
    if (VLLua* lua = Instance()) lua->SetPackagePath(L);
    // Leaves only the package table above the argument, returned as the module.
    lua_settop(L, package);
    return 1;
}

int VLLua::PackageLoader(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    // A standard library is returned as its opener for require to run; an engine library is opened
    // straight into globals and answered with ReturnNothing; nil means neither.
    if (lua_CFunction open = VLLuaStandardLibraries::Find(name)) {
        lua_pushcfunction(L, open);
        return 1;
    }
    VLLua* lua = Instance();
    if (lua && lua->OpenEngineLibraryByName(L, name) == 0) {
        lua_pushcfunction(L, ReturnNothing);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int VLLua::SetPackagePath(lua_State* L)
{
    IVLSerialize* serialize = HostQuery<IVLSerialize>();
    std::string path;
    size_t start = 0;
    // libraryDirectories_ is split on ',' or ';', each part made absolute and ended with '\\', and
    // "?.lua" appended; for example "lib,mods" gives the absolute lib path followed by "\\?.lua;"
    // and the absolute mods path followed by "\\?.lua".
    while (start <= libraryDirectories_.size()) {
        size_t end = libraryDirectories_.find_first_of(",;", start);
        if (end == std::string::npos) end = libraryDirectories_.size();
        std::string entry = libraryDirectories_.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        std::string absolute = entry;
        if (serialize) serialize->GetAbsolutePath(-1, entry, &absolute);
        if (absolute.empty() || absolute.back() != '\\') absolute += '\\';
        if (!path.empty()) path += ';';
        path += absolute + "?.lua";
    }
    lua_getglobal(L, "package");
    // The path is set only when the global package is a table.
    if (lua_istable(L, -1)) {
        lua_pushlstring(L, path.data(), path.size());
        lua_setfield(L, -2, "path");
    }
    lua_pop(L, 1);
    return 0;
}

int VLLua::ExecuteFile(lua_State* L, const char* path, int pathKind)
{
    const std::string given = path ? path : "";
    std::string absolute = given;
    // Without IVLSerialize the given path is used unchanged.
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) serialize->GetAbsolutePath(pathKind, given, &absolute);
    std::string text;
    int openError = 0;
    // Returns 4 when the file cannot be read, 1 for a compile or run error, and 0 on success.
    if (!ReadScriptFile(absolute, &text, &openError)) {
        ReportError(L, ("Unable to open " + absolute).c_str());
        return 4;
    }
    const std::string chunk = "@" + absolute;
    const bool loaded = luaL_loadbuffer(L, text.data(), text.size(), chunk.c_str()) == 0;
    // Compile errors are echoed here; both compile and run errors are logged below.
    if (!loaded) EchoScriptError(lua_tostring(L, -1));
    // A chunk that failed to compile is never called; its message is the one on top.
    if (!loaded || ProtectedCallWithOwnModules(L, 0, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        LogRaisedError(L, message ? message : "");
        // Pops the message, so a failure leaves the stack as it was.
        lua_pop(L, 1);
        return 1;
    }
    return 0;
}

// Without its own frame the file's self would reach whichever unit's call is
// running, or nothing outside calls.
int VLLua::ExecuteFileFor(lua_State* L, const char* path, int pathKind, IVLUnit* owner)
{
    // The lambda runs inside RunForOwner before it returns, so capturing by reference is enough.
    return RunForOwner(owner, [&] { return ExecuteFile(L, path, pathKind); });
}

// The unit is held while its chunk runs, as during its events: a chunk that
// switches off a unit that closes on disable still reaches it through self,
// and it closes when the chunk ends.
int VLLua::RunForOwner(IVLUnit* owner, const std::function<int()>& run)
{
    // The reference is taken before the frame is pushed and dropped only after it is popped, so
    // the unit outlives the frame.
    if (owner) owner->AddRef();
    PushOwnerFrame(owner);
    const int result = run();
    PopFrame();
    if (owner) owner->Release();
    return result;
}

} // namespace vlx
