/*
 * Gives scripts the members every unit shares, whatever its class: Register hands the binding the
 * methods, properties and constants, and each callback then works on the unit the binding passes
 * in and on the Lua stack. Methods set *results to the number of values they pushed, while
 * ClassName and VLXPath report a write and answer 1. Attributes answers a proxy table whose
 * lookups go to AttributesIndex; reading Attributes[n] stores n - 1 as the factory's current
 * attribute and answers a second proxy, through which AttributeIndex and AttributeNewIndex reach
 * that attribute. That number lives in the factory, not in the proxy, so CurrentAttribute checks
 * it again against the class of each proxy's unit.
 */
#include "VLUnitScriptMethods.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include "VLUnit.h"
#include "VLUnitFactory.h"
#include "VLUnitScriptBinding.h"
#include "core/HostCore.h"
#include "files/VLSerialize.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnitRef.h"

namespace vlx {

namespace {

const SLuaClassConstant kConstants[] = {
    {"TYPE_ATTRIBUTE_INTEGER", 0, "0"}, {"TYPE_ATTRIBUTE_FLOAT", 0, "1"},      {"TYPE_ATTRIBUTE_STRING", 0, "2"},
    {"TYPE_ATTRIBUTE_ARRAY_UNIT", 0, "3"}, {"TYPE_ATTRIBUTE_BOOLEAN", 0, "4"}, {"TYPE_ATTRIBUTE_UNIT", 0, "5"},
    {"TYPE_ATTRIBUTE_CUSTOM", 0, "6"},   {nullptr, 0, nullptr},
};

void Report(lua_State* L, const std::string& text)
{
    if (VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance()) lua->ReportError(L, text.c_str());
}

} // namespace

void VLUnitScriptMethods::Register(int classIndex)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    if (!lua || classIndex < 0) return;
    lua->RegisterClassFunction(classIndex, "UpdateInitialState", UpdateInitialState,
                               "(): records the unit's present saved values as its initial state, the one a copy "
                               "(VLUnitFactory.CopyUnit) starts from and the editor restores when play stops");
    lua->RegisterClassFunction(classIndex, "IsNull", IsNull,
                               "() -> false; true for the null unit (as VLUnitFactory.GetUnit gives for none); on a "
                               "unit that has closed, reading IsNull is the script error \"Unit doesn't exist "
                               "anymore\"");
    lua->RegisterClassFunction(classIndex, "ReorderChildrenIndex", ReorderChildrenIndex,
                               "(positions [, toBack]): positions is a table of 1-based places in Children; those "
                               "children move, in the table's order, to the front (to the back when toBack is true)");
    lua->RegisterClassFunction(classIndex, "ReorderChildrenUnit", ReorderChildrenUnit,
                               "(indexes [, toBack]): as ReorderChildrenIndex, the children named by a table of unit "
                               "indexes (unit.Index)");
    lua->RegisterClassFunction(classIndex, "IsPointInside", IsPointInside,
                               "(x, y) -> boolean: true when the screen point lies on the unit as the mouse picks it");
    lua->RegisterClassProperty(classIndex, "ClassName", ClassName, "the class's name, text; read-only");
    lua->RegisterClassProperty(classIndex, "Attributes", Attributes,
                               "a table of the unit's attributes: Attributes.Size is their number, Attributes[n] "
                               "(1-based) has Name, Type (a TYPE_ATTRIBUTE_* constant) and Value, the only field a "
                               "script can set; the objects follow the last Attributes[n] read; of an attribute of "
                               "several elements Value reads and sets the first (X of Position), of a flags attribute "
                               "bit 0 (CloseOnDisable of Flags)");
    lua->RegisterClassProperty(classIndex, "VLXPath", VLXPath,
                               "the path of the vlx file the unit came from, empty for none; read-only");
    lua->RegisterClassConstants(classIndex, kConstants);
}

// Types that differ in storage can share a script type: flags and colours read as integers (0),
// rotations as floats (1), paths as text (2); a type not listed, ATTRIBUTE_DATA or ATTRIBUTE_PATHS
// for instance, falls to 6.
int VLUnitScriptMethods::ScriptType(int attributeType)
{
    switch (attributeType) {
    case ATTRIBUTE_U32:
    case ATTRIBUTE_S32:
    case ATTRIBUTE_FLAGS:
    case ATTRIBUTE_COLOR:
    case ATTRIBUTE_ENUM: return 0;
    case ATTRIBUTE_F32:
    case ATTRIBUTE_F32_ROTATION: return 1;
    case ATTRIBUTE_PATH:
    case ATTRIBUTE_STRING: return 2;
    case ATTRIBUTE_ARRAY_UNIT: return 3;
    case ATTRIBUTE_BOOLEAN: return 4;
    case ATTRIBUTE_UNIT: return 5;
    default: return 6;
    }
}

// ---------------------------------------------------------------- methods

int VLUnitScriptMethods::IsNull(lua_State* L, IVLUnit* unit, int* results)
{
    // With no unit nothing is pushed and *results is not written.
    if (!unit) return 0;
    lua_pushboolean(L, 0);
    *results = 1;
    return 0;
}

