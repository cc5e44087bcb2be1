#pragma once
#include <string>
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLSound;

// The sound module's device.
class IVLSoundDevice : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLSoundDevice;

    // 0 with a new sound in *out (the caller releases it), 1 with *out null
    // when the file cannot be read. Every call makes a new sound.
    virtual int GetSound(const std::string& name, IVLSound** out, bool stream) = 0;
    // attenuation: 0 full loudness, 100 silent
    virtual int SetMasterVolume(float attenuation) = 0;

protected:
    virtual ~IVLSoundDevice() = default;
};

} // namespace vlx
