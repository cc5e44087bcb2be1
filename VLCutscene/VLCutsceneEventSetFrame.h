/*
 * Declares the sprite frame event. Its frame number and the expression text it came from are kept
 * side by side and copied together.
 */
#pragma once
#include "VLCutsceneEvent.h"

namespace vlx {

// Shows one frame of a sprite when entered.
class VLCutsceneEventSetFrame final : public VLCutsceneEvent {
public:
    VLCutsceneEventSetFrame();

    const char* GetKindName() override { return "SetFrame"; }
    int GetParam(int index, VLCutsceneParamValue* out) override;
    int SetParam(int index, const VLCutsceneParamValue* value) override;
    int Update(float time) override;
    int Load(VLCutsceneReader* in) override;
    int Save(VLCutsceneWriter* out) override;
    int CopyFrom(IVLCutsceneEvent& source) override;

private:
    u32 frame_ = 0;
    std::string frameText_;
};

} // namespace vlx