int VLUnitScriptMethods::UpdateInitialState(lua_State*, IVLUnit* unit, int*)
{
    // The image is taken through the factory and the unit is then marked modified; without the
    // VLUnit object or the factory the call does nothing.
    VLUnit* object = VLUnit::Of(unit);
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (!object || !factory) return 0;
    factory->TakeUnitImage(object, true, nullptr);
    object->SetModified();
    return 0;
}

// Builds the new order in three passes over positions and the old list, then replaces the list.
// Example: children A, B, C, D and positions {3, 1}: listed marks C and A, so the order is C, A,
// then the unlisted B, D; with toBack it is B, D, C, A.
void VLUnitScriptMethods::ReorderChildren(VLUnit* unit, const std::vector<int>& positions, bool toBack)
{
    VLUnitRefArray* children = unit->GetChildren();
    const int n = children->Count();
    // Marks the children named by a valid position, so the pass over the old list adds only the
    // others, in their old order.
    std::vector<bool> listed(static_cast<size_t>(n), false);
    for (int p : positions)
        if (p >= 1 && p <= n) listed[p - 1] = true;
    std::vector<IVLUnitRef*> order;
    if (!toBack)
        for (int p : positions)
            if (p >= 1 && p <= n) order.push_back(children->At(p - 1));
    for (int i = 0; i < n; ++i)
        if (!listed[i]) order.push_back(children->At(i));
    if (toBack)
        for (int p : positions)
            if (p >= 1 && p <= n) order.push_back(children->At(p - 1));
    // The new list takes the old one's owner and attributeUid and a clone of each reference in the
    // new order, a null clone being left out; it is then assigned over the old list.
    VLUnitRefArray fresh;
    fresh.owner = children->owner;
    fresh.attributeUid = children->attributeUid;
    for (IVLUnitRef* ref : order)
        if (IVLUnitRef* copy = ref->Clone()) fresh.Add(copy);
    *children = fresh;
}

// Argument 1 must convert to an integer array; toBack is false unless a second argument is on the
// stack and ToBoolean finds it true. A failed check or conversion reorders nothing.
int VLUnitScriptMethods::ReorderChildrenIndex(lua_State* L, IVLUnit* unit, int*)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    VLUnit* object = VLUnit::Of(unit);
    if (!lua || !object || lua->CheckArgCount(L, 1, true) != 0) return 0;
    std::vector<int> positions;
    if (lua->ToIntArray(L, 1, &positions) != 0) return 0;
    ReorderChildren(object, positions, lua_gettop(L) >= 2 && lua->ToBoolean(L, 2));
    return 0;
}

int VLUnitScriptMethods::ReorderChildrenUnit(lua_State* L, IVLUnit* unit, int*)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    VLUnit* object = VLUnit::Of(unit);
    if (!lua || !object || lua->CheckArgCount(L, 1, true) != 0) return 0;
    std::vector<unsigned> indexes;
    if (lua->ToUIntArray(L, 1, &indexes) != 0) return 0;
    VLUnitRefArray* children = object->GetChildren();
    std::vector<int> positions;
    // Each unit index turns into the 1-based place of the first child targeting that index; an
    // index no child targets is dropped. Example: children targeting units 7, 3, 9 and indexes {9,
    // 4} give positions {3}, so the order becomes 9, 7, 3.
    for (unsigned index : indexes) {
        for (int i = 0; i < children->Count(); ++i) {
            if (children->At(i)->GetTargetIndex() == static_cast<int>(index)) {
                positions.push_back(i + 1);
                break;
            }
        }
    }
    ReorderChildren(object, positions, lua_gettop(L) >= 2 && lua->ToBoolean(L, 2));
    return 0;
}

int VLUnitScriptMethods::IsPointInside(lua_State* L, IVLUnit* unit, int* results)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    if (!lua || !unit || lua->CheckArgCount(L, 2, false) != 0) return 0;
    const int point[2] = {lua->ToInteger(L, 1), lua->ToInteger(L, 2)};
    IVLSceneManager* scene = HostQuery<IVLSceneManager>();
    float distance = 0.0f;
    lua_pushboolean(L, scene && scene->HitTestUnit(unit, point, false, &distance, nullptr));
    *results = 1;
    return 0;
}

// ---------------------------------------------------------------- properties

int VLUnitScriptMethods::ClassName(lua_State* L, IVLUnit* unit, bool read)
{
    // A write is reported and answers 1; a read of a unit that is not a VLUnit gives empty text.
    if (!read) {
        Report(L, "ClassName is a read-only attribute");
        return 1;
    }
    VLUnit* object = VLUnit::Of(unit);
    lua_pushstring(L, object ? object->ClassName().c_str() : "");
    return 0;
}

int VLUnitScriptMethods::VLXPath(lua_State* L, IVLUnit* unit, bool read)
{
    if (!read) {
        Report(L, "VLXPath is a read-only attribute");
        return 1;
    }
    VLUnit* object = VLUnit::Of(unit);
    VLSerialize* serialize = VLSerialize::Instance();
    const int vlx = object ? object->VlxIndex() : -1;
    // The vlx index is used only when it names an existing entry: with two entries, index 2, or
    // the -1 given for no object, yields empty text.
    const bool known = serialize && vlx >= 0 && vlx < serialize->GetVLXCount();
    lua_pushstring(L, known ? serialize->GetVLXEntry(vlx)->path.c_str() : "");
    return 0;
}

