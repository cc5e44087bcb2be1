#pragma once
#include "vlx/IVLParticle.h"

namespace vlx {

// One particle of the pool: it integrates its motion, growth and colour fade
// from the parameters of the emitter that set it up.
class VL3DParticle : public IVLParticle {
public:
    explicit VL3DParticle(int poolIndex) : poolIndex_(poolIndex) {}

    int SetAge(float seconds) override;
    int SetEmitter(IVLUnitParticleEmitter* emitter) override;
    int SetLifetime(float seconds) override;
    int SetColor(const u32* color) override;
    int SetVelocity(const float* velocity) override;
    int SetPosition(const float* position) override;
    int SetSize(const float* size) override;
    bool Update(float dt) override;

    const float* Position() const { return position_; }
    const float* Velocity() const { return velocity_; }
    const float* Size() const { return size_; }
    u32 Color() const { return color_; }
    float Age() const { return age_; }
    int PoolIndex() const { return poolIndex_; }
    // Whether the particle is handed out; kept by the pool so that a second
    // free cannot give one particle to two emitters.
    bool InUse() const { return inUse_; }
    void SetInUse(bool inUse) { inUse_ = inUse; }

private:
    void UpdateColor(const float fadeIn, const float fadeOut, const u32 finalColor);

    float position_[3] = {0, 0, 0};
    float velocity_[3] = {0, 0, 0};
    float size_[2] = {0, 0};
    u32 startColor_ = 0;
    u32 color_ = 0;
    float age_ = 0;
    float lifetime_ = 0;
    IVLUnitParticleEmitter* emitter_ = nullptr;
    int poolIndex_;
    bool inUse_ = false;
};

} // namespace vlx
