#include "VL3DParticle.h"
#include <cmath>
#include "vlx/IVLUnitParticleEmitter.h"

namespace vlx {

namespace {

int Channel(u32 color, int shift) { return static_cast<int>((color >> shift) & 0xFFu); }

u32 WithAlpha(u32 color, int alpha) { return (color & 0x00FFFFFFu) | (static_cast<u32>(alpha) & 0xFFu) << 24; }

// A share of a fade, from 0 to 1 for every finite time; fade times at the
// infinities or a step back in time would otherwise give a share past the
// int range, or no number, to truncate. Not a number gives `none`.
float Share(float share, float none)
{
    if (std::isnan(share)) return none;
    return share < 0 ? 0.0f : share > 1 ? 1.0f : share;
}

} // namespace

int VL3DParticle::SetAge(float seconds)
{
    age_ = seconds;
    return 0;
}

int VL3DParticle::SetEmitter(IVLUnitParticleEmitter* emitter)
{
    emitter_ = emitter;
    return 0;
}

int VL3DParticle::SetLifetime(float seconds)
{
    lifetime_ = seconds;
    return 0;
}

int VL3DParticle::SetColor(const u32* color)
{
    startColor_ = *color;
    return 0;
}

int VL3DParticle::SetVelocity(const float* velocity)
{
    for (int i = 0; i < 3; ++i) velocity_[i] = velocity[i];
    return 0;
}

int VL3DParticle::SetPosition(const float* position)
{
    for (int i = 0; i < 3; ++i) position_[i] = position[i];
    return 0;
}

int VL3DParticle::SetSize(const float* size)
{
    size_[0] = size[0];
    size_[1] = size[1];
    return 0;
}

bool VL3DParticle::Update(float dt)
{
    age_ += dt;
    if (age_ > lifetime_) return false;
    const float* gravity = emitter_->GetGravity();
    for (int i = 0; i < 3; ++i) {
        position_[i] += velocity_[i] * dt + 0.5f * gravity[i] * dt * dt;
        velocity_[i] += gravity[i] * dt;
    }
    // A zero lifetime lives only while no time passes: nothing to spread a change over.
    if (lifetime_ > 0) {
        const float* change = emitter_->GetSizeChange();
        size_[0] += dt * change[0] / lifetime_;
        size_[1] += dt * change[1] / lifetime_;
    }
    UpdateColor(emitter_->GetFadeInTime(), emitter_->GetFadeOutTime(), *emitter_->GetFinalColor());
    return true;
}

void VL3DParticle::UpdateColor(const float fadeIn, const float fadeOut, const u32 finalColor)
{
    if (age_ < fadeIn) {
        color_ = WithAlpha(startColor_, static_cast<int>(Share(age_ / fadeIn, 0) * float(Channel(startColor_, 24))));
        return;
    }
    if (age_ > lifetime_ - fadeOut) {
        color_ = WithAlpha(finalColor,
                           static_cast<int>(Share((lifetime_ - age_) / fadeOut, 0) * float(Channel(finalColor, 24))));
        return;
    }
    const float span = lifetime_ - fadeIn - fadeOut;
    const float t = span > 0 ? Share((age_ - fadeIn) / span, 1) : 1.0f;
    u32 color = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int start = Channel(startColor_, shift);
        const int channel = start + static_cast<int>(t * static_cast<float>(Channel(finalColor, shift) - start));
        color |= (static_cast<u32>(channel) & 0xFFu) << shift;
    }
    color_ = color;
}

} // namespace vlx
