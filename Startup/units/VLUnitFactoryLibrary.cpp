/*
 * Lua functions that let scripts drive the unit factory: register classes and dynamic attributes,
 * look units up by name, index, table or uid, walk units with a cursor, create, copy and close
 * units at run time, and queue or unload vlx files. Each entry point fetches the script binding,
 * checks its arguments by stack position, calls the factory that the library object itself is, and
 * pushes units by index, with -1 standing for the null unit. The two creating functions share
 * FinishCreated, which clears the stack, activates the new unit and detects whether the unit's own
 * OnInit closed it before returning it.
 */
#include "VLUnitFactoryLibrary.h"
#include <string>
#include "VLUnit.h"
#include "VLUnitCursor.h"
#include "VLUnitFactory.h"
#include "VLUnitScriptBinding.h"
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "files/VLSerialize.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLSerialize.h"

#include <lua.hpp>

namespace vlx {

namespace {

// Drops only space characters (tabs and other blanks stay); a null pointer gives an empty string,
// so "Base Unit" becomes "BaseUnit".
std::string WithoutBlanks(const char* text)
{
    std::string out;
    for (const char* c = text; c && *c; ++c)
        if (*c != ' ') out += *c;
    return out;
}

// Skips any character that is not a hex digit instead of stopping, so "0x1F" reads as the digits
// 0, 1, F: 0 → 1 → 1*16+15 = 31. Because u64 arithmetic wraps, only the last 16 digits of a longer
// string count.
u64 HexId(const char* text)
{
    u64 value = 0;
    for (const char* c = text; c && *c; ++c) {
        int digit = -1;
        if (*c >= '0' && *c <= '9') digit = *c - '0';
        else if (*c >= 'a' && *c <= 'f') digit = *c - 'a' + 10;
        else if (*c >= 'A' && *c <= 'F') digit = *c - 'A' + 10;
        if (digit >= 0) value = value * 16 + static_cast<u64>(digit);
    }
    return value;
}

// Too few arguments are reported with the name of the running function.
bool HasMinArgs(lua_State* L, int n)
{
    // Also fails when no binding instance exists, so callers simply return with no results.
    VLUnitScriptBinding* binding = VLUnitScriptBinding::Instance();
    return binding && binding->CheckMinArgs(L, n) == 0;
}

} // namespace

// Each entry pairs a script-visible name with its handler and help text; the trailing all-null
// entry ends the table.
const LuaFunctionDef VLUnitFactoryLibrary::kFunctions[] = {
    {"RegisterClass", RegisterClass,
     "(name, parent, uid) -> number: makes a class derived from the class named parent, its 64-bit "
     "id in hexadecimal text; the result is the class's index plus 1, what RegisterAttribute takes"},
    {"RegisterAttribute", RegisterAttribute,
     "(class, name, type, uid): adds a dynamic attribute to a class made by RegisterClass (its "
     "result); type is an attribute type code (see Unit classes), uid a hexadecimal id"},
    {"GetUnit", GetUnit,
     "(name [, class]) or (index) or (unit) -> unit: the unit of that name (of that class), "
     "index or table; the null unit (unit.IsNull() true) when no unit bears the name, or the "
     "unit was closed by CloseUnit; an index of no unit gives a unit whose reads report "
     "\"Unit doesn't exist anymore\""},
    {"GetFirstUnit", GetFirstUnit,
     "([class [, flags]]) -> unit, cursor: the first unit, of that class (a name or 0-based "
     "index) when given, its subclasses too when flags is 1; pass cursor to GetNextUnit"},
    {"GetNextUnit", GetNextUnit,
     "(cursor) -> unit: the next unit of a GetFirstUnit walk; the null unit at the end"},
    {"CreateUnit", CreateUnit,
     "(class [, vlx [, folder]]) -> unit: a new unit of the class named, made at run time "
     "(never saved), active at once; vlx is a loaded file's name or 0-based index"},
    {"CloseUnit", CloseUnit,
     "(unit): closes a unit made by CreateUnit or CopyUnit; other units are refused"},
    {"GetClass", GetClass,
     "(name) -> number: the 0-based index of the class of that name, -1 for none"},
    {"UnloadVLX", UnloadVLX,
     "(vlx): closes the units of the loaded vlx file of that path or name"},
    {"CopyUnit", CopyUnit,
     "(unit) -> unit: a run-time copy of the unit, made from its initial state"},
    {"CreatePermanentUnit", CreatePermanentUnit,
     "(class, vlx) -> unit: as CreateUnit, the unit belonging to that vlx file and saved "
     "with it"},
    {"GetUnitFromUID", GetUnitFromUID,
     "(uid) -> unit: the unit whose Uid is that text (as unit.Uid gives it); the null unit "
     "for none"},
    {"DoesUnitExist", DoesUnitExist,
     "(name [, class]) -> boolean: true when a unit of that name (and class name) exists"},
    {"Include", Include,
     "(path [, parent]): the vlx file is loaded at the end of the load under way (or of the "
     "next one), its root units placed under the unit named parent"},
    {"LoadVLX", LoadVLX,
     "(path [, parent]): as Include, and the host is told that the units changed"},
    {nullptr, nullptr},
};

// Holds only the terminating entry, so the library exports no constants.
const SLuaClassConstant VLUnitFactoryLibrary::kConstants[] = {{nullptr, 0, nullptr}};

// The library object handed to every function is the factory itself; the static_cast relies on
// that.
VLUnitFactory* VLUnitFactoryLibrary::Factory(VLLuaLibrary* library) { return static_cast<VLUnitFactory*>(library); }

int VLUnitFactoryLibrary::RegisterClass(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    if (!lua || lua->CheckArgCount(L, 3, false) != 0) return 0;
    const char* name = lua->ToString(L, 1);
    const char* parentName = lua->ToString(L, 2);
    const char* uid = lua->ToString(L, 3);
    if (!name || !parentName || !uid) return 0;
    VLUnitFactory* factory = Factory(library);
    // Only the parent name loses its blanks; the new class keeps its name exactly as given, and
    // the first class whose name matches wins.
    const std::string wanted = WithoutBlanks(parentName);
    int parent = -1;
    for (int i = 0; i < factory->GetClassCount() && parent == -1; ++i)
        if (factory->GetClass(i)->name == wanted) parent = i;
    // An unknown parent leaves the script with no result, so the call yields nil.
    if (parent == -1) return 0;
    const SUnitClassEntry* parentClass = factory->GetClass(parent);
    SUnitClassInfos infos;
    infos.name = name;
    // The new class reuses the parent's constructors and description, and differs only by name,
    // parent link and uid.
    infos.createUnit = parentClass->createUnit;
    infos.createExternal = parentClass->createExternal;
    infos.description = parentClass->description;
    infos.parentIndex = parent;
    // The class is registered under a fresh id, then takes the one the script gives.
    infos.uid = VLCore::NewUniqueId();
    int index = -1;
    if (factory->RegisterClass(&infos, &index) != 0 || index < 0) return 0;
    // Text with no hex digits at all gives an id of 0.
    factory->GetClass(index)->uid = HexId(uid);
    if (IVLCore* core = HostCore()) core->NotifyHost(4, 0, 0);
    // Returned 1-based, so a class stored at index 7 reaches the script as 8, and
    // RegisterAttribute subtracts 1 again.
    lua->PushInteger(L, index + 1);
    return 1;
}

int VLUnitFactoryLibrary::RegisterAttribute(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    if (!lua || lua->CheckArgCount(L, 4, false) != 0) return 0;
    VLUnitFactory* factory = Factory(library);
    const int classNumber = lua->ToInteger(L, 1);
    const char* name = lua->ToString(L, 2);
    const int type = lua->ToInteger(L, 3);
    const char* uid = lua->ToString(L, 4);
    // The raw lua_type test rejects a numeric string such as "3" as the type, and the class number
    // must lie in 1..count, so 0 and the index itself are refused.
    if (classNumber < 1 || classNumber > factory->GetClassCount() || !name || lua_type(L, 3) != LUA_TNUMBER ||
        type < 0 || type >= ATTRIBUTE_TYPE_COUNT || !uid)
        return 0;
    SAttributeInfos infos;
    infos.classIndex = classNumber - 1;
    infos.type = static_cast<AttributeType>(type);
    infos.name = name;
    infos.kind = ATTRIBUTE_DYNAMIC;
    infos.uid = HexId(uid);
    // Records which Lua state registered the attribute along with its class, type, name and id.
    infos.luaState = L;
    factory->RegisterAttribute(&infos);
    // Nothing is pushed, so success and silent rejection look the same to the script.
    return 0;
}

int VLUnitFactoryLibrary::GetUnit(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    if (!lua || lua->CheckArgCount(L, 1, true) != 0) return 0;
    VLUnitFactory* factory = Factory(library);
    LuaValueType type = LUA_VALUE_NIL;
    lua->GetType(L, 1, &type);
    int index = -1;
    if (type == LUA_VALUE_NUMBER) {
        index = lua->ToInteger(L, 1);
    } else if (type == LUA_VALUE_STRING && lua->GetTop(L) < 2) {
        index = lua->FindUnitByName(L, lua->ToString(L, 1));
    } else if (type == LUA_VALUE_STRING) {
        // The class name loses its blanks before the search; when argument 2 yields no text,
        // nullptr is passed and the class is not checked.
        const char* className = lua->ToString(L, 2);
        const std::string cls = WithoutBlanks(className);
        IVLUnit* unit = nullptr;
        if (factory->FindUnit(lua->ToString(L, 1), className ? cls.c_str() : nullptr, &unit) == 0 && unit)
            index = unit->GetIndex();
    } else if (type == LUA_VALUE_UNIT) {
        index = lua->GetUnitIndex(L, 1);
    }
    // The object is fetched before the closed check, so the root activation below still runs for a
    // unit that CloseUnit has closed, while the script receives the null unit.
    VLUnit* unit = factory->GetUnitObject(index);
    // A number that names no unit still gives a unit of that index: its
    // reads say the unit does not exist.
    if (factory->IsClosedByScript(index)) index = -1;
    // When the factory is enabling roots and the unit is enabled but inactive, the walk climbs to
    // its topmost ancestor, bounded by the unit count so a looping parent chain cannot spin
    // forever, and then marks that root's parent active and recomputes it.
    if (unit && factory->IsEnablingRoots() && unit->IsEnabled() && !unit->IsActive()) {
        VLUnit* root = unit;
        for (int guard = 0; guard < factory->Units().Count() && root->GetParent() != -1; ++guard) {
            VLUnit* parent = factory->GetUnitObject(root->GetParent());
            if (!parent) break;
            root = parent;
        }
        root->SetParentActive(true);
        root->UpdateActive();
    }
    lua->PushUnit(L, index);
    return 1;
}

// Accepts only a real Lua string, never a number, and matches names exactly, with no blank removal
// unlike RegisterClass; after raising an error it returns -1. It uses the factory instance, not
// the library argument.
int VLUnitFactoryLibrary::ClassFromArgument(IVLLua* lua, lua_State* L)
{
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua->ArgError(L, 1);
        return -1;
    }
    const char* name = lua_tostring(L, 1);
    VLUnitFactory* factory = VLUnitFactory::Instance();
    for (int i = 0; i < factory->GetClassCount(); ++i)
        if (factory->GetClass(i)->name == name) return i;
    lua->ReportError(L, (std::string(name) + " is an unknown class").c_str());
    return -1;
}

