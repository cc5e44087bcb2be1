/*
 * Implements the 3D move event. It glides a 3D unit from its position on entry to goal_, which is
 * kept in a helper node through Move3D and read back by ReadHelper. Until Update has found the
 * target after a Reset, BuildDisplayName copies the target's current position into goal_, so a
 * newly chosen target starts with its own position as the goal. Load reads XML attributes or a
 * versioned binary layout, and Save writes either form.
 */
#include "VLCutsceneEventMove3D.h"
#include "VLCutsceneReader.h"
#include "VLCutsceneWriter.h"
#include "vlx/IVLUnit3D.h"

namespace vlx {

namespace {

const VLCutsceneEventParam kParams[] = {
    {"TargetX", CUTSCENE_PARAM_FLOAT},
    {"TargetY", CUTSCENE_PARAM_FLOAT},
    {"TargetZ", CUTSCENE_PARAM_FLOAT},
};

constexpr u32 kVersion = 0x10003;

} // namespace

VLCutsceneEventMove3D::VLCutsceneEventMove3D() : VLCutsceneEvent(0x31D09E, "Unit3D")
{
    SetOwnParams(kParams, 3);
    node_.Create(true);
}

int VLCutsceneEventMove3D::Attach(IVLUnit* timelineUnit)
{
    VLCutsceneEvent::Attach(timelineUnit);
    if (timelineUnit) node_.SetOwner(timelineUnit->GetIndex());
    return 0;
}

int VLCutsceneEventMove3D::GetParam(int index, VLCutsceneParamValue* out)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::GetParam(index, out);
    if (index >= kBaseParamCount + 3) return 1;
    out->type = CUTSCENE_PARAM_FLOAT;
    // The offset after the base parameters, 0 to 2, picks the component through Axis, in the order
    // TargetX, TargetY, TargetZ.
    out->number = *Axis(goal_, index - kBaseParamCount);
    return 0;
}

int VLCutsceneEventMove3D::SetParam(int index, const VLCutsceneParamValue* value)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::SetParam(index, value);
    // Unlike GetParam, an index past TargetZ is accepted with 0 and changes nothing.
    if (index >= kBaseParamCount + 3) return 0;
    *Axis(goal_, index - kBaseParamCount) = value->number;
    node_.Move3D(goal_);
    return 0;
}

int VLCutsceneEventMove3D::BuildDisplayName(int unitIndex)
{
    VLCutsceneEvent::BuildDisplayName(unitIndex);
    // Once Update has reached the target, picking a display name no longer overwrites the goal.
    if (targetSeen_) return 0;
    if (IVLUnit3D* target = TargetAs<IVLUnit3D>()) {
        goal_ = *target->GetPosition();
        node_.Move3D(goal_);
    }
    return 0;
}

int VLCutsceneEventMove3D::Reset()
{
    targetSeen_ = false;
    return VLCutsceneEvent::Reset();
}

int VLCutsceneEventMove3D::Update(float time)
{
    VLCutsceneEvent::Update(time);
    IVLUnit3D* target = TargetAs<IVLUnit3D>();
    if (!target) return 1;
    // Set on every Update that finds a target, and cleared only by Reset.
    targetSeen_ = true;
    if (Entering()) from_ = *target->GetPosition();
    if (Running()) {
        const VLVector3 position = Toward(from_, goal_, time);
        target->SetPosition(&position);
    } else if (Leaving()) {
        // On leaving, a finished event leaves the unit at the goal, and any other state returns it
        // to its entry position.
        target->SetPosition(state_ == CUTSCENE_EVENT_DONE ? &goal_ : &from_);
    }
    return 0;
}

int VLCutsceneEventMove3D::Load(VLCutsceneReader* in)
{
    VLCutsceneEvent::Load(in);
    if (in->IsXml()) {
        goal_ = LoadVector3(in, kParams);
        return 0;
    }
    const u32 version = in->U32();
    // Before 0x10003 a target uid comes first. Version 0x10001 then ends with a skipped u64 and
    // leaves goal_ unchanged, while later versions carry the goal vector.
    if (version < 0x10003) SetTargetUid(in->U64());
    if (version == 0x10001) {
        in->U64();
        return 0;
    }
    goal_ = ReadVector3(in);
    return 0;
}

int VLCutsceneEventMove3D::Save(VLCutsceneWriter* out)
{
    VLCutsceneEvent::Save(out);
    SaveVector3(out, "EventMove3D", kVersion, kParams, goal_);
    return 0;
}

int VLCutsceneEventMove3D::ReadHelper(int)
{
    node_.Position3D(&goal_);
    return 0;
}

int VLCutsceneEventMove3D::CopyFrom(IVLCutsceneEvent& source)
{
    VLCutsceneEvent::CopyFrom(source);
    goal_ = static_cast<VLCutsceneEventMove3D&>(source).goal_;
    node_.Move3D(goal_);
    return 0;
}

} // namespace vlx
