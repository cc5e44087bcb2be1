#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// The sound module's device.
class IVLSoundDevice : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLSoundDevice;

    // attenuation: 0 full loudness, 100 silent
    virtual int SetMasterVolume(float attenuation) = 0;

protected:
    ~IVLSoundDevice() = default;
};

} // namespace vlx
