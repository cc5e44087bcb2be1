#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLAudioDevice;

// The sound module's output device, for the modules that play movie sound.
class IVLDSound : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLDSound;

    // Null before the device exists.
    virtual IVLAudioDevice* GetDirectSound() = 0;

protected:
    ~IVLDSound() = default;
};

} // namespace vlx
