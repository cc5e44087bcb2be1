/*
 * Implements the event that starts a named animation on a mesh, once, when the event is entered.
 * The mesh resolves the name to an index at each entry, so an unknown name is logged and skipped
 * there rather than rejected when it is set. The loop count travels with its expression text. The
 * binary form keeps both, while the XML form keeps only the number.
 */
#include "VLCutsceneEventSetAnimation.h"
#include "VLCutsceneInterface.h"
#include "VLCutsceneReader.h"
#include "VLCutsceneWriter.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLUnitMesh.h"
#include "vlx/VLAnimationParams.h"

namespace vlx {

namespace {

const VLCutsceneEventParam kParams[] = {
    {"Animation", CUTSCENE_PARAM_STRING},
    {"NbLoop", CUTSCENE_PARAM_UNSIGNED_EXPRESSION},
};

constexpr u32 kVersion = 0x10003;

} // namespace

VLCutsceneEventSetAnimation::VLCutsceneEventSetAnimation() : VLCutsceneEvent(0xFFF390, "Mesh")
{
    SetOwnParams(kParams, 2);
}

int VLCutsceneEventSetAnimation::GetParam(int index, VLCutsceneParamValue* out)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::GetParam(index, out);
    if (index == kBaseParamCount) {
        out->type = CUTSCENE_PARAM_STRING;
        // The pointer stays valid only until animation_ is next changed.
        out->text = animation_.c_str();
        return 0;
    }
    if (index != kBaseParamCount + 1) return 1;
    out->type = CUTSCENE_PARAM_UNSIGNED_EXPRESSION;
    out->unsignedValue = loops_;
    out->expression = loopsText_.c_str();
    return 0;
}

int VLCutsceneEventSetAnimation::SetParam(int index, const VLCutsceneParamValue* value)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::SetParam(index, value);
    // A null text clears the name instead of being dereferenced, and the same holds for the
    // expression below.
    if (index == kBaseParamCount) animation_ = value->text ? value->text : "";
    if (index == kBaseParamCount + 1) {
        loops_ = value->unsignedValue;
        loopsText_ = value->expression ? value->expression : "";
    }
    return 0;
}

int VLCutsceneEventSetAnimation::Update(float time)
{
    VLCutsceneEvent::Update(time);
    // Only the entry step acts; later steps leave the running animation alone.
    if (!Entering()) return 0;
    IVLUnitMesh* mesh = TargetAs<IVLUnitMesh>();
    // A missing or non-mesh target returns 0 here, whereas the move events return 1.
    if (!mesh) return 0;
    const int animation = mesh->GetAnimationIndex(animation_);
    if (animation < 0) {
        const std::string line = "Event " + name_ + ": " + animation_ + " is an unknown animation name";
        // The message is written only when CutsceneLog returns a log, and the event still returns
        // 0.
        if (IVLLog* log = CutsceneLog()) log->Write(line.c_str(), 2, 0);
        return 0;
    }
    VLAnimationParams params;
    params.animation = animation;
    params.loop = loops_;
    mesh->SetAnimation(0, &params);
    return 0;
}

int VLCutsceneEventSetAnimation::Load(VLCutsceneReader* in)
{
    VLCutsceneEvent::Load(in);
    if (in->IsXml()) {
        IVLSerialize* s = in->Serialize();
        s->GetAttributeString(&animation_, in->Element(), "Animation");
        // The XML attribute is named Loop, not NbLoop, and loopsText_ keeps whatever value it had.
        loops_ = static_cast<u32>(s->GetAttributeInt(in->Element(), "Loop"));
        return 0;
    }
    const u32 version = in->U32();
    if (version < 0x10002) SetTargetUid(in->U64());
    // Up to 0x10002 a u32 and a string are skipped and animation_ keeps its value. From 0x10003
    // the name is read.
    if (version <= 0x10002) {
        in->U32();
        in->SkipString();
    } else {
        in->String(&animation_);
    }
    // Every binary version ends with the loop count and its expression text.
    loops_ = in->U32();
    in->String(&loopsText_);
    return 0;
}

int VLCutsceneEventSetAnimation::Save(VLCutsceneWriter* out)
{
    VLCutsceneEvent::Save(out);
    if (out->IsXml()) {
        IVLSerialize* s = out->Serialize();
        VLXmlElement* e = out->AddKindElement("EventAnimation", kVersion);
        s->SetAttributeString(e, "Animation", animation_);
        s->SetAttributeInt(e, "Loop", static_cast<s32>(loops_));
        return 0;
    }
    out->U32(kVersion);
    out->String(animation_);
    out->U32(loops_);
    out->String(loopsText_);
    return 0;
}

int VLCutsceneEventSetAnimation::CopyFrom(IVLCutsceneEvent& source)
{
    VLCutsceneEvent::CopyFrom(source);
    const auto& other = static_cast<VLCutsceneEventSetAnimation&>(source);
    animation_ = other.animation_;
    loops_ = other.loops_;
    loopsText_ = other.loopsText_;
    return 0;
}

} // namespace vlx
