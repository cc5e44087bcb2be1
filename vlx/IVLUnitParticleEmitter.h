#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// The face of a ParticleEmitter unit: emission on and off, and the shared
// parameters its particles read while they update.
class IVLUnitParticleEmitter : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLUnitParticleEmitter;

    virtual int StartEmission() = 0;
    // The live particles live on.
    virtual int StopEmission() = 0;
    // Acceleration: three floats.
    virtual const float* GetGravity() = 0;
    // Width and height change over a whole lifetime: two floats.
    virtual const float* GetSizeChange() = 0;
    virtual float GetFadeInTime() = 0;
    virtual float GetFadeOutTime() = 0;
    // 0xAARRGGBB.
    virtual const u32* GetFinalColor() = 0;

protected:
    ~IVLUnitParticleEmitter() = default;
};

} // namespace vlx
