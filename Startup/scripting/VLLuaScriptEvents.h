#pragma once
// Unit script events run in Lua: the states come from the unit factory, the
// calls go through the binding.
#include <string>
#include "units/VLScriptEvents.h"

struct lua_State;

namespace vlx {

class VLLuaScriptEvents : public VLScriptEvents {
public:
    bool HasScriptState(VLUnit* unit) override;
    int CallUnitFunction(VLUnit* unit, const char* name, int count, const SScriptArg* args,
                         SScriptArg* result) override;
    int CallUnitEvent(VLUnit* unit, const char* name, int count, const SScriptArg* args) override;
    int CloseUnitScript(VLUnit* unit) override;
    int LoadUnitScript(VLUnit* unit) override;

private:
    void ReadResult(lua_State* L, SScriptArg* result);

    // A text result lives here until the next call.
    std::string resultText_;
};

} // namespace vlx
