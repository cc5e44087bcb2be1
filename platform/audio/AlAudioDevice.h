#pragma once
#include <AL/alc.h>
#include "vlx/IVLAudioDevice.h"

namespace vlaudio {

// The audio device on OpenAL Soft: one device and its context, made current
// for the whole process. Listener at the origin, no distance model, no Doppler,
// no HRTF: the voices are placed by gains alone.
class AlAudioDevice : public vlx::IVLAudioDevice {
public:
    // Null when no device opens.
    static AlAudioDevice* Open(bool loopback);
    ~AlAudioDevice() override;

    int GetCaps(vlx::VLAudioCaps* out) override;
    int CreateBuffer(const vlx::VLAudioBufferDesc& desc, vlx::IVLAudioBuffer** out) override;

    // False unless the device is a loopback device.
    bool Render(short* out, unsigned frames);

private:
    AlAudioDevice(ALCdevice* device, ALCcontext* context, bool loopback);

    ALCdevice* device_;
    ALCcontext* context_;
    bool loopback_;
    bool effects_;
};

} // namespace vlaudio
