#pragma once
// Moves one element of an attribute between a unit and a script's stack, in
// the script form of the attribute's type.
#include "SAttributeEntry.h"

struct lua_State;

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
    // A number attribute given a value that is not one (nor a text Lua reads
    // as one) takes 0: the script is told, at its line, under the name it wrote.
    static void ReportNotNumber(IVLLua* lua, lua_State* L, const SAttributeEntry* entry, const char* label);

private:
    static void PushColour(IVLLua* lua, lua_State* L, u32 colour, int unitIndex, int attributeIndex);
};

} // namespace vlx
