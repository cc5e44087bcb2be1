// Engine tables in scripts: units, the global self, structures, attribute
// arrays, and the class methods, properties and constants reached through them.
#include <cstdlib>
#include <cstring>
#include <new>
#include "core/HostCore.h"
#include "VLLua.h"
#include "units/DynamicArrayTable.h"
#include "units/VLChildListWrite.h"
#include "units/VLPlainNumberWrite.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"

namespace vlx {

namespace {

// The block behind a structure table's "data": the members, then their
// texts (each text member reads and writes its own copy, so a table never
// points into a string that may be gone), then the data bytes.
struct StructureBlock {
    // Members in the block, and also how many texts were constructed. StructureGc sets it to 0
    // after destroying them, so a second run destroys none.
    u32 count;
    // Byte count of the data area.
    u32 size;
    // The block's own copies of the members handed to PushStructure.
    StructureMember* members;
    // One string is placement-constructed for every member, text or not, so the texts can be
    // destroyed by count alone.
    std::string* texts;
    // Null when the structure has no data bytes.
    u8* data;
};

// Rounds up to a multiple of max_align_t's alignment, which is a power of two. With 16, 40 becomes
// 48 and 48 stays 48.
size_t AlignUp(size_t n) { return (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1); }

int UnitFromUpvalue(lua_State* L)
{
    // PushUnitTable stores the unit index in the first upvalue as a light userdata; going back
    // through intptr_t restores it, including -1 for the null unit.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(lua_touserdata(L, lua_upvalueindex(1))));
}

// The generation of the unit a table was made for: a unit that later took
// the same slot has another one.
u64 GenerationOf(int unitIndex)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLUnit* unit = factory ? factory->GetUnitObject(unitIndex) : nullptr;
    // A unit that cannot be found gives 0.
    return unit ? unit->Generation() : 0;
}

u64 GenerationFromUpvalue(lua_State* L, int upvalue)
{
    // Generations travel in upvalues as Lua numbers and are converted back here.
    return static_cast<u64>(lua_tonumber(L, lua_upvalueindex(upvalue)));
}

int FindMember(const StructureBlock* block, const char* name)
{
    // Linear search by strcmp. With duplicate names the first member wins, and a null name or no
    // match gives -1.
    for (u32 i = 0; name && i < block->count; ++i)
        if (block->members[i].name && std::strcmp(block->members[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

} // namespace

// ---------------------------------------------------------------- classes

int VLLua::ClassParent(int classIndex)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    const SUnitClassEntry* entry = factory ? factory->GetClass(classIndex) : nullptr;
    // -1 for an unknown class is what ends the parent walks below.
    return entry ? entry->parentIndex : -1;
}

std::string VLLua::ClassName(int classIndex)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    const SUnitClassEntry* entry = factory ? factory->GetClass(classIndex) : nullptr;
    return entry ? entry->name : std::string();
}

bool VLLua::FindClassEntry(const std::vector<std::vector<ClassFunctionEntry>>& table, int classIndex,
                           const char* name, const ClassFunctionEntry** out)
{
    // Starts at the class itself and climbs through its parents, so an entry of a derived class
    // hides one of the same name in its parent. A class index past the table is skipped, but its
    // parents are still searched.
    for (; classIndex >= 0; classIndex = ClassParent(classIndex)) {
        if (static_cast<size_t>(classIndex) >= table.size()) continue;
        for (const ClassFunctionEntry& entry : table[classIndex]) {
            if (entry.name == name) {
                *out = &entry;
                return true;
            }
        }
    }
    return false;
}

int VLLua::PushClassMethod(lua_State* L, IVLUnit* unit, const char* name)
{
    const ClassFunctionEntry* entry = nullptr;
    // 4 means nothing by that name, the same code that CallClassProperty and
    // AccessDynamicAttribute use.
    if (!unit || !FindClassEntry(classMethods_, unit->GetClassIndex(), name, &entry)) return 4;
    // Read by the running method and cleared by MethodClosure once the method returns.
    currentFunctionName_ = entry->name.c_str();
    lua_pushlightuserdata(L, reinterpret_cast<void*>(entry->method));
    lua_pushnumber(L, unit->GetIndex());
    VLUnit* object = VLUnit::Of(unit);
    lua_pushnumber(L, static_cast<double>(object ? object->Generation() : 0));
    // The closure holds the method, the unit index and the generation, not the unit pointer, so
    // every call can find out whether its unit is still the same one.
    lua_pushcclosure(L, MethodClosure, 3);
    return 0;
}

int VLLua::MethodClosure(lua_State* L)
{
    ClassFunction method = reinterpret_cast<ClassFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    const int unitIndex = static_cast<int>(lua_tonumber(L, lua_upvalueindex(2)));
    // A method kept after its unit closed gets no unit rather than whatever
    // unit holds the slot now.
    VLLua* lua = Instance();
    // LiveUnit gives null when the unit has closed or its slot now holds a newer unit, and the
    // method is then called with a null unit.
    IVLUnit* unit = lua ? lua->LiveUnit(unitIndex, GenerationFromUpvalue(L, 3)) : nullptr;
    int results = 0;
    // The method sets how many values it left on the stack. A missing method returns no results.
    if (method) method(L, unit, &results);
    if (lua) lua->currentFunctionName_ = nullptr;
    return results;
}

int VLLua::CallClassProperty(lua_State* L, IVLUnit* unit, const char* name, bool read)
{
    const ClassFunctionEntry* entry = nullptr;
    if (!unit || !FindClassEntry(classProperties_, unit->GetClassIndex(), name, &entry)) return 4;
    // The property's own result is returned. ResolveOtherKey treats 0 together with no value
    // pushed as nothing found.
    return entry->property(L, unit, read);
}

int VLLua::LoadClassConstants(lua_State* L, int classIndex)
{
    // Walks from the class up through its parents, setting each constant as a global of the
    // calling state.
    for (; classIndex >= 0; classIndex = ClassParent(classIndex)) {
        if (static_cast<size_t>(classIndex) >= classConstants_.size()) continue;
        for (const SLuaClassConstant& constant : classConstants_[classIndex]) {
            // Kind 1 is pushed as a string. Every other kind goes through atof, so a null or
            // non-numeric text becomes 0.
            if (constant.kind == 1)
                lua_pushstring(L, constant.text ? constant.text : "");
            else
                lua_pushnumber(L, constant.text ? std::atof(constant.text) : 0.0);
            lua_setglobal(L, constant.name);
        }
    }
    return 0;
}

// ---------------------------------------------------------------- units

VLUnit* VLLua::LiveUnit(int unitIndex, u64 generation)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLUnit* unit = factory ? factory->GetUnitObject(unitIndex) : nullptr;
    // A unit counts as gone when the factory has no object for it, when it is closed, or when a
    // script closed it.
    if (!unit || unit->IsClosed() || factory->IsClosedByScript(unitIndex)) return nullptr;
    // Another unit now holding the same slot has a different generation and is refused too.
    return unit->Generation() == generation ? unit : nullptr;
}

VLUnit* VLLua::CheckLiveUnit(lua_State* L, int unitIndex, u64 generation)
{
    VLUnit* unit = LiveUnit(unitIndex, generation);
    // Reports "Unit doesn't exist anymore" to the script and still returns the null, so callers
    // only need to stop.
    if (!unit) ReportError(L, "Unit doesn't exist anymore");
    return unit;
}

u64 VLLua::GetUnitGeneration(lua_State* L, int position)
{
    if (position < 0 && position > LUA_REGISTRYINDEX) position = lua_gettop(L) + position + 1;
    // Reads the generation stored in a unit table's metatable. Non-tables, tables without a
    // metatable and metatables without the field all give 0, the self metatable included.
    if (!lua_istable(L, position) || !lua_getmetatable(L, position)) return 0;
    lua_getfield(L, -1, kGenerationField);
    const u64 generation = static_cast<u64>(lua_tonumber(L, -1));
    lua_pop(L, 2);
    return generation;
}

void VLLua::PushUnitTable(lua_State* L, int unitIndex, lua_CFunction index, lua_CFunction newindex)
{
    // Read once, when the table is made. Every later access compares the unit against this value.
    const double generation = static_cast<double>(GenerationOf(unitIndex));
    lua_newtable(L);
    lua_pushnumber(L, unitIndex);
    lua_setfield(L, -2, "uidx");
    lua_pushstring(L, kTagField);
    lua_pushnumber(L, TAG_UNIT);
    // The tag is written raw on the new table, where GetTableTag reads it raw.
    lua_rawset(L, -3);
    lua_newtable(L);
    // The index travels as a light userdata so that UnitFromUpvalue can read it back without a
    // number conversion.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<std::intptr_t>(unitIndex)));
    lua_pushnumber(L, generation);
    lua_pushcclosure(L, index, 2);
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<std::intptr_t>(unitIndex)));
    lua_pushnumber(L, generation);
    lua_pushcclosure(L, newindex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushnumber(L, generation);
    lua_setfield(L, -2, kGenerationField);
    // Attaches the metatable and pops it, leaving just the unit table pushed.
    lua_setmetatable(L, -2);
}

