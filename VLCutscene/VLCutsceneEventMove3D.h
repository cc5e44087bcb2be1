#pragma once
#include "VLCutsceneEvent.h"
#include "VLCutsceneHelperNode.h"
#include "vlx/VLMath.h"

namespace vlx {

// Moves a 3D unit from where it stood when the event was entered to a target point.
class VLCutsceneEventMove3D final : public VLCutsceneEvent {
public:
    VLCutsceneEventMove3D();

    const char* GetKindName() override { return "Move3D"; }
    int GetParam(int index, VLCutsceneParamValue* out) override;
    int SetParam(int index, const VLCutsceneParamValue* value) override;
    int BuildDisplayName(int unitIndex) override;
    int Update(float time) override;
    int Reset() override;
    int Load(VLCutsceneReader* in) override;
    int Save(VLCutsceneWriter* out) override;
    int GetHelperUnit() override { return node_.Index(); }
    int ReadHelper(int n) override;
    int CopyFrom(IVLCutsceneEvent& source) override;
    int Attach(IVLUnit* timelineUnit) override;

private:
    VLVector3 goal_;
    VLVector3 from_;
    // Whether the clock has reached the target unit since the last reset
    // (until then, choosing a target takes over its position).
    bool targetSeen_ = false;
    VLCutsceneHelperNode node_;
};

} // namespace vlx
