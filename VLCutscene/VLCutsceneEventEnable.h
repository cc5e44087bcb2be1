#pragma once
#include "VLCutsceneEventSwitch.h"

namespace vlx {

// Enables its target when entered.
class VLCutsceneEventEnable final : public VLCutsceneEventSwitch {
public:
    VLCutsceneEventEnable() : VLCutsceneEventSwitch(0x90FFC6) {}

    const char* GetKindName() override { return "Enable"; }
    int Update(float time) override;
};

} // namespace vlx
