#pragma once
#include "vlx/VLTypes.h"

namespace vlaudio {

// The compressor of a voice, worked into its samples as they are handed to
// the mixer. The level is followed on the loudest channel of each frame, an
// envelope rising with the attack time and falling with the release time;
// above the threshold the level is divided down by the ratio (in decibels),
// and the output gain applies to all. The level is read the predelay ahead
// of the sample it scales, within the piece being handed over.
class AlCompressor {
public:
    static constexpr vlx::u32 kType = 3; // the effect type of the buffer interface

    bool On() const { return on_; }
    void SetOn(bool on) { on_ = on; }
    // Gain (dB), attack (ms), release (ms), threshold (dB), ratio, predelay (ms).
    void SetParameters(const float* values, vlx::u32 count);
    // Scales interleaved frames of 8-bit unsigned or 16-bit signed samples;
    // frame 0 of the voice's data starts the envelope from silence.
    void Apply(vlx::u8* frames, vlx::u32 count, vlx::u32 channels, vlx::u32 bitsPerSample, vlx::u64 firstFrame,
               vlx::u32 sampleRate);

private:
    bool on_ = false;
    float gain_ = 0.0f;
    float attack_ = 10.0f;
    float release_ = 200.0f;
    float threshold_ = -20.0f;
    float ratio_ = 3.0f;
    float predelay_ = 4.0f;
    double envelope_ = 0.0; // of full scale
};

} // namespace vlaudio
