/*
 * Implements the event that sets which frame a sprite shows, once, when the event is entered. The
 * frame is an unsigned expression parameter: the number and its source text are stored together in
 * binary files, while XML keeps only the number.
 */
#include "VLCutsceneEventSetFrame.h"
#include "VLCutsceneReader.h"
#include "VLCutsceneWriter.h"
#include "vlx/IVLUnitSprite.h"

namespace vlx {

namespace {

const VLCutsceneEventParam kParams[] = {{"Frame", CUTSCENE_PARAM_UNSIGNED_EXPRESSION}};

constexpr u32 kVersion = 0x10002;

} // namespace

// One own parameter, Frame, follows the base ones.
VLCutsceneEventSetFrame::VLCutsceneEventSetFrame() : VLCutsceneEvent(0xFFD990, "Sprite") { SetOwnParams(kParams, 1); }

int VLCutsceneEventSetFrame::GetParam(int index, VLCutsceneParamValue* out)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::GetParam(index, out);
    if (index != kBaseParamCount) return 1;
    out->type = CUTSCENE_PARAM_UNSIGNED_EXPRESSION;
    out->unsignedValue = frame_;
    out->expression = frameText_.c_str();
    return 0;
}

int VLCutsceneEventSetFrame::SetParam(int index, const VLCutsceneParamValue* value)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::SetParam(index, value);
    if (index == kBaseParamCount) {
        frame_ = value->unsignedValue;
        // A null expression is stored as empty text.
        frameText_ = value->expression ? value->expression : "";
    }
    return 0;
}

int VLCutsceneEventSetFrame::Update(float time)
{
    VLCutsceneEvent::Update(time);
    // Nothing happens outside the entry step, and a target that is not a sprite is skipped without
    // error.
    if (!Entering()) return 0;
    if (IVLUnitSprite* sprite = TargetAs<IVLUnitSprite>()) sprite->SetFrame(frame_);
    return 0;
}

int VLCutsceneEventSetFrame::Load(VLCutsceneReader* in)
{
    VLCutsceneEvent::Load(in);
    if (in->IsXml()) {
        // frameText_ is not read from XML and keeps its previous value.
        frame_ = static_cast<u32>(in->Serialize()->GetAttributeInt(in->Element(), "Frame"));
        return 0;
    }
    // Before 0x10002 a target uid comes ahead of the frame.
    if (in->U32() < 0x10002) SetTargetUid(in->U64());
    frame_ = in->U32();
    in->String(&frameText_);
    return 0;
}

int VLCutsceneEventSetFrame::Save(VLCutsceneWriter* out)
{
    VLCutsceneEvent::Save(out);
    if (out->IsXml()) {
        IVLSerialize* s = out->Serialize();
        VLXmlElement* e = out->AddKindElement("EventFrame", kVersion);
        s->SetAttributeInt(e, "Frame", static_cast<s32>(frame_));
        return 0;
    }
    out->U32(kVersion);
    out->U32(frame_);
    out->String(frameText_);
    return 0;
}

int VLCutsceneEventSetFrame::CopyFrom(IVLCutsceneEvent& source)
{
    VLCutsceneEvent::CopyFrom(source);
    const auto& other = static_cast<VLCutsceneEventSetFrame&>(source);
    frame_ = other.frame_;
    frameText_ = other.frameText_;
    return 0;
}

} // namespace vlx
