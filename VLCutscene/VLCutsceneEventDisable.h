#pragma once
#include "VLCutsceneEventSwitch.h"

namespace vlx {

// Disables its target when entered.
class VLCutsceneEventDisable final : public VLCutsceneEventSwitch {
public:
    VLCutsceneEventDisable() : VLCutsceneEventSwitch(0x90FFEF) {}

    const char* GetKindName() override { return "Disable"; }
    int Update(float time) override;
};

} // namespace vlx
