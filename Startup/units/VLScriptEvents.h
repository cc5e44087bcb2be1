#pragma once
// Where units raise their script events. The Lua binding implements it; until
// one is installed with VLUnitFactory::SetScriptEvents no unit has a script.
#include "vlx/SScriptArg.h"

namespace vlx {

class VLUnit;

class VLScriptEvents {
public:
    // Whether the unit has a script state to call.
    virtual bool HasScriptState(VLUnit* unit) = 0;
    // Calls the named function of the unit's script with the arguments; 0
    // when the function ran, otherwise the function is missing or failed.
    // A given result receives the last value returned.
    virtual int CallUnitFunction(VLUnit* unit, const char* name, int count, const SScriptArg* args,
                                 SScriptArg* result) = 0;
    // CallUnitFunction with numbers and booleans for arguments and no result
    // asked: a binding may take a shorter way for it.
    virtual int CallUnitEvent(VLUnit* unit, const char* name, int count, const SScriptArg* args)
    {
        return CallUnitFunction(unit, name, count, args, nullptr);
    }
    // Closes the unit's own script state, if any.
    virtual int CloseUnitScript(VLUnit* unit) = 0;
    // Makes the unit's script state anew from its script.
    virtual int LoadUnitScript(VLUnit* unit) = 0;

protected:
    ~VLScriptEvents() = default;
};

} // namespace vlx
