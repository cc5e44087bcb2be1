#pragma once
#include "vlx/VLTypes.h"

namespace vlaudio {

// The gargle of a voice: its level swings between full and silent `rate`
// times a second, along a triangle or a square. The mixer's ring modulator
// knows no triangle, and the gargle keeps nothing from one sample to the
// next, so it is worked into the samples as they are handed to the mixer,
// counted from the start of the voice's data.
class AlGargle {
public:
    static constexpr vlx::u32 kType = 6; // the effect type of the buffer interface

    bool On() const { return on_; }
    void SetOn(bool on) { on_ = on; }
    // Rate in Hz, then the wave shape: 0 triangle, 1 square.
    void SetParameters(const float* values, vlx::u32 count);
    // Scales interleaved frames of 8-bit unsigned or 16-bit signed samples,
    // the first being frame `firstFrame` of the voice's data.
    void Apply(vlx::u8* frames, vlx::u32 count, vlx::u32 channels, vlx::u32 bitsPerSample, vlx::u64 firstFrame,
               vlx::u32 sampleRate) const;

private:
    bool on_ = false;
    vlx::u32 rate_ = 20;
    bool square_ = false;
};

} // namespace vlaudio
