/*
 * Moves attribute values between their stored form and the Lua stack. Push puts one element on the
 * stack according to the attribute's type. Read stores the value at stack position 3, the assigned
 * value, into an element. ReportNotNumber reports a value that cannot be read as a number for a
 * number attribute. A colour goes to Lua as a structure with b, g, r, a and value members, whose
 * getter and setter find the unit and attribute again through a ColourLink on each access and
 * write through the factory.
 */
#include "VLAttributeLuaValue.h"
#include <string>
#include <vector>
#include <lua.hpp>
#include "VLUnit.h"
#include "VLUnitFactory.h"
#include "VLUnitScriptBinding.h"
#include "files/VLValueEncoding.h"
#include "vlx/IVLLua.h"
#include "vlx/VLScriptNumber.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/StructureMember.h"
#include "vlx/VLUnitRefArray.h"

namespace vlx {

namespace {

// What a colour structure keeps: the unit and attribute it shows, found again
// on every access, so that a structure kept by a script never reaches into a
// unit that is gone or into another unit that took its place.
struct ColourLink {
    s32 unitIndex;
    s32 attributeIndex;
    // Taken when the structure is pushed; CurrentColour accepts the unit only while its generation
    // still equals this.
    u64 generation;
};

// A channel's member index is its byte position: for 0x11223344, b is 0x44, g 0x33, r 0x22 and a
// 0x11.
enum ColourMember : int { COLOUR_B = 0, COLOUR_G = 1, COLOUR_R = 2, COLOUR_A = 3, COLOUR_VALUE = 4 };

bool CurrentColour(const ColourLink* link, u32* out)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLUnit* unit = factory ? factory->GetUnitObject(link->unitIndex) : nullptr;
    // A unit index now held by another unit has another generation, so the link no longer
    // resolves.
    if (!unit || unit->Generation() != link->generation) return false;
    SUnitClassEntry* cls = factory->GetClass(unit->GetClassIndex());
    if (!cls || link->attributeIndex < 0 || link->attributeIndex >= static_cast<s32>(cls->attributes.size()))
        return false;
    SAttributeEntry* entry = &cls->attributes[link->attributeIndex];
    void* value = nullptr;
    // Only a colour attribute is read, and only its first 32-bit element.
    if (entry->type != ATTRIBUTE_COLOR || factory->GetValuePointer(entry, unit, &value) != 0 || !value) return false;
    *out = *static_cast<const u32*>(value);
    return true;
}

void ColourGetter(lua_State*, StructureMember* member, int memberIndex, void* data, int size)
{
    u32 colour = 0;
    // When the link no longer resolves, member->integer is left as it was.
    if (!data || size < static_cast<int>(sizeof(ColourLink)) || !CurrentColour(static_cast<ColourLink*>(data), &colour))
        return;
    member->integer = memberIndex == COLOUR_VALUE ? static_cast<s32>(colour)
                                                  : static_cast<s32>((colour >> (8 * memberIndex)) & 0xFF);
}

void ColourSetter(lua_State* L, StructureMember* member, int memberIndex, void* data, int size)
{
    if (!data || size < static_cast<int>(sizeof(ColourLink))) return;
    const ColourLink* link = static_cast<ColourLink*>(data);
    u32 colour = 0;
    // The current colour is read first, so that setting one channel keeps the other three.
    if (!CurrentColour(link, &colour)) {
        if (IVLLua* lua = VLUnitFactory::ScriptBinding()) lua->ReportError(L, "Unit doesn't exist anymore");
        return;
    }
    if (memberIndex == COLOUR_VALUE) {
        colour = static_cast<u32>(member->integer);
    } else {
        const int shift = 8 * memberIndex;
        // For colour 0x11223344, r (shift 16) set to 0x1FF: the mask gives 0x11003344, and only
        // the low byte 0xFF goes in, giving 0x11FF3344.
        colour = (colour & ~(0xFFu << shift)) | ((static_cast<u32>(member->integer) & 0xFFu) << shift);
    }
    // The colour goes back through the factory as element 0, not through the value pointer that
    // was read.
    VLUnitFactory::Instance()->SetAttributeElement(link->unitIndex, link->attributeIndex, 0, &colour);
}

bool TakesNumber(s32 type)
{
    // The number types that ReportNotNumber checks.
    return type == ATTRIBUTE_U32 || type == ATTRIBUTE_S32 || type == ATTRIBUTE_ENUM || type == ATTRIBUTE_COLOR ||
           type == ATTRIBUTE_F32 || type == ATTRIBUTE_F32_ROTATION;
}

const char* KindOf(LuaValueType type)
{
    switch (type) {
    case LUA_VALUE_BOOLEAN: return "a boolean";
    case LUA_VALUE_NIL: return "nil";
    case LUA_VALUE_UNIT: return "a unit";
    default: return "a table or function";
    }
}

// The binding may push a text it pushed before from where it keeps it.
void PushText(IVLLua* lua, lua_State* L, const std::string& text, int unitIndex)
{
    VLUnitScriptBinding* binding = VLUnitScriptBinding::Instance();
    if (binding && binding == lua) {
        binding->PushUnitText(L, unitIndex, text);
    } else {
        lua_pushstring(L, text.c_str());
    }
}

// The assigned value (stack position 3) as a boolean: only true itself is true.
bool ScriptBoolean(lua_State* L) { return lua_type(L, 3) == LUA_TBOOLEAN && lua_toboolean(L, 3); }

} // namespace

