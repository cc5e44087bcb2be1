#pragma once
#include "VLTypes.h"

namespace vlx {

class IVLUnitParticleEmitter;

// One particle of the 3D module's pool. Its emitter gives it a start state;
// from then on it moves, grows and fades by itself from the emitter's shared
// parameters.
class IVLParticle {
public:
    virtual int SetAge(float seconds) = 0;
    // Not owned: the emitter frees its particles before it goes.
    virtual int SetEmitter(IVLUnitParticleEmitter* emitter) = 0;
    virtual int SetLifetime(float seconds) = 0;
    // The colour at birth (0xAARRGGBB); the drawn colour follows on the next Update.
    virtual int SetColor(const u32* color) = 0;
    virtual int SetVelocity(const float* velocity) = 0;
    virtual int SetPosition(const float* position) = 0;
    virtual int SetSize(const float* size) = 0;
    // False once the particle has outlived its lifetime; it is then left as it was.
    virtual bool Update(float dt) = 0;
    virtual ~IVLParticle() = default;
};

} // namespace vlx
