#pragma once
#include "VLCutsceneEvent.h"

namespace vlx {

// The common part of the events that switch their target on and off: a
// stored part of a version and, in the oldest records, the target's UID.
class VLCutsceneEventSwitch : public VLCutsceneEvent {
public:
    explicit VLCutsceneEventSwitch(u32 colour) : VLCutsceneEvent(colour, "Unit") {}

    int Load(VLCutsceneReader* in) override;
    int Save(VLCutsceneWriter* out) override;

protected:
    void Switch(bool enabled);
};

} // namespace vlx
