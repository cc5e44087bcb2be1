#include "VL3DParticleManager.h"
#include <cstdint>

namespace vlx {

VL3DParticleManager::VL3DParticleManager() : freeStack_(kPoolSize)
{
    particles_.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        particles_.emplace_back(i);
        freeStack_[i] = i;
    }
}

IVLParticle* VL3DParticleManager::AllocateParticle()
{
    if (freeCount_ == 0) return nullptr;
    VL3DParticle& particle = particles_[freeStack_[--freeCount_]];
    particle.SetInUse(true);
    return &particle;
}

int VL3DParticleManager::FreeParticle(IVLParticle* particle)
{
    // A foreign pointer or a second free would corrupt the stack and hand one
    // particle to two emitters. The pointer is placed by address so that a
    // foreign object is never treated as a pool particle; null lies outside
    // the pool too.
    const auto first = reinterpret_cast<std::uintptr_t>(static_cast<IVLParticle*>(particles_.data()));
    const auto offset = reinterpret_cast<std::uintptr_t>(particle) - first;
    if (offset % sizeof(VL3DParticle) != 0 || offset / sizeof(VL3DParticle) >= std::size_t(kPoolSize)) return 1;
    VL3DParticle& p = particles_[offset / sizeof(VL3DParticle)];
    if (!p.InUse()) return 1;
    p.SetInUse(false);
    freeStack_[freeCount_++] = p.PoolIndex();
    return 0;
}

} // namespace vlx
