#pragma once
#include "VLTypes.h"

namespace vlx {

class IVLAudioBuffer;

// Buffer capability flags, with the values of the sound module's format.
enum VLAudioBufferFlags : u32 {
    VL_AUDIO_LOCSOFTWARE = 0x8,
    VL_AUDIO_CTRLFREQUENCY = 0x20,
    VL_AUDIO_CTRLPAN = 0x40,
    VL_AUDIO_CTRLVOLUME = 0x80,
    VL_AUDIO_CTRLFX = 0x200,
};

// What a buffer is made from: PCM only (format tag 1).
struct VLAudioBufferDesc {
    u32 flags = 0;
    u32 bytes = 0;
    u16 formatTag = 1;
    u16 channels = 0;
    u32 sampleRate = 0;
    u32 bytesPerSecond = 0;
    u16 blockAlign = 0;
    u16 bitsPerSample = 0;
    // True for a ring that is rewritten while it plays; false for a sound
    // that sits in the buffer whole.
    bool streamed = false;
};

struct VLAudioCaps {
    u32 minSecondaryRate = 0;
    u32 maxSecondaryRate = 0;
};

// The sound output device of the process. There is at most one; the sound
// module owns it and hands it to the movie modules.
class IVLAudioDevice {
public:
    virtual int GetCaps(VLAudioCaps* out) = 0;
    // 0 with a buffer of count 1, or a VLAudioResult code with *out null.
    virtual int CreateBuffer(const VLAudioBufferDesc& desc, IVLAudioBuffer** out) = 0;
    virtual ~IVLAudioDevice() = default;
};

} // namespace vlx
