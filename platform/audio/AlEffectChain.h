#pragma once
#include <AL/al.h>
#include <vector>
#include "vlx/VLTypes.h"

namespace vlaudio {

// The effects of one voice on the mixer's effect extension: one effect slot
// per effect type, fed by a send of each of the voice's sources. The
// original's serial chain becomes parallel sends; what an effect keeps of
// the dry signal multiplies into the voice's direct path.
class AlEffectChain {
public:
    // Echo, reverb, chorus, compressor, distortion, flanger, gargle. The
    // compressor and the gargle are worked into the samples instead
    // (AlCompressor, AlGargle): the mixer's have none of their parameters.
    static constexpr vlx::u32 kTypes = 7;
    static bool IsMixerEffect(vlx::u32 type) { return type < kTypes && type != 3 && type != 6; }

    ~AlEffectChain() { Clear(); }

    // Replaces the installed effects, types of no mixer effect left out;
    // false (and none installed) when the mixer has no slot or send left.
    bool Install(const ALuint* sources, vlx::u32 count, const vlx::u32* types);
    void Clear();
    // False when no effect of the type is installed.
    bool SetParameters(vlx::u32 type, const float* values, vlx::u32 count);
    bool Empty() const { return effects_.empty(); }

private:
    struct Effect {
        vlx::u32 type = 0;
        ALuint effect = 0;
        ALuint slot = 0;
        ALuint sendFilter = 0;
        float dry = 1.0f;
    };

    void Configure(Effect& effect, const float* values, vlx::u32 count);
    void ApplyDry();

    ALuint sources_[2] = {0, 0};
    ALuint directFilter_ = 0;
    std::vector<Effect> effects_;
};

} // namespace vlaudio
