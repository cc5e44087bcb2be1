#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// The sound manager: the global volume.
class IVLSoundManager : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLSoundManager;

protected:
    ~IVLSoundManager() = default;
};

} // namespace vlx