int VLLua::PushUnit(lua_State* L, int unitIndex)
{
    // An index of -1 makes the null unit, whose __index answers only IsNull.
    PushUnitTable(L, unitIndex, UnitIndex, UnitNewIndex);
    return 0;
}

int VLLua::PushUnitProxy(lua_State* L, int unitIndex, lua_CFunction indexFunction, lua_CFunction newindexFunction)
{
    PushUnitTable(L, unitIndex, indexFunction, newindexFunction);
    return 0;
}

// Meaningful only inside a closure whose first upvalue is a unit index made by PushUnitTable.
int VLLua::GetUpvalueIndex(lua_State* L) { return UnitFromUpvalue(L); }

// Only the shared state's strings are kept: each other state has a registry of its own.
int VLLua::PushUnitText(lua_State* L, int unitIndex, const std::string& text)
{
    // In the shared state unitTexts_ keeps the unit's string by reference.
    if (InScriptsStateOfCall(L)) {
        unitTexts_.Push(L, unitIndex, text);
    } else {
        lua_pushstring(L, text.c_str());
    }
    return 0;
}

int VLLua::ReportNullUnit(lua_State* L, const char* key)
{
    // A null key is shown as empty text in the message.
    return ReportError(L, (std::string("Error : Try to reference a function or an attribute ") + (key ? key : "") +
                           " with a null unit")
                              .c_str());
}

int VLLua::NullUnitIsNull(lua_State* L)
{
    // Always true; only the null unit's table hands out this function.
    lua_pushboolean(L, 1);
    return 1;
}

