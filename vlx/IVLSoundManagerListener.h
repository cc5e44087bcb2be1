#pragma once

namespace vlx {

// Told after every change of the global volume; reads the new value with
// IVLSoundManager::GetGlobalVolume.
class IVLSoundManagerListener {
public:
    virtual void OnGlobalVolumeChanged() = 0;

protected:
    ~IVLSoundManagerListener() = default;
};

} // namespace vlx