// A missing argument, or no serializer, gives vlx 0. An unknown name reports an error and also
// falls back to 0.
int VLUnitFactoryLibrary::VlxIndexFromArgument(IVLLua* lua, lua_State* L, int n)
{
    VLSerialize* serialize = VLSerialize::Instance();
    if (lua->GetTop(L) < n || !serialize) return 0;
    if (lua_type(L, n) == LUA_TSTRING) {
        const std::string name = lua_tostring(L, n);
        const int index = serialize->FindVLXIndex(name);
        if (index >= 0) return index;
        lua->ReportError(L, (name + " is an unknown vlx").c_str());
        return 0;
    }
    // The number is compared before truncation: with 3 files, 2 returns 2, while 3 reports an
    // error and returns 0.
    if (lua->ToNumber(L, n) < serialize->GetVLXCount()) return lua->ToInteger(L, n);
    // The message shows the argument's text form, or "?" when it has none.
    lua->ReportError(L, (std::string(lua_tostring(L, n) ? lua_tostring(L, n) : "?") + " is an invalid vlx index").c_str());
    return 0;
}

int VLUnitFactoryLibrary::FinishCreated(IVLLua* lua, lua_State* L, VLUnit* unit, bool permanent)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // The stack is emptied so activation callbacks run on a clean stack; the same number of nils
    // is pushed back afterwards so the caller's stack height is unchanged, with the unit on top as
    // the single result.
    const int depth = lua->GetTop(L);
    lua_settop(L, 0);
    const int index = unit->GetIndex();
    const u64 generation = unit->Generation();
    unit->SetParentActive(true);
    unit->UpdateActive();
    // Its own "OnInit" may have closed it.
    if (factory->GetUnitObject(index) != unit || unit->Generation() != generation) {
        lua->PushNils(L, depth);
        lua->PushUnit(L, -1);
        return 1;
    }
    // A permanent unit is marked modified so it is saved with its vlx file.
    if (permanent) unit->SetModified();
    // The image is taken after activation, so it holds the state OnInit left behind.
    factory->TakeUnitImage(unit, true, nullptr);
    // A script may have switched a root off and on before: the new unit
    // leaves the roots in unit-table order, as the factory's creation does.
    if (!permanent) factory->RebuildRootsAfterCreating(unit);
    lua->PushNils(L, depth);
    lua->PushUnit(L, index);
    return 1;
}

