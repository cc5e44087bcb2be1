#pragma once
// Moves one element of an attribute between a unit and a script's stack, in
// the script form of the attribute's type.
#include <lua.hpp>
#include "SAttributeEntry.h"
#include "vlx/VLScriptNumber.h"

namespace vlx {

class IVLLua;

class VLAttributeLuaValue {
public:
    // element is the element's address (the whole value for flags, whose
    // element number is the bit). 0 when a value was pushed.
    static int Push(IVLLua* lua, lua_State* L, const SAttributeEntry* entry, void* element, int elementNumber,
                    int unitIndex);
    // Reads the value at stack position 3 into the element; false when the
    // type takes no value from scripts.
    static bool Read(IVLLua* lua, lua_State* L, const SAttributeEntry* entry, void* element, int elementNumber);
    // Read for the number types, at the writer's place: false, with nothing
    // read, for the other types.
    static bool ReadNumber(lua_State* L, const SAttributeEntry* entry, void* element)
    {
        switch (entry->type) {
        case ATTRIBUTE_U32:
        case ATTRIBUTE_ENUM:
        case ATTRIBUTE_COLOR: *static_cast<u32*>(element) = static_cast<u32>(TruncateToInt(lua_tonumber(L, 3))); return true;
        case ATTRIBUTE_S32: *static_cast<s32*>(element) = TruncateToInt(lua_tonumber(L, 3)); return true;
        case ATTRIBUTE_F32:
        case ATTRIBUTE_F32_ROTATION: *static_cast<float*>(element) = static_cast<float>(lua_tonumber(L, 3)); return true;
        default: return false;
        }
    }
    // A number attribute given a value that is not one (nor a text Lua reads
    // as one) takes 0: the script is told, at its line, under the name it wrote.
    static void ReportNotNumber(IVLLua* lua, lua_State* L, const SAttributeEntry* entry, const char* label);

private:
    static void PushColour(IVLLua* lua, lua_State* L, u32 colour, int unitIndex, int attributeIndex);
};

} // namespace vlx
