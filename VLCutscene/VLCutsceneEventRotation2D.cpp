/*
 * Implements the 2D rotation event, which turns a 2D unit from its angle on entry to goal_. goal_
 * is kept in radians, while the Rotation parameter is read and set in degrees, converted on each
 * GetParam and SetParam. Load and Save store the radians directly.
 */
#include "VLCutsceneEventRotation2D.h"
#include "VLCutsceneReader.h"
#include "VLCutsceneWriter.h"
#include "vlx/IVLUnit2D.h"

namespace vlx {

namespace {

const VLCutsceneEventParam kParams[] = {{"Rotation", CUTSCENE_PARAM_FLOAT}};

constexpr u32 kVersion = 0x10002;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;

} // namespace

VLCutsceneEventRotation2D::VLCutsceneEventRotation2D() : VLCutsceneEvent(0xD040C6, "Unit2D")
{
    SetOwnParams(kParams, 1);
}

int VLCutsceneEventRotation2D::GetParam(int index, VLCutsceneParamValue* out)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::GetParam(index, out);
    if (index != kBaseParamCount) return 1;
    out->type = CUTSCENE_PARAM_FLOAT;
    // E.g. a goal of 1.5708 rad reads back as about 90 degrees.
    out->number = goal_ * kDegreesPerRadian;
    return 0;
}

int VLCutsceneEventRotation2D::SetParam(int index, const VLCutsceneParamValue* value)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::SetParam(index, value);
    // Indices past Rotation are accepted and ignored here, though GetParam returns 1 for them.
    if (index == kBaseParamCount) goal_ = value->number * kRadiansPerDegree;
    return 0;
}

int VLCutsceneEventRotation2D::Update(float time)
{
    VLCutsceneEvent::Update(time);
    IVLUnit2D* target = TargetAs<IVLUnit2D>();
    if (!target) return 1;
    // The start angle is captured at entry, so the turn begins from whatever angle the unit has
    // then.
    if (Entering()) from_ = target->GetRotation();
    if (Running())
        target->SetRotation(Toward(from_, goal_, time));
    else if (Leaving())
        target->SetRotation(state_ == CUTSCENE_EVENT_DONE ? goal_ : from_);
    // On leaving, a finished event holds the goal angle, and any other state restores the start
    // angle.
    return 0;
}

int VLCutsceneEventRotation2D::Load(VLCutsceneReader* in)
{
    VLCutsceneEvent::Load(in);
    if (in->IsXml()) {
        goal_ = in->Serialize()->GetAttributeFloat(in->Element(), "Rotation");
        return 0;
    }
    // The version word decides only whether a target uid, stored before 0x10002, comes before the
    // angle.
    if (in->U32() < 0x10002) SetTargetUid(in->U64());
    goal_ = in->F32();
    return 0;
}

int VLCutsceneEventRotation2D::Save(VLCutsceneWriter* out)
{
    VLCutsceneEvent::Save(out);
    if (out->IsXml()) {
        IVLSerialize* s = out->Serialize();
        VLXmlElement* e = out->AddKindElement("EventRotation2D", kVersion);
        s->SetAttributeFloat(e, "Rotation", goal_);
        return 0;
    }
    out->U32(kVersion);
    // Stored in radians, so no degree conversion is applied.
    out->F32(goal_);
    return 0;
}

int VLCutsceneEventRotation2D::CopyFrom(IVLCutsceneEvent& source)
{
    VLCutsceneEvent::CopyFrom(source);
    goal_ = static_cast<VLCutsceneEventRotation2D&>(source).goal_;
    return 0;
}

} // namespace vlx
