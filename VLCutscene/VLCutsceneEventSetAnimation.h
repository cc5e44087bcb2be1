#pragma once
#include "VLCutsceneEvent.h"

namespace vlx {

// Starts an animation of a mesh, by name, on its channel 0 when entered.
class VLCutsceneEventSetAnimation final : public VLCutsceneEvent {
public:
    VLCutsceneEventSetAnimation();

    const char* GetKindName() override { return "SetAnimation"; }
    int GetParam(int index, VLCutsceneParamValue* out) override;
    int SetParam(int index, const VLCutsceneParamValue* value) override;
    int Update(float time) override;
    int Load(VLCutsceneReader* in) override;
    int Save(VLCutsceneWriter* out) override;
    int CopyFrom(IVLCutsceneEvent& source) override;

private:
    std::string animation_;
    u32 loops_ = 0;
    std::string loopsText_;
};

} // namespace vlx
