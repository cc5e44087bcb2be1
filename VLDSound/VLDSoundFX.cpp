/*
 * Tracks which sounds carry an effect and pushes changes to them: destruction has each sound drop
 * the effect, and a parameter change has each sound reapply it.
 */
#include "VLDSoundFX.h"
#include <algorithm>
#include "VLDSound.h"

namespace vlx {

VLDSoundFX::~VLDSoundFX()
{
    // The loop runs over a copy, so it stays valid even if a sound's RemoveEffect edits sounds_.
    const std::vector<VLDSound*> carriers = sounds_;
    for (VLDSound* sound : carriers) sound->RemoveEffect(this);
    sounds_.clear();
}

int VLDSoundFX::OnParametersChanged()
{
    const std::vector<VLDSound*> carriers = sounds_;
    for (VLDSound* sound : carriers) sound->ReapplyEffect(this);
    return 0;
}

void VLDSoundFX::AddSound(VLDSound* sound)
{
    if (std::find(sounds_.begin(), sounds_.end(), sound) == sounds_.end()) sounds_.push_back(sound);
}

void VLDSoundFX::RemoveSound(VLDSound* sound)
{
    auto found = std::find(sounds_.begin(), sounds_.end(), sound);
    if (found != sounds_.end()) sounds_.erase(found);
}

} // namespace vlx
