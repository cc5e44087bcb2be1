#pragma once
// The script method of "ParticleEmitter": unit:SetEmit(on).
struct lua_State;

namespace vlx {

class IVLUnit;

class VLUnitParticleEmitterScriptMethods {
public:
    static void Register(int classIndex);

    // Exactly one argument; anything but true stops the emission.
    static int SetEmit(lua_State* L, IVLUnit* unit, int* results);
};

} // namespace vlx
