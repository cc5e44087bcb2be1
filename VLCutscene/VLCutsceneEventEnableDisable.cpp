/*
 * Runs the base update, switches the target on when entered, off when left.
 */
#include "VLCutsceneEventEnableDisable.h"

namespace vlx {

int VLCutsceneEventEnableDisable::Update(float time)
{
    VLCutsceneEvent::Update(time);
    if (Entering()) Switch(true);
    if (Leaving()) Switch(false);
    return 0;
}

} // namespace vlx
