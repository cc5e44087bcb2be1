/*
 * Asks its call on entering and then at each update until Hold answers false, after which updates
 * do nothing.
 */
#include "VLCutsceneEventWait.h"

namespace vlx {

VLCutsceneEventWait::VLCutsceneEventWait() : VLCutsceneEventLuaEvent(0xFF1234) { ClearUnitParam(); }

int VLCutsceneEventWait::Update(float time)
{
    VLCutsceneEvent::Update(time);
    if (!Entering() && !waiting_) return 0;
    waiting_ = Hold(eventCall_);
    return 0;
}

} // namespace vlx
