#pragma once
#include "IVLUnit.h"
#include "VLIds.h"

namespace vlx {

// A unit that plays one sound file through the sound module. Play, Stop and
// Pause answer 1 while the unit has no sound loaded.
class IVLUnitSound : public virtual IVLUnit {
public:
    static constexpr u64 IID = VLID_IVLUnitSound;

    virtual int Play() = 0;
    // Rewinds: the next Play starts at the beginning.
    virtual int Stop() = 0;
    // Keeps the position for the next Play.
    virtual int Pause() = 0;
    // Whether the loaded sound keeps a copy of its data for ReadPlayingData.
    virtual int SetAllowReading(bool allow) = 0;
    // volume: 0 silent to 1 full loudness.
    virtual int SetVolume(float volume) = 0;

protected:
    ~IVLUnitSound() = default;
};

} // namespace vlx
