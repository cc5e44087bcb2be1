#pragma once
#include <vector>
#include "VL3DParticle.h"
#include "vlx/IVLParticleManager.h"
#include "vlx/Singleton.h"

namespace vlx {

// The fixed pool of particles that every emitter of the process shares. Free
// particles wait on a stack: handing out and taking back are one step each,
// and nothing is allocated after the pool is built.
class VL3DParticleManager : public IVLParticleManager, public Singleton<VL3DParticleManager> {
public:
    VL3DParticleManager();

    IVLParticle* AllocateParticle() override;
    // 0, or 1 for a particle that is not handed out from this pool.
    int FreeParticle(IVLParticle* particle) override;

    int FreeCount() const { return freeCount_; }

private:
    std::vector<VL3DParticle> particles_;
    std::vector<int> freeStack_;
    int freeCount_ = kPoolSize;
};

} // namespace vlx
