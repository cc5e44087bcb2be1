/*
 * Runs the base update, then switches the target off when entered.
 */
#include "VLCutsceneEventDisable.h"

namespace vlx {

int VLCutsceneEventDisable::Update(float time)
{
    VLCutsceneEvent::Update(time);
    if (Entering()) Switch(false);
    return 0;
}

} // namespace vlx