// Inline in the metamethods, as WriteUnitKey is: what is no attribute of the
// class is answered apart.
inline int VLLua::ResolveUnitKey(lua_State* L, IVLUnit* unit, VLUnit* object, const char* keyText, bool scripts)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (factory && object) {
        // Position 2 is the key. The lookup is keyed by the unit's class and the factory's
        // attribute revision, so it follows classes that change attributes.
        const VLLuaAttributeNames::Resolved found = attributeNames_.Find(
            L, 2, keyText, object, object->GetClassIndexValue(), factory->AttributeRevision(), scripts);
        if (found.entry) {
            // A text of the unit read in the shared state goes straight to
            // the strings kept, as PushUnitText would send it.
            if (scripts && found.form == VLLuaAttributeNames::FORM_PLAIN_TEXT &&
                VLUnitScriptBinding::Instance() == this) {
                unitTexts_.Push(L, object->GetIndexValue(), *factory->PlainTextAt(object, found.entry, found.element));
                return 1;
            }
            // Finding the name left the stack as it was.
            const int top = lua_gettop(L);
            if (factory->PushAttributeEntry(L, object, found.entry, found.element) == 0)
                return lua_gettop(L) > top ? 1 : 0;
            // A failed push may leave partial values; they are dropped before trying the other
            // kinds of keys.
            lua_settop(L, top);
        }
    }
    return ResolveOtherKey(L, unit, object, keyText ? keyText : "");
}

int VLLua::ResolveOtherKey(lua_State* L, IVLUnit* unit, VLUnit* object, const char* key)
{
    // Tried in order: a class property, a dynamic array attribute, a class method, and finally a
    // closure over the unit index, the key and the generation. A key never reads as nil here.
    const int top = lua_gettop(L);
    // A property that succeeded but pushed nothing falls through to the other kinds of keys.
    if (CallClassProperty(L, unit, key, true) == 0 && lua_gettop(L) > top) return 1;
    lua_settop(L, top);
    if (AccessDynamicAttribute(L, unit, key, true) == 0) return 1;
    if (PushClassMethod(L, unit, key) == 0) return 1;
    // unit is not null here: both callers pass a unit they checked.
    lua_pushnumber(L, unit->GetIndex());
    lua_pushstring(L, key);
    lua_pushnumber(L, static_cast<double>(object ? object->Generation() : 0));
    lua_pushcclosure(L, ScriptFunctionClosure, 3);
    return 1;
}

// 0, the count of __newindex's results: an attribute's write ends the
// metamethod with it. Inlined in the metamethods whatever its size, so that
// a write saves the registers it uses once.
[[gnu::always_inline]] inline int VLLua::WriteUnitKey(lua_State* L, IVLUnit* unit, VLUnit* object, const char* keyText,
                                                      bool scripts)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (factory && object) {
        // Same lookup as the read, so reads and writes of one name reach the same attribute.
        const VLLuaAttributeNames::Resolved found = attributeNames_.Find(
            L, 2, keyText, object, object->GetClassIndexValue(), factory->AttributeRevision(), scripts);
        // A name that reaches an attribute is a text: keyText is one.
        if (found.entry) {
            // A number lying in the unit is written here, without a call.
            if (VLLuaAttributeNames::IsPlainNumber(found.form)) {
                VLPlainNumberWrite::Write(factory, L, object, found.entry, found.element, keyText,
                                          found.form == VLLuaAttributeNames::FORM_PLAIN_FLOAT);
                return 0;
            }
            // Other forms go through the factory, which returns its own status as the metamethod's
            // result count.
            return factory->WriteAttributeEntry(L, object, found.entry, found.element, keyText);
        }
    }
    // A null key is passed on as empty text, so the error message can still be built.
    WriteOtherKey(L, unit, keyText ? keyText : "");
    return 0;
}

// Kept apart from WriteUnitKey, which then makes no text on its way to an attribute.
int VLLua::WriteOtherKey(lua_State* L, IVLUnit* unit, const char* key)
{
    // Only a class property can take a write that is no attribute; dynamic array attributes are
    // not tried here.
    if (CallClassProperty(L, unit, key, false) == 0) return 0;
    return ReportError(L, (std::string(key) + " : Unknown attribute").c_str());
}

int VLLua::UnitIndex(lua_State* L)
{
    // The __index of unit tables. The key is read as text, so a numeric key is looked up by its
    // digits.
    VLLua* lua = Instance();
    const int unitIndex = UnitFromUpvalue(L);
    const char* key = lua_tostring(L, 2);
    if (!lua) return 0;
    // The null unit answers only IsNull; every other key is reported.
    if (unitIndex == -1) {
        if (key && std::strcmp(key, "IsNull") == 0) {
            lua_pushcfunction(L, NullUnitIsNull);
            return 1;
        }
        lua->ReportNullUnit(L, key);
        return 0;
    }
    // The generation comes from the second upvalue, set when the table was made.
    VLUnit* unit = lua->CheckLiveUnit(L, unitIndex, GenerationFromUpvalue(L, 2));
    return unit ? lua->ResolveUnitKey(L, unit, unit, key, lua->InScriptsStateOfCall(L)) : 0;
}

int VLLua::UnitNewIndex(lua_State* L)
{
    // The __newindex of unit tables. It always returns 0 whatever the write does, since __newindex
    // has no results.
    VLLua* lua = Instance();
    const int unitIndex = UnitFromUpvalue(L);
    const char* key = lua_tostring(L, 2);
    if (!lua) return 0;
    if (unitIndex == -1) {
        lua->ReportNullUnit(L, key);
        return 0;
    }
    if (VLUnit* unit = lua->CheckLiveUnit(L, unitIndex, GenerationFromUpvalue(L, 2)))
        lua->WriteUnitKey(L, unit, unit, key, lua->InScriptsStateOfCall(L));
    return 0;
}

