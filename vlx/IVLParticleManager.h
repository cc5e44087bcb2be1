#pragma once
#include "VLIds.h"

namespace vlx {

class IVLParticle;

// The 3D module's pool of particles, shared by every emitter of the process.
// The last particle returned is the next one handed out.
class IVLParticleManager {
public:
    static constexpr u64 IID = VLID_IVLParticleManager;
    static constexpr int kPoolSize = 10000;

    // A particle as it was left (the caller sets every field), or null when none is free.
    virtual IVLParticle* AllocateParticle() = 0;
    // Each particle is given back once; what did not come from the pool is refused.
    virtual int FreeParticle(IVLParticle* particle) = 0;
    virtual ~IVLParticleManager() = default;
};

} // namespace vlx
