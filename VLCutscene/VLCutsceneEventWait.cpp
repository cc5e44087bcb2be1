#include "VLCutsceneEventWait.h"

namespace vlx {

VLCutsceneEventWait::VLCutsceneEventWait() : VLCutsceneEventLuaEvent(0xFF1234) { ClearUnitParam(); }

int VLCutsceneEventWait::Reset()
{
    holding_ = false;
    return VLCutsceneEventLuaEvent::Reset();
}

int VLCutsceneEventWait::Update(float time)
{
    VLCutsceneEvent::Update(time);
    if (!Entering() && !holding_) return 0;
    holding_ = Hold(eventCall_);
    return 0;
}

} // namespace vlx