// Every call into a shared state points self at its unit's own table, made
// at the unit's first call with its unit index for good, so a call allocates
// nothing and writes one global. A call without a unit, or in a state of its
// own, uses its thread's table, made once, whose unit index it writes; the
// registry entry that keeps the thread alive holds that one.
// Self tables share the metatable "self"; as scripts share the registry, its
// __metatable is a constant, and getmetatable answers each self table with
// itself (HideGlobalsMetatable).
int VLLua::SetSelf(lua_State* L, int unitIndex)
{
    // Whether L belongs to the shared state decides which kind of table and keys SetSelfIn uses.
    SetSelfIn(L, unitIndex, InScriptsState(L));
    return 0;
}

void VLLua::ForgetUnitSelf(int unitIndex)
{
    // Nothing is kept without the shared state. Called when a unit closes, so that the next unit
    // in its slot gets a new self table.
    if (scriptsState_) unitSelves_.Forget(scriptsState_, unitIndex);
}

// A loaded script's self table is also kept by a reference of its record,
// which reaches it without a search of the registry.
void VLLua::PushSelfTable(lua_State* L, bool scripts)
{
    LoadedScript* record = nullptr;
    if (scripts) {
        // Only loaded scripts have a record; coroutines and other threads fall through to the
        // registry, where entries are keyed by thread.
        const auto loaded = loadedScripts_.find(L);
        record = loaded == loadedScripts_.end() ? nullptr : &loaded->second;
        if (record && record->selfRef != LUA_NOREF) {
            // Remembered so that SetThreadSelf can take the next call on the same thread straight
            // from the reference.
            selfThread_ = L;
            selfThreadRef_ = record->selfRef;
            lua_rawgeti(L, LUA_REGISTRYINDEX, selfThreadRef_);
            return;
        }
    }
    lua_pushthread(L);
    // The registry entry keyed by the thread itself holds a table made earlier.
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        NewSelfTable(L);
        // A coroutine, or a script thread already let go, is not kept alive by it.
        if (!scripts || IsScriptThread(L)) {
            lua_pushthread(L);
            lua_pushvalue(L, -2);
            lua_rawset(L, LUA_REGISTRYINDEX);
        }
    }
    if (record) {
        // The record gets its own reference even when the table came from the thread's registry
        // entry.
        lua_pushvalue(L, -1);
        record->selfRef = luaL_ref(L, LUA_REGISTRYINDEX);
        selfThread_ = L;
        selfThreadRef_ = record->selfRef;
    }
}

void VLLua::NewSelfTable(lua_State* L)
{
    lua_newtable(L);
    // The metatable "self" is made once per registry. On later calls luaL_newmetatable pushes the
    // existing one and its fields are not set again.
    if (luaL_newmetatable(L, "self")) {
        lua_pushboolean(L, 0);
        // A false __metatable makes getmetatable return false rather than the metatable, and
        // blocks setmetatable.
        lua_setfield(L, -2, "__metatable");
        lua_pushcfunction(L, SelfIndex);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, SelfNewIndex);
        lua_setfield(L, -2, "__newindex");
    }
    lua_pushstring(L, kTagField);
    lua_pushnumber(L, TAG_UNIT);
    // The stack is table, metatable, key, value, so the new table is at -4.
    lua_rawset(L, -4);
    // Pops the metatable into the table, leaving the self table on top.
    lua_setmetatable(L, -2);
}

void VLLua::NewUnitSelfTable(lua_State* L, int unitIndex)
{
    NewSelfTable(L);
    lua_pushliteral(L, "uidx");
    lua_pushnumber(L, unitIndex);
    // Raw, so SelfNewIndex does not take the write as a unit attribute.
    lua_rawset(L, -3);
}

void VLLua::SetThreadSelf(lua_State* L, int unitIndex, bool scripts)
{
    if (scripts) {
        // In the shared state the global name and the uidx key come from registry references in
        // selfKeys_, in the roles the literals "self" and "uidx" have elsewhere.
        lua_rawgeti(L, LUA_REGISTRYINDEX, selfKeys_[1]);
    } else {
        lua_pushliteral(L, "self");
    }
    // Same thread as the last call: its table comes straight from the remembered reference.
    if (scripts && L == selfThread_) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, selfThreadRef_);
    } else {
        PushSelfTable(L, scripts);
    }
    if (scripts) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, selfKeys_[0]);
    } else {
        lua_pushliteral(L, "uidx");
    }
    lua_pushnumber(L, unitIndex);
    // Stack is name, table, key, index: this sets the table's uidx, and the rawset below sets the
    // global to the table.
    lua_rawset(L, -3);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

VLUnit* VLLua::FindFrameObject(UnitCallFrame* frame)
{
    frame->object = VLUnit::Of(frame->face.unit);
    // Marks the lookup as done even when it found no object, so a frame searches once.
    frame->objectFound = true;
    return frame->object;
}

int VLLua::SelfIndex(lua_State* L)
{
    VLLua* lua = Instance();
    UnitCallFrame* frame = lua ? lua->CurrentFrame() : nullptr;
    // The running call's frame decides which unit self is, not the table's uidx; with no frame or
    // unit, reads give nil.
    if (!frame || !frame->face.unit) return 0;
    const char* key = lua_tostring(L, 2);
    // The frame is still the running call's: InScriptsStateOfCall, without
    // finding it again.
    return lua->ResolveUnitKey(L, frame->face.unit, FrameObject(frame), key, lua->InScriptsStateOf(frame, L));
}

