#pragma once
#include "VLCutsceneEvent.h"

namespace vlx {

// Turns a 2D unit from its angle when the event was entered to a target
// angle. Radians inside, degrees in the parameter.
class VLCutsceneEventRotation2D final : public VLCutsceneEvent {
public:
    VLCutsceneEventRotation2D();

    const char* GetKindName() override { return "Rotation2D"; }
    int GetParam(int index, VLCutsceneParamValue* out) override;
    int SetParam(int index, const VLCutsceneParamValue* value) override;
    int Update(float time) override;
    int Load(VLCutsceneReader* in) override;
    int Save(VLCutsceneWriter* out) override;
    int CopyFrom(IVLCutsceneEvent& source) override;

private:
    float goal_ = 0;
    float from_ = 0;
};

} // namespace vlx