void VLAttributeLuaValue::ReportNotNumber(IVLLua* lua, lua_State* L, const SAttributeEntry* entry, const char* label)
{
    // Other types, and a value already typed as a number, are not reported.
    if (!TakesNumber(entry->type) || lua_type(L, 3) == LUA_TNUMBER) return;
    LuaValueType type = LUA_VALUE_OTHER;
    lua->GetType(L, 3, &type);
    // The binding may still call the value a number when Lua's own type check did not.
    if (type == LUA_VALUE_NUMBER) return;
    std::string shown = KindOf(type);
    if (type == LUA_VALUE_STRING) {
        const char* text = lua->ToString(L, 3);
        // Numeric text such as "12" is accepted, and so is a string the binding cannot give as
        // text.
        if (!text || VLValueEncoding::IsNumberText(text)) return;
        shown = std::string("'") + text + "'";
    }
    // Reads, for example, "label : 'abc' is not a number, set to 0".
    lua->ReportError(L, (std::string(label) + " : " + shown + " is not a number, set to 0").c_str());
}

void VLAttributeLuaValue::PushColour(IVLLua* lua, lua_State* L, u32 colour, int unitIndex, int attributeIndex)
{
    static const char* const names[5] = {"b", "g", "r", "a", "value"};
    StructureMember members[5] = {};
    for (int i = 0; i < 5; ++i) {
        members[i].name = names[i];
        members[i].type = STRUCT_MEMBER_INT;
        members[i].integer = i == COLOUR_VALUE ? static_cast<s32>(colour) : static_cast<s32>((colour >> (8 * i)) & 0xFF);
        members[i].getter = ColourGetter;
        members[i].setter = ColourSetter;
    }
    // The generation stays 0 when the factory has no unit at that index.
    ColourLink link{unitIndex, attributeIndex, 0};
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (VLUnit* unit = factory ? factory->GetUnitObject(unitIndex) : nullptr) link.generation = unit->Generation();
    lua->PushStructure(L, members, 5, &link, sizeof(link));
}