int VLLua::SelfNewIndex(lua_State* L)
{
    VLLua* lua = Instance();
    UnitCallFrame* frame = lua ? lua->CurrentFrame() : nullptr;
    // With no frame or unit, writes are silently dropped.
    if (!frame || !frame->face.unit) return 0;
    const char* key = lua_tostring(L, 2);
    // InScriptsStateOfCall, of the frame at hand.
    return lua->WriteUnitKey(L, frame->face.unit, FrameObject(frame), key, lua->InScriptsStateOf(frame, L));
}

int VLLua::CheckUnitExists(lua_State* L, int unitIndex)
{
    IVLUnitFactory* factory = HostQuery<IVLUnitFactory>();
    // 0 when the factory knows the index and has a unit there; otherwise it reports and returns 1.
    if (factory && factory->IsUnitIndexValid(unitIndex) && factory->GetUnit(unitIndex)) return 0;
    ReportError(L, "Unit doesn't exist anymore");
    return 1;
}

int VLLua::GetUnitIndex(lua_State* L, int position)
{
    if (position < 0 && position > LUA_REGISTRYINDEX) position = lua_gettop(L) + position + 1;
    const int type = lua_type(L, position);
    if (type == LUA_TTABLE) {
        lua_pushstring(L, "uidx");
        lua_rawget(L, position);
        // A table without a numeric uidx gives 0, not -1.
        const int index = lua_type(L, -1) == LUA_TNUMBER ? static_cast<int>(lua_tonumber(L, -1)) : 0;
        lua_pop(L, 1);
        return index;
    }
    // A number is read as a name: 5 looks for the unit named "5". An unknown name is reported and
    // gives -1.
    if (type == LUA_TSTRING || type == LUA_TNUMBER) return FindUnitByName(L, lua_tostring(L, position));
    return -1;
}

int VLLua::FindUnitByName(lua_State* L, const std::string& text)
{
    const size_t colon = text.find(':');
    // The text before the first colon filters by class: "Crate:box1" looks for "box1" of class
    // "Crate", and ":box1" passes an empty class name rather than none.
    const std::string className = colon == std::string::npos ? std::string() : text.substr(0, colon);
    const std::string name = colon == std::string::npos ? text : text.substr(colon + 1);
    IVLUnitFactory* factory = HostQuery<IVLUnitFactory>();
    const char* classFilter = colon == std::string::npos ? nullptr : className.c_str();
    IVLUnit* unit = nullptr;
    if (factory && factory->FindUnit(name.c_str(), classFilter, &unit) == 0 && unit) return unit->GetIndex();
    ReportError(L, (text + " : unknown unit").c_str());
    return -1;
}

// The table holds no pointer into the unit: every access finds the unit, by
// index and generation, and the attribute again, so a table kept by a script
// never touches a closed unit or another unit that took its slot.
int VLLua::PushAttributeArray(lua_State* L, VLUnitRefArray*, int unitIndex, unsigned attributeIndex)
{
    // The first parameter is unused. The table records uidx and aidx for readers, while both
    // metamethods work from their own upvalues.
    const double generation = static_cast<double>(GenerationOf(unitIndex));
    lua_newtable(L);
    lua_pushnumber(L, unitIndex);
    lua_setfield(L, -2, "uidx");
    lua_pushnumber(L, attributeIndex);
    lua_setfield(L, -2, "aidx");
    lua_pushstring(L, kTagField);
    lua_pushnumber(L, TAG_ATTRIBUTE_ARRAY);
    lua_rawset(L, -3);
    lua_newtable(L);
    // Both closures get the same three upvalues: unit index, attribute index and generation.
    for (int i = 0; i < 2; ++i) {
        lua_pushnumber(L, unitIndex);
        lua_pushnumber(L, attributeIndex);
        lua_pushnumber(L, generation);
        lua_pushcclosure(L, i == 0 ? UnitArrayIndex : UnitArrayNewIndex, 3);
        lua_setfield(L, -2, i == 0 ? "__index" : "__newindex");
    }
    lua_setmetatable(L, -2);
    return 0;
}

VLUnitRefArray* VLLua::FindUnitArray(lua_State* L, VLUnit** unitOut, int* attributeOut)
{
    const int unitIndex = static_cast<int>(lua_tonumber(L, lua_upvalueindex(1)));
    const int attribute = static_cast<int>(lua_tonumber(L, lua_upvalueindex(2)));
    VLUnit* unit = CheckLiveUnit(L, unitIndex, GenerationFromUpvalue(L, 3));
    if (!unit) return nullptr;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // The attribute index is checked against the live unit's class each time, since the class or
    // its attributes may differ from when the table was made.
    SUnitClassEntry* cls = factory->GetClass(unit->GetClassIndex());
    void* value = nullptr;
    if (!cls || attribute < 0 || attribute >= static_cast<int>(cls->attributes.size()) ||
        cls->attributes[attribute].type != ATTRIBUTE_ARRAY_UNIT ||
        factory->GetValuePointer(&cls->attributes[attribute], unit, &value) != 0 || !value) {
        ReportError(L, "Attribute doesn't exist anymore");
        return nullptr;
    }
    *unitOut = unit;
    *attributeOut = attribute;
    return static_cast<VLUnitRefArray*>(value);
}