// The read flag is not looked at; the proxy routes reads to AttributesIndex and writes to
// IgnoreWrite, so Attributes[1] = x changes nothing. Without a binding or a unit the call answers
// 1 without a report.
int VLUnitScriptMethods::Attributes(lua_State* L, IVLUnit* unit, bool)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    if (!lua || !unit) return 1;
    lua->PushUnitProxy(L, unit->GetIndex(), AttributesIndex, IgnoreWrite);
    return 0;
}

// ---------------------------------------------------------------- attribute tables

VLUnit* VLUnitScriptMethods::ProxyUnit(lua_State* L)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    if (!lua) return nullptr;
    // The unit is found anew from the proxy's upvalues on each access, the second converted to
    // u64; CheckLiveUnit answers the unit or null.
    return lua->CheckLiveUnit(L, lua->GetUpvalueIndex(L), static_cast<u64>(lua_tonumber(L, lua_upvalueindex(2))));
}

int VLUnitScriptMethods::IgnoreWrite(lua_State*) { return 0; }

// Keys arrive as text: lua_tostring turns the number key of Attributes[3] into "3". Size answers
// the class's attribute count; any other key is parsed as a base-10 integer, so "3x" gives 3 and
// "x" gives 0, which is out of range.
int VLUnitScriptMethods::AttributesIndex(lua_State* L)
{
    VLUnit* unit = ProxyUnit(L);
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (!unit || !factory) return 0;
    const SUnitClassEntry* cls = factory->GetClass(unit->GetClassIndex());
    const int size = cls ? static_cast<int>(cls->attributes.size()) : 0;
    const char* key = lua_tostring(L, 2);
    if (key && std::strcmp(key, "Size") == 0) {
        lua_pushnumber(L, size);
        return 1;
    }
    const long n = key ? std::strtol(key, nullptr, 10) : 0;
    if (n < 1 || n > size) {
        Report(L, "Attribute index out of range");
        return 0;
    }
    // Example: with 5 attributes, Attributes[5] stores 4. A later Attributes[m] on any unit
    // changes what an attribute object already handed out addresses.
    factory->SetCurrentAttribute(static_cast<int>(n - 1));
    VLUnitScriptBinding::Instance()->PushUnitProxy(L, unit->GetIndex(), AttributeIndex, AttributeNewIndex);
    return 1;
}

bool VLUnitScriptMethods::CurrentAttribute(lua_State* L, VLUnit* unit, int* attribute)
{
    // The number was chosen for whichever unit was looked up last: it is
    // checked again against this unit's class.
    VLUnitFactory* factory = VLUnitFactory::Instance();
    const SUnitClassEntry* cls = factory->GetClass(unit->GetClassIndex());
    *attribute = factory->GetCurrentAttribute();
    // Example: attribute 7 chosen through a unit whose class has 10 attributes, then used through
    // a unit whose class has 5: 7 is not below 5, so the access is reported.
    if (cls && *attribute >= 0 && *attribute < static_cast<int>(cls->attributes.size())) return true;
    Report(L, "Attribute index out of range");
    return false;
}

int VLUnitScriptMethods::AttributeIndex(lua_State* L)
{
    VLUnit* unit = ProxyUnit(L);
    int attribute = -1;
    if (!unit || !CurrentAttribute(L, unit, &attribute)) return 0;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    const SAttributeEntry& entry = factory->GetClass(unit->GetClassIndex())->attributes[attribute];
    const char* key = lua_tostring(L, 2);
    const std::string name = key ? key : "";
    if (name == "Name") {
        lua_pushstring(L, entry.name.c_str());
    } else if (name == "Type") {
        lua_pushnumber(L, ScriptType(entry.type));
    } else if (name == "Value") {
        // Value is whatever PushAttributeValue leaves on the stack; comparing the stack height
        // before and after answers 0 values when it pushed nothing.
        const int top = lua_gettop(L);
        factory->PushAttributeValue(L, unit, attribute);
        return lua_gettop(L) > top ? 1 : 0;
    } else {
        Report(L, name + " is invalid");
        return 0;
    }
    return 1;
}

int VLUnitScriptMethods::AttributeNewIndex(lua_State* L)
{
    VLUnit* unit = ProxyUnit(L);
    int attribute = -1;
    if (!unit || !CurrentAttribute(L, unit, &attribute)) return 0;
    const char* key = lua_tostring(L, 2);
    const std::string name = key ? key : "";
    // Only Value can be assigned, through SetAttributeFromLuaByIndex with the Lua state and
    // attribute number; any other key is reported.
    if (name == "Value")
        VLUnitFactory::Instance()->SetAttributeFromLuaByIndex(L, unit, attribute);
    else
        Report(L, name + " is invalid");
    return 0;
}

} // namespace vlx