int VLUnitFactoryLibrary::CreateUnit(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    if (!lua || lua->CheckArgCount(L, 1, true) != 0) return 0;
    const int classIndex = ClassFromArgument(lua, L);
    if (classIndex < 0) return 0;
    VLUnit* unit = nullptr;
    // The run-time unit is created with no vlx (-1); its file is then set from argument 2, which
    // defaults to 0 when absent.
    if (Factory(library)->CreateUnitOfClass(classIndex, &unit, 0x2, -1, 0) != 0 || !unit) return 0;
    unit->SetVlxIndex(VlxIndexFromArgument(lua, L, 2));
    // The folder is applied only when argument 3 is a string: it is set through the EditorFolder
    // attribute, and the host is then told of the change.
    if (lua->GetTop(L) >= 3 && lua_type(L, 3) == LUA_TSTRING) {
        const std::string attribute = "EditorFolder";
        unit->SetAttributeByName(&attribute, lua_tostring(L, 3));
        unit->NotifyHostChanged();
    }
    return FinishCreated(lua, L, unit, false);
}

int VLUnitFactoryLibrary::CreatePermanentUnit(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    // Needs class and vlx; the file is resolved before creation and handed to the factory, unlike
    // CreateUnit.
    if (!lua || !HasMinArgs(L, 2)) return 0;
    const int classIndex = ClassFromArgument(lua, L);
    if (classIndex < 0) return 0;
    const int vlx = VlxIndexFromArgument(lua, L, 2);
    VLUnit* unit = nullptr;
    if (Factory(library)->CreateUnitOfClass(classIndex, &unit, 0, vlx, 0) != 0 || !unit) return 0;
    return FinishCreated(lua, L, unit, true);
}

