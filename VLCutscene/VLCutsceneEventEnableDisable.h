#pragma once
#include "VLCutsceneEventSwitch.h"

namespace vlx {

// Enables its target when entered and disables it when left.
class VLCutsceneEventEnableDisable final : public VLCutsceneEventSwitch {
public:
    VLCutsceneEventEnableDisable() : VLCutsceneEventSwitch(0x90E4FF) {}

    const char* GetKindName() override { return "EnableDisable"; }
    int Update(float time) override;
};

} // namespace vlx
