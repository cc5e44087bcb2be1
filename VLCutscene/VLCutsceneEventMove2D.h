#pragma once
#include "VLCutsceneEvent.h"
#include "VLCutsceneHelperNode.h"

namespace vlx {

// Moves a 2D unit from where it stood when the event was entered to a target
// point, in whole pixels.
class VLCutsceneEventMove2D final : public VLCutsceneEvent {
public:
    VLCutsceneEventMove2D();

    const char* GetKindName() override { return "Move2D"; }
    int GetParam(int index, VLCutsceneParamValue* out) override;
    int SetParam(int index, const VLCutsceneParamValue* value) override;
    int Update(float time) override;
    int Load(VLCutsceneReader* in) override;
    int Save(VLCutsceneWriter* out) override;
    int GetHelperUnit() override { return node_.Index(); }
    int ReadHelper(int n) override;
    int CopyFrom(IVLCutsceneEvent& source) override;
    int Attach(IVLUnit* timelineUnit) override;

private:
    s32 targetX_ = 0;
    s32 targetY_ = 0;
    s32 startX_ = 0;
    s32 startY_ = 0;
    VLCutsceneHelperNode node_;
};

} // namespace vlx