int VLUnitFactoryLibrary::CloseUnit(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    if (!lua || !HasMinArgs(L, 1)) return 0;
    VLUnitFactory* factory = Factory(library);
    const int index = lua->GetUnitIndex(L, 1);
    VLUnit* unit = factory->GetUnitObject(index);
    // Refuses missing units and units already closed by a script, so a second CloseUnit on the
    // same unit reports an error.
    if (!unit || factory->IsClosedByScript(index)) {
        lua->ReportError(L, "Unit doesn't exist anymore");
        return 0;
    }
    if (!unit->IsRunTime()) {
        lua->ReportError(L, "Only units created at runtime can be closed by CloseUnit");
        return 0;
    }
    // Forgetting the name stops name lookups from finding the unit, and the closed flag makes
    // GetUnit return the null unit; the object itself is not destroyed here.
    factory->ForgetUnitName(unit);
    factory->SetClosedByScript(index, true);
    unit->ReleaseTableReference();
    return 0;
}

int VLUnitFactoryLibrary::GetClass(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    if (!lua || !HasMinArgs(L, 1)) return 0;
    const char* name = lua->ToString(L, 1);
    // A missing or non-text name gives -1, the same as an unknown class.
    lua->PushInteger(L, name ? Factory(library)->FindClassByName(name) : -1);
    return 1;
}

