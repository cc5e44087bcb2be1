#pragma once
#include "VLCutsceneEventLuaEvent.h"

namespace vlx {

// Holds the Timeline from its start for as long as its call ("Event") answers true.
class VLCutsceneEventWait final : public VLCutsceneEventLuaEvent {
public:
    VLCutsceneEventWait();

    const char* GetKindName() override { return "Wait"; }
    int Update(float time) override;
};

} // namespace vlx
