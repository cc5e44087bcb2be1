#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLSoundManagerListener;

// The sound manager: the global volume of the game, 0 to 1.
class IVLSoundManager : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLSoundManager;

    // Appends the listener unless it is in the list already.
    virtual int AddListener(IVLSoundManagerListener* listener) = 0;
    virtual int RemoveListener(IVLSoundManagerListener* listener) = 0;
    virtual float GetGlobalVolume() = 0;

protected:
    ~IVLSoundManager() = default;
};

} // namespace vlx
