#pragma once
#include "VLCutsceneEvent.h"

namespace vlx {

// Calls a function of its target's script when entered and, when left, polls
// a second one that holds the Timeline's clock for as long as it answers true.
class VLCutsceneEventLuaEvent : public VLCutsceneEvent {
public:
    VLCutsceneEventLuaEvent();
    explicit VLCutsceneEventLuaEvent(u32 colour);

    const char* GetKindName() override { return "LuaEvent"; }
    // Wait keeps the unit parameter in its list although it has cleared it.
    int GetParamCount() override { return kBaseParamCount + 2; }
    int GetParam(int index, VLCutsceneParamValue* out) override;
    int SetParam(int index, const VLCutsceneParamValue* value) override;
    int Update(float time) override;
    int Reset() override;
    int Load(VLCutsceneReader* in) override;
    int Save(VLCutsceneWriter* out) override;
    int CopyFrom(IVLCutsceneEvent& source) override;

protected:
    // Calls the function a call text names, with the arguments it lists, in
    // the target's script; true when the function answered the boolean true.
    bool Call(const std::string& text);
    // Polls `text` unless another event already holds the Timeline; this
    // event holds it while the answer is true.
    bool Hold(const std::string& text);

    std::string eventCall_;
    std::string waitCall_;
    // Holding the Timeline: LuaEvent through its wait call, Wait through its event call.
    bool waiting_ = false;
};

} // namespace vlx
