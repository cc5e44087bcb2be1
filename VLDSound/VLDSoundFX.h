#pragma once
#include <vector>
#include "vlx/VLIds.h"

namespace vlx {

class IVLAudioBuffer;
class VLDSound;

// Base of the module object of a sound-effect unit: one effect type and the
// parameters applied to every sound that carries it. Answered by the effect
// units' QueryInterface under IID.
class VLDSoundFX {
public:
    static constexpr u64 IID = VLID_VLDSoundFX;
    // Echo, reverb, chorus, compressor, distortion, flanger, gargle.
    static constexpr int kTypeCount = 7;

    // Takes the effect out of every sound that carries it.
    virtual ~VLDSoundFX();
    // Applies the changed parameters to every sound that carries the effect.
    virtual int OnParametersChanged();
    virtual int GetTypeIndex() = 0;
    virtual int ApplyTo(IVLAudioBuffer* buffer) = 0;

    // A sound listed already is not listed twice.
    void AddSound(VLDSound* sound);
    void RemoveSound(VLDSound* sound);
    const std::vector<VLDSound*>& Sounds() const { return sounds_; }

protected:
    std::vector<VLDSound*> sounds_; // not owned, in the order they took the effect
};

} // namespace vlx