bool VLLua::ReadElementNumber(lua_State* L, int position, int* out)
{
    const char* text = lua_tostring(L, position);
    char* end = nullptr;
    // Base-10 text. A key that is not a number reads as 0, and "3abc" reads as 3.
    const long value = text ? std::strtol(text, &end, 10) : 0;
    if (value < 0 || value > 0x7FFFFFFF) {
        ReportError(L, (std::string(text ? text : "") + " is an invalid element number").c_str());
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

int VLLua::UnitArrayIndex(lua_State* L)
{
    VLLua* lua = Instance();
    VLUnit* unit = nullptr;
    int attribute = -1;
    VLUnitRefArray* array = lua ? lua->FindUnitArray(L, &unit, &attribute) : nullptr;
    if (!array) return 0;
    const char* key = lua_tostring(L, 2);
    // "Size" is the only named key; it gives the element count.
    if (key && std::strcmp(key, "Size") == 0) {
        lua_pushnumber(L, array->Count());
        return 1;
    }
    // Any number names an element or, out of range, the null unit.
    const long element = key ? std::strtol(key, nullptr, 10) : 0;
    // "-1" or an element past the end gives the null unit table, not nil.
    IVLUnitRef* ref = element >= 0 && element < array->Count() ? array->At(static_cast<int>(element)) : nullptr;
    lua->PushUnit(L, ref ? ref->GetTargetIndex() : -1);
    return 1;
}

int VLLua::UnitArrayNewIndex(lua_State* L)
{
    VLLua* lua = Instance();
    VLUnit* unit = nullptr;
    int attribute = -1;
    VLUnitRefArray* array = lua ? lua->FindUnitArray(L, &unit, &attribute) : nullptr;
    if (!array) return 0;
    int element = 0;
    if (!lua->ReadElementNumber(L, 2, &element)) return 0;
    // A nil value gives -1, which means remove the element.
    const int target = lua->GetUnitIndex(L, 3);
    if (target == unit->GetIndex()) {
        lua->ReportError(L, "An unit can not be child of itself");
        return 0;
    }
    // One step past the end grows the array; a script cannot make it grow
    // without bound with one large number.
    if (target != -1 && element > array->Count() + 0xFFFF) {
        lua->ReportError(L, (std::to_string(element) + " is an invalid element number").c_str());
        return 0;
    }
    VLUnitFactory* factory = VLUnitFactory::Instance();
    SUnitClassEntry* cls = factory->GetClass(unit->GetClassIndex());
    // The children list is tried first and may take the write itself.
    if (array == unit->GetChildren() && VLUnit::IsChildrenEntry(cls->attributes[attribute]) &&
        VLChildListWrite::TryWrite(unit, element, target))
        return 0;
    // Changes go to a copy that is stored whole at the end, so a failed CreateUnitRef returns
    // before anything is stored.
    VLUnitRefArray copy(*array);
    if (target == -1) {
        // Removing an element past the end does nothing.
        if (element < copy.Count()) copy.RemoveAt(element);
    } else {
        // Pads with new references until the element exists: with 2 elements, setting element 4
        // adds three (2, 3 and 4) and then targets element 4.
        while (copy.Count() <= element) {
            IVLUnitRef* ref = factory->CreateUnitRef(unit->GetIndex(), &copy.attributeUid);
            if (!ref) return 0;
            copy.Add(ref);
        }
        copy.At(element)->SetTargetIndex(target);
    }
    factory->SetAttributeElement(unit->GetIndex(), attribute, 0, &copy);
    return 0;
}

// ---------------------------------------------------------------- dynamic array attributes

namespace {

void PushDynamicElement(lua_State* L, const DynamicArrayAttribute& entry, size_t i)
{
    if (entry.type == DynamicArrayAttribute::INTEGER) {
        // Elements are stored as 32-bit words; integers are read back as signed.
        lua_pushnumber(L, static_cast<s32>(entry.elements[i]));
    } else {
        float value;
        // Floats are stored as their bit pattern and copied out with memcpy, not converted.
        std::memcpy(&value, &entry.elements[i], sizeof(value));
        lua_pushnumber(L, value);
    }
}

void SetDynamicElement(VLLua* lua, lua_State* L, VLUnit* unit, DynamicArrayAttribute* entry, size_t i)
{
    if (entry->type == DynamicArrayAttribute::INTEGER) {
        // The value is stack position 3 of __newindex, or of the property write that
        // AccessDynamicAttribute handles.
        entry->elements[i] = static_cast<u32>(lua->ToInteger(L, 3));
    } else {
        const float value = static_cast<float>(lua->ToNumber(L, 3));
        std::memcpy(&entry->elements[i], &value, sizeof(value));
    }
    // onChange runs after every single element written.
    if (entry->onChange) entry->onChange(unit, entry->user);
}

} // namespace

int VLLua::AccessDynamicAttribute(lua_State* L, IVLUnit* unit, const char* name, bool read)
{
    VLUnit* object = VLUnit::Of(unit);
    DynamicArrayTable* table = object ? object->ArrayAttributes() : nullptr;
    const int index = table && name ? table->Find(name) : -1;
    DynamicArrayAttribute* entry = table ? table->At(index) : nullptr;
    // 4 means no such attribute, letting ResolveOtherKey go on to class methods.
    if (!entry) return 4;
    if (!read) {
        // A plain write sets element 0 only. An empty attribute ignores it.
        if (!entry->elements.empty()) SetDynamicElement(this, L, object, entry, 0);
        return 0;
    }
    // A single element reads as a number; any other size, 0 included, gives a proxy table.
    if (entry->elements.size() == 1) {
        PushDynamicElement(L, *entry, 0);
        return 0;
    }
    // The proxy holds no values. Its closures keep unit index, attribute index, generation and
    // name.
    lua_newtable(L);
    lua_newtable(L);
    for (int i = 0; i < 2; ++i) {
        lua_pushnumber(L, object->GetIndex());
        lua_pushnumber(L, index);
        lua_pushnumber(L, static_cast<double>(object->Generation()));
        lua_pushstring(L, name);
        lua_pushcclosure(L, i == 0 ? DynamicArrayIndex : DynamicArrayNewIndex, 4);
        lua_setfield(L, -2, i == 0 ? "__index" : "__newindex");
    }
    lua_setmetatable(L, -2);
    return 0;
}

// The element the key names, after finding the unit and the attribute again
// (a table kept by a script may outlive both); null after reporting.
DynamicArrayAttribute* VLLua::FindDynamicElement(lua_State* L, VLUnit** unit, size_t* element)
{
    *unit = CheckLiveUnit(L, static_cast<int>(lua_tonumber(L, lua_upvalueindex(1))), GenerationFromUpvalue(L, 3));
    if (!*unit) return nullptr;
    DynamicArrayTable* table = (*unit)->ArrayAttributes();
    DynamicArrayAttribute* entry = table ? table->At(static_cast<int>(lua_tonumber(L, lua_upvalueindex(2)))) : nullptr;
    const char* name = lua_tostring(L, lua_upvalueindex(4));
    // The name is compared as well, since the stored index may now belong to another attribute.
    if (!entry || !name || entry->name != name) {
        ReportError(L, "Attribute doesn't exist anymore");
        return nullptr;
    }
    // The key truncated toward zero, text that is no number as 0.
    const double i = ToNumber(L, 2);
    // i > -1 lets keys in (-1, 0) truncate to 0. With 3 elements, 2.9 gives element 2 and 3 is
    // reported.
    if (!(i > -1.0 && i < static_cast<double>(entry->elements.size()))) {
        ReportError(L, (std::to_string(ToInteger(L, 2)) + "is an invalid index").c_str());
        return nullptr;
    }
    *element = static_cast<size_t>(i);
    return entry;
}

int VLLua::DynamicArrayIndex(lua_State* L)
{
    VLLua* lua = Instance();
    VLUnit* unit = nullptr;
    size_t element = 0;
    DynamicArrayAttribute* entry = lua ? lua->FindDynamicElement(L, &unit, &element) : nullptr;
    if (!entry) return 0;
    PushDynamicElement(L, *entry, element);
    return 1;
}

int VLLua::DynamicArrayNewIndex(lua_State* L)
{
    VLLua* lua = Instance();
    VLUnit* unit = nullptr;
    size_t element = 0;
    DynamicArrayAttribute* entry = lua ? lua->FindDynamicElement(L, &unit, &element) : nullptr;
    if (entry) SetDynamicElement(lua, L, unit, entry, element);
    return 0;
}

// ---------------------------------------------------------------- objects

int VLLua::PushObject(lua_State* L, LuaObject* object)
{
    // The userdata holds only the pointer. liveObjects_ maps the block's address to the object.
    LuaObject** slot = static_cast<LuaObject**>(lua_newuserdata(L, sizeof(LuaObject*)));
    *slot = object;
    liveObjects_[slot] = object;
    // One metatable per registry, made on first use, carries the __gc.
    if (luaL_newmetatable(L, kObjectMetatable)) {
        lua_pushcfunction(L, ObjectGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    return 0;
}

// Scripts can read the metatable of an object and, through the debug library
// or newproxy, put it or its "__gc" on any userdata: only the blocks this
// binding made, and whose object it has not deleted yet, hold an object.
VLLua::LuaObject* VLLua::ToObject(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    // Looked up by the block's address, so userdata this binding did not make finds nothing.
    const auto found = liveObjects_.find(lua_touserdata(L, index));
    return found == liveObjects_.end() ? nullptr : found->second;
}

int VLLua::ObjectGc(lua_State* L)
{
    VLLua* lua = Instance();
    LuaObject* object = lua ? lua->ToObject(L, 1) : nullptr;
    if (!object) return 0;
    // Forgotten and the slot set to null before the delete, so a second __gc on the same block
    // finds nothing to delete.
    lua->liveObjects_.erase(lua_touserdata(L, 1));
    *static_cast<LuaObject**>(lua_touserdata(L, 1)) = nullptr;
    delete object;
    return 0;
}

// ---------------------------------------------------------------- structures

int VLLua::PushStructure(lua_State* L, const StructureMember* members, int count, const void* data, int size)
{
    if (count < 0) count = 0;
    if (size < 0) size = 0;
    // Layout: header, members, texts, data, each starting on a max_align_t boundary so the
    // placement-constructed strings are aligned.
    const size_t membersAt = AlignUp(sizeof(StructureBlock));
    const size_t textsAt = AlignUp(membersAt + sizeof(StructureMember) * count);
    const size_t dataAt = AlignUp(textsAt + sizeof(std::string) * count);
    u8* raw = static_cast<u8*>(lua_newuserdata(L, dataAt + static_cast<size_t>(size)));
    StructureBlock* block = reinterpret_cast<StructureBlock*>(raw);
    block->count = static_cast<u32>(count);
    block->size = static_cast<u32>(size);
    block->members = reinterpret_cast<StructureMember*>(raw + membersAt);
    block->texts = reinterpret_cast<std::string*>(raw + textsAt);
    block->data = size > 0 ? raw + dataAt : nullptr;
    for (int i = 0; i < count; ++i) {
        block->members[i] = members[i];
        // Each member gets a string, so StructureGc destroys count strings without checking types.
        std::string* text = new (&block->texts[i]) std::string();
        if (members[i].type == STRUCT_MEMBER_TEXT) {
            if (members[i].text) *text = *members[i].text;
            // A text member points to the block's own copy, never to the caller's string.
            block->members[i].text = text;
        }
    }
    if (block->data) {
        // With data bytes but no source, the bytes start as zeros.
        if (data)
            std::memcpy(block->data, data, static_cast<size_t>(size));
        else
            std::memset(block->data, 0, static_cast<size_t>(size));
    }
    const int userdata = lua_gettop(L);
    lua_newtable(L);
    // The block gets its own metatable, holding just __gc, to destroy the strings.
    lua_pushcfunction(L, StructureGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, userdata);

    lua_newtable(L);
    lua_pushvalue(L, userdata);
    lua_setfield(L, -2, "data");
    lua_pushstring(L, kTagField);
    lua_pushnumber(L, TAG_STRUCTURE);
    lua_rawset(L, -3);
    // The closures hold the block itself, so that it lives as long as they
    // do even when a script clears the table's "data".
    lua_newtable(L);
    lua_pushvalue(L, userdata);
    lua_pushcclosure(L, StructureIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, userdata);
    lua_pushcclosure(L, StructureNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    // Only the structure table stays pushed; its "data" field and both closures keep the block
    // alive.
    lua_remove(L, userdata);
    return 0;
}

int VLLua::PushVector3(lua_State* L, const float* xyz)
{
    StructureMember members[3] = {};
    const char* names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        members[i].name = names[i];
        members[i].type = STRUCT_MEMBER_FLOAT;
        // Three float members and no data bytes; a null xyz gives zeros.
        members[i].number = xyz ? xyz[i] : 0.0f;
    }
    return PushStructure(L, members, 3, nullptr, 0);
}

bool VLLua::GetStructure(lua_State* L, int position, StructureView* out)
{
    if (position < 0 && position > LUA_REGISTRYINDEX) position = lua_gettop(L) + position + 1;
    // The block is found through the __index closure's upvalue, not "data", which scripts can
    // clear or replace.
    if (GetTableTag(L, position) != TAG_STRUCTURE || !lua_getmetatable(L, position)) return false;
    lua_getfield(L, -1, "__index");
    const StructureBlock* block = nullptr;
    if (lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 1)) {
        block = static_cast<const StructureBlock*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
    }
    // Pops __index and the metatable. The pointers in out stay good only while the structure
    // lives.
    lua_pop(L, 2);
    if (!block) return false;
    out->members = block->members;
    out->count = static_cast<int>(block->count);
    out->data = block->data;
    out->size = static_cast<int>(block->size);
    return true;
}

int VLLua::StructureGc(lua_State* L)
{
    StructureBlock* block = static_cast<StructureBlock*>(lua_touserdata(L, 1));
    if (!block) return 0;
    // Destroys the strings placed by PushStructure; the memory itself is Lua's.
    for (u32 i = 0; i < block->count; ++i) block->texts[i].~basic_string();
    block->count = 0;
    return 0;
}

int VLLua::StructureIndex(lua_State* L)
{
    StructureBlock* block = static_cast<StructureBlock*>(lua_touserdata(L, lua_upvalueindex(1)));
    VLLua* lua = Instance();
    const char* key = lua_tostring(L, 2);
    const int index = block ? FindMember(block, key) : -1;
    if (index < 0) {
        if (lua) {
            if (lua->scriptHook_) lua->scriptHook_((std::string(key ? key : "") + " : unknown attribute").c_str());
            lua->ReportError(L, (std::string(key ? key : "") + " is not a member of structure").c_str());
        }
        return 0;
    }
    StructureMember& member = block->members[index];
    // The getter runs first and may refresh the member before it is pushed.
    if (member.getter) member.getter(L, &member, index, block->data, static_cast<int>(block->size));
    switch (member.type) {
    case STRUCT_MEMBER_FLOAT: lua_pushnumber(L, member.number); break;
    case STRUCT_MEMBER_TEXT: lua_pushstring(L, member.text ? member.text->c_str() : ""); break;
    // Booleans are pushed as the numbers 1 or 0, not as Lua booleans.
    case STRUCT_MEMBER_BOOL: lua_pushnumber(L, member.integer != 0 ? 1 : 0); break;
    default: lua_pushnumber(L, member.integer); break;
    }
    return 1;
}

int VLLua::StructureNewIndex(lua_State* L)
{
    StructureBlock* block = static_cast<StructureBlock*>(lua_touserdata(L, lua_upvalueindex(1)));
    VLLua* lua = Instance();
    const char* key = lua_tostring(L, 2);
    const int index = block ? FindMember(block, key) : -1;
    // Unknown members are passed to scriptHook_, when set, and then reported as errors.
    if (index < 0 || !lua) {
        if (lua) {
            if (lua->scriptHook_) lua->scriptHook_((std::string(key ? key : "") + " : unknown attribute").c_str());
            lua->ReportError(L, (std::string(key ? key : "") + " is not a member of structure").c_str());
        }
        return 0;
    }
    StructureMember& member = block->members[index];
    switch (member.type) {
    case STRUCT_MEMBER_FLOAT: member.number = static_cast<float>(lua->ToNumber(L, 3)); break;
    case STRUCT_MEMBER_TEXT: {
        const char* text = lua->ToString(L, 3);
        if (member.text) *member.text = text ? text : "";
        break;
    }
    // ToBoolean accepts only real booleans, so s.flag = 1 stores 0.
    case STRUCT_MEMBER_BOOL: member.integer = lua->ToBoolean(L, 3) ? 1 : 0; break;
    default: member.integer = lua->ToInteger(L, 3); break;
    }
    // The setter runs after the member is written, so it sees the new value.
    if (member.setter) member.setter(L, &member, index, block->data, static_cast<int>(block->size));
    return 0;
}

} // namespace vlx
