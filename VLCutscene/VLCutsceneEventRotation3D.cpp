/*
 * Implements the 3D rotation event. It keeps three angles, one per axis, as radians in goal_ and
 * exposes them in degrees. Update interpolates the unit's angles from their values on entry toward
 * goal_, and on leaving puts the unit at the goal or back at the start. Unlike the move events it
 * keeps no helper node.
 */
#include "VLCutsceneEventRotation3D.h"
#include "VLCutsceneReader.h"
#include "VLCutsceneWriter.h"
#include "vlx/IVLUnit3D.h"

namespace vlx {

namespace {

const VLCutsceneEventParam kParams[] = {
    {"RotationX", CUTSCENE_PARAM_FLOAT},
    {"RotationY", CUTSCENE_PARAM_FLOAT},
    {"RotationZ", CUTSCENE_PARAM_FLOAT},
};

constexpr u32 kVersion = 0x10002;
constexpr float kDegreesPerRadian = 57.29578f;

} // namespace

VLCutsceneEventRotation3D::VLCutsceneEventRotation3D() : VLCutsceneEvent(0x80C0C6, "Unit3D")
{
    SetOwnParams(kParams, 3);
}

int VLCutsceneEventRotation3D::GetParam(int index, VLCutsceneParamValue* out)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::GetParam(index, out);
    if (index >= kBaseParamCount + 3) return 1;
    out->type = CUTSCENE_PARAM_FLOAT;
    // Degrees out. SetParam divides by the same constant, so a value set and then read back
    // matches apart from float rounding.
    out->number = *Axis(goal_, index - kBaseParamCount) * kDegreesPerRadian;
    return 0;
}

int VLCutsceneEventRotation3D::SetParam(int index, const VLCutsceneParamValue* value)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::SetParam(index, value);
    // Indices past RotationZ are accepted and ignored, while GetParam returns 1 for them.
    if (index < kBaseParamCount + 3) *Axis(goal_, index - kBaseParamCount) = value->number / kDegreesPerRadian;
    return 0;
}

int VLCutsceneEventRotation3D::Update(float time)
{
    VLCutsceneEvent::Update(time);
    IVLUnit3D* target = TargetAs<IVLUnit3D>();
    if (!target) return 1;
    if (Entering()) from_ = *target->GetRotation();
    if (Running()) {
        const VLVector3 angles = Toward(from_, goal_, time);
        target->SetRotation(&angles);
    } else if (Leaving()) {
        // A finished event leaves the goal angles; any other leaving state restores the angles
        // taken at entry.
        target->SetRotation(state_ == CUTSCENE_EVENT_DONE ? &goal_ : &from_);
    }
    return 0;
}

int VLCutsceneEventRotation3D::Load(VLCutsceneReader* in)
{
    VLCutsceneEvent::Load(in);
    if (in->IsXml()) {
        goal_ = LoadVector3(in, kParams);
        return 0;
    }
    // Before 0x10002 a target uid comes ahead of the three stored angles.
    if (in->U32() < 0x10002) SetTargetUid(in->U64());
    goal_ = ReadVector3(in);
    return 0;
}

int VLCutsceneEventRotation3D::Save(VLCutsceneWriter* out)
{
    VLCutsceneEvent::Save(out);
    SaveVector3(out, "EventRotation3D", kVersion, kParams, goal_);
    return 0;
}

int VLCutsceneEventRotation3D::CopyFrom(IVLCutsceneEvent& source)
{
    VLCutsceneEvent::CopyFrom(source);
    goal_ = static_cast<VLCutsceneEventRotation3D&>(source).goal_;
    return 0;
}

} // namespace vlx