int VLUnitFactoryLibrary::UnloadVLX(VLLuaLibrary*, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    if (!lua || lua->CheckArgCount(L, 1, false) != 0) return 0;
    const char* text = lua->ToString(L, 1);
    const std::string name = text ? text : "";
    // The depth is saved and the stack cleared before unloading; the nils pushed at each exit
    // restore the height, but 0 results are returned.
    const int depth = lua->GetTop(L);
    lua_settop(L, 0);
    VLSerialize* serialize = VLSerialize::Instance();
    const int index = serialize ? serialize->FindVLXIndex(name) : -1;
    VLCore* core = VLCore::Instance();
    if (index < 0 || !core) {
        lua->ReportError(L, ("Unable to unload " + name).c_str());
        return 0;
    }
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // The path also serves as the out-parameter through which NextFileUnload yields each further
    // file to unload.
    std::string path = serialize->GetVLXEntry(index)->path;
    // When the factory declines to begin the unload, nothing is unloaded.
    if (factory && !factory->BeginFileUnload(path)) {
        lua->PushNils(L, depth);
        return 0;
    }
    core->UnloadFile(index);
    // Each further path is matched against the first loaded file with that path; paths with no
    // loaded file are skipped.
    while (factory && factory->NextFileUnload(&path)) {
        for (int i = 0; i < serialize->GetVLXCount(); ++i) {
            if (serialize->GetVLXEntry(i)->path != path) continue;
            core->UnloadFile(i);
            break;
        }
    }
    // Sends the same pair of host notifications as LoadVLX.
    core->NotifyHost(2, 10, 0);
    core->NotifyHost(2, 1, 0);
    lua->PushNils(L, depth);
    return 0;
}

int VLUnitFactoryLibrary::CopyUnit(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    if (!lua || lua->CheckArgCount(L, 1, false) != 0) return 0;
    VLUnitFactory* factory = Factory(library);
    VLUnit* source = factory->GetUnitObject(lua->GetUnitIndex(L, 1));
    // An index that names no unit yields no result at all rather than the null unit.
    if (!source) return 0;
    const int depth = lua->GetTop(L);
    lua_settop(L, 0);
    VLUnit* copy = nullptr;
    // On success the stack is refilled to its old height before the copy is pushed.
    if (factory->CopyUnitInternal(source, &copy, true) != 0 || !copy) return 0;
    lua->PushNils(L, depth);
    lua->PushUnit(L, copy->GetIndex());
    return 1;
}

int VLUnitFactoryLibrary::GetUnitFromUID(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    if (!lua || lua->CheckArgCount(L, 1, false) != 0) return 0;
    u64 uid = 0;
    // The hex text is converted into the 8 bytes of uid before the factory lookup.
    lua->ToHexBytes(L, 1, reinterpret_cast<u8*>(&uid), static_cast<int>(sizeof(uid)));
    IVLUnit* unit = Factory(library)->GetUnitFromUID(&uid);
    lua->PushUnit(L, unit ? unit->GetIndex() : -1);
    return 1;
}