int VLAttributeLuaValue::Push(IVLLua* lua, lua_State* L, const SAttributeEntry* entry, void* element,
                              int elementNumber, int unitIndex)
{
    switch (entry->type) {
    case ATTRIBUTE_U32:
    // The value passes through int: 0x80000000 reaches Lua as -2147483648.
    case ATTRIBUTE_ENUM: lua_pushnumber(L, static_cast<int>(*static_cast<u32*>(element))); break;
    case ATTRIBUTE_S32: lua_pushnumber(L, *static_cast<s32*>(element)); break;
    case ATTRIBUTE_F32:
    case ATTRIBUTE_F32_ROTATION: lua_pushnumber(L, *static_cast<float*>(element)); break;
    case ATTRIBUTE_COLOR: PushColour(lua, L, *static_cast<u32*>(element), unitIndex, entry->index); break;
    case ATTRIBUTE_BOOLEAN: lua_pushboolean(L, *static_cast<bool*>(element) ? 1 : 0); break;
    case ATTRIBUTE_FLAGS:
        // Pushes the bit chosen by elementNumber; a number outside 0 to 31 pushes false.
        lua_pushboolean(L, elementNumber >= 0 && elementNumber < 32 &&
                               (*static_cast<u32*>(element) & (1u << elementNumber)) != 0);
        break;
    case ATTRIBUTE_STRING:
    case ATTRIBUTE_PATH:
    case ATTRIBUTE_PATHS: PushText(lua, L, *static_cast<std::string*>(element), unitIndex); break;
    case ATTRIBUTE_UNIT: {
        IVLUnitRef* ref = *static_cast<IVLUnitRef**>(element);
        // A null reference is pushed as unit index -1.
        lua->PushUnit(L, ref ? ref->GetTargetIndex() : -1);
        break;
    }
    case ATTRIBUTE_ARRAY_UNIT:
        lua->PushAttributeArray(L, static_cast<VLUnitRefArray*>(element), unitIndex, static_cast<unsigned>(entry->index));
        break;
    case ATTRIBUTE_ARRAY_STRING: {
        const std::vector<std::string>& texts = *static_cast<std::vector<std::string>*>(element);
        lua->NewTable(L);
        for (size_t i = 0; i < texts.size(); ++i) {
            // The table's keys start at 0.
            lua->PushInteger(L, static_cast<int>(i));
            lua->PushString(L, texts[i].c_str());
            lua->SetTable(L);
        }
        break;
    }
    // Exactly valueSize bytes are shown as hex.
    case ATTRIBUTE_DATA: lua->PushHexString(L, static_cast<const u8*>(element), entry->valueSize); break;
    default: lua->PushNil(L); break;
    }
    return 0;
}

bool VLAttributeLuaValue::Read(IVLLua* lua, lua_State* L, const SAttributeEntry* entry, void* element,
                               int elementNumber)
{
    // A value that ReadNumber stores skips the type switch.
    if (ReadNumber(L, entry, element)) return true;
    switch (entry->type) {
    case ATTRIBUTE_BOOLEAN: *static_cast<bool*>(element) = ScriptBoolean(L); return true;
    case ATTRIBUTE_FLAGS: {
        // A bit number outside 0 to 31 leaves the bits unchanged and reports failure.
        if (elementNumber < 0 || elementNumber >= 32) return false;
        u32& bits = *static_cast<u32*>(element);
        // With bits 0101, elementNumber 1 and the value true, the result is 0111.
        bits = ScriptBoolean(L) ? bits | (1u << elementNumber) : bits & ~(1u << elementNumber);
        return true;
    }
    case ATTRIBUTE_STRING:
    case ATTRIBUTE_PATH:
    case ATTRIBUTE_PATHS:
        // A value the binding cannot give as text keeps the old text, yet still counts as read.
        if (const char* text = lua->ToString(L, 3)) *static_cast<std::string*>(element) = text;
        return true;
    case ATTRIBUTE_UNIT: {
        IVLUnitRef* ref = *static_cast<IVLUnitRef**>(element);
        const int target = lua->GetUnitIndex(L, 3);
        if (ref) ref->SetTargetIndex(target);
        // Fails only when the element has no reference object; the target index is set whatever
        // the value.
        return ref != nullptr;
    }
    case ATTRIBUTE_ARRAY_STRING: lua->ToStringArray(L, 3, static_cast<std::vector<std::string>*>(element)); return true;
    case ATTRIBUTE_DATA:
        lua->ToHexBytes(L, 3, static_cast<u8*>(element), static_cast<int>(entry->valueSize));
        return true;
    // Types not handled here, and number types ReadNumber did not take, report failure.
    default: return false;
    }
}

} // namespace vlx
