/*
 * Registers SetEmit on the emitter class with the script binding; the handler casts the unit,
 * checks for one argument and turns emission on or off.
 */
#include "VLUnitParticleEmitterScriptMethods.h"
#include "VLUnitParticleEmitter.h"
#include "units/VLUnitScriptBinding.h"

namespace vlx {

void VLUnitParticleEmitterScriptMethods::Register(int classIndex)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    if (!lua || classIndex < 0) return;
    lua->RegisterClassFunction(classIndex, "SetEmit", SetEmit,
                               "(emit): true starts emitting particles, false stops (those in flight live on)");
}

int VLUnitParticleEmitterScriptMethods::SetEmit(lua_State* L, IVLUnit* unit, int*)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    VLUnitParticleEmitter* emitter = dynamic_cast<VLUnitParticleEmitter*>(unit);
    if (!lua || !emitter) return 0;
    // A wrong argument count returns 1 rather than the 0 of the other paths.
    if (lua->CheckArgCount(L, 1, false) != 0) return 1;
    if (lua->ToBoolean(L, 1))
        emitter->StartEmission();
    else
        emitter->StopEmission();
    return 0;
}

} // namespace vlx
