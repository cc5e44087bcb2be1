/*
 * Runs the base update, then switches the target on when entered.
 */
#include "VLCutsceneEventEnable.h"

namespace vlx {

int VLCutsceneEventEnable::Update(float time)
{
    VLCutsceneEvent::Update(time);
    if (Entering()) Switch(true);
    return 0;
}

} // namespace vlx
