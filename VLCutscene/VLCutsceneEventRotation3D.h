#pragma once
#include "VLCutsceneEvent.h"
#include "vlx/VLMath.h"

namespace vlx {

// Turns a 3D unit from its angles when the event was entered to target
// angles. Radians inside, degrees in the parameters.
class VLCutsceneEventRotation3D final : public VLCutsceneEvent {
public:
    VLCutsceneEventRotation3D();

    const char* GetKindName() override { return "Rotation3D"; }
    int GetParam(int index, VLCutsceneParamValue* out) override;
    int SetParam(int index, const VLCutsceneParamValue* value) override;
    int Update(float time) override;
    int Load(VLCutsceneReader* in) override;
    int Save(VLCutsceneWriter* out) override;
    int CopyFrom(IVLCutsceneEvent& source) override;

private:
    VLVector3 goal_;
    VLVector3 from_;
};

} // namespace vlx