int VLUnitFactoryLibrary::DoesUnitExist(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    if (!lua || lua->CheckArgCount(L, 1, true) != 0) return 0;
    // The comma expression raises the argument error and then returns 0 results.
    if (lua_type(L, 1) != LUA_TSTRING) return lua->ArgError(L, 1), 0;
    const bool withClass = lua->GetTop(L) >= 2;
    if (withClass && lua_type(L, 2) != LUA_TSTRING) return lua->ArgError(L, 2), 0;
    IVLUnit* unit = nullptr;
    // The class name is passed as given, without the blank removal that GetUnit applies.
    const bool found =
        Factory(library)->FindUnit(lua_tostring(L, 1), withClass ? lua_tostring(L, 2) : nullptr, &unit) == 0 && unit;
    lua->PushBoolean(L, found);
    return 1;
}

int VLUnitFactoryLibrary::Include(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    if (!lua || lua->CheckArgCount(L, 1, true) != 0) return 0;
    const char* path = lua->ToString(L, 1);
    if (!path) return lua->ArgError(L, 1), 0;
    VLUnitFactory::PendingInclude include;
    include.path = path;
    // The path is made absolute through the host serializer when one is available; otherwise it
    // stays as written.
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) serialize->GetAbsolutePath(-1, path, &include.path);
    if (lua->GetTop(L) >= 2 && lua->ToString(L, 2)) include.parentName = lua->ToString(L, 2);
    const VLUnit* caller = VLUnit::Of(lua->GetCurrentUnit()->unit);
    VLSerialize* files = VLSerialize::Instance();
    // The includer is the source of the vlx file that owns the calling unit, and it stays empty
    // when there is no caller or no file list.
    if (caller && files) {
        if (const VLSerialize::FileEntry* entry = files->GetVLXEntry(caller->VlxIndex())) include.includer = entry->source;
    }
    if (VLUnitScriptBinding* binding = VLUnitScriptBinding::Instance()) {
        const char* file = binding->CallerScriptFile(L);
        include.scriptFile = file ? file : "";
        include.scriptLine = binding->CallerScriptLine(L);
    }
    // The include is only queued here; the factory loads it later.
    Factory(library)->QueueInclude(include);
    return 0;
}

int VLUnitFactoryLibrary::LoadVLX(VLLuaLibrary* library, lua_State* L)
{
    // The host is notified whether or not Include accepted the arguments and queued anything.
    Include(library, L);
    if (IVLCore* core = HostCore()) {
        core->NotifyHost(2, 10, 0);
        core->NotifyHost(2, 1, 0);
    }
    return 0;
}

int VLUnitFactoryLibrary::GetFirstUnit(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    VLUnitScriptBinding* binding = VLUnitScriptBinding::Instance();
    if (!lua || !binding) return 0;
    int classFilter = -1;
    if (lua->GetTop(L) >= 1) {
        classFilter = lua->GetClassIndex(L, 1);
        // An unknown class raises an argument error; the filter stays -1.
        if (classFilter == -1) lua->ArgError(L, 1);
    }
    const int flags = lua->GetTop(L) >= 2 ? lua->ToInteger(L, 2) : 0;
    // The cursor is created on the heap and handed to the binding as a script object, which the
    // script passes back to GetNextUnit.
    VLUnitCursor* cursor = new VLUnitCursor(Factory(library), classFilter, flags);
    VLUnit* unit = cursor->NextUnit();
    lua->PushUnit(L, unit ? unit->GetIndex() : -1);
    binding->PushObject(L, cursor);
    // Two results: the first unit (the null unit when none matches) and the cursor.
    return 2;
}

int VLUnitFactoryLibrary::GetNextUnit(VLLuaLibrary*, lua_State* L)
{
    IVLLua* lua = VLUnitFactory::ScriptBinding();
    VLUnitScriptBinding* binding = VLUnitScriptBinding::Instance();
    if (!lua || !binding) return 0;
    VLUnitCursor* cursor = nullptr;
    // Any object other than a VLUnitCursor, or a failed argument check, leaves the cursor null,
    // and the script then gets the null unit.
    if (lua->CheckArgCount(L, 1, false) == 0) cursor = dynamic_cast<VLUnitCursor*>(binding->ToObject(L, 1));
    VLUnit* unit = cursor ? cursor->NextUnit() : nullptr;
    lua->PushUnit(L, unit ? unit->GetIndex() : -1);
    return 1;
}

} // namespace vlx
