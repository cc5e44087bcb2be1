/*
 * Implements the 2D move event. Two integer parameters set a target point, and Update slides the
 * target unit from where it stood on entry toward that point. The point is mirrored into a helper
 * node: SetParam, Load and CopyFrom each push it in with Move2D, and ReadHelper pulls it back out.
 * Both XML and binary forms are read and written, and binary reading accepts older layouts by
 * their version word.
 */
#include "VLCutsceneEventMove2D.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include "VLCutsceneInterface.h"
#include "VLCutsceneReader.h"
#include "VLCutsceneWriter.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/IVLUnit2D.h"
#include "vlx/VLScreenMode.h"

namespace vlx {

namespace {

const VLCutsceneEventParam kParams[] = {
    {"TargetX", CUTSCENE_PARAM_INTEGER},
    {"TargetY", CUTSCENE_PARAM_INTEGER},
};

constexpr u32 kVersion = 0x10004;

// Far-apart ends (targets read from files) stay within the int range.
s32 Interpolate(float f, s32 from, s32 to)
{
    // The difference is taken in 64 bits so that far-apart ends, such as INT_MIN and INT_MAX,
    // cannot overflow. Adding 0.5 and truncating rounds the step, e.g. f = 0.5, from 0, to 3 gives
    // trunc(2.0) = 2.
    const double step = std::trunc(f * static_cast<float>(s64(to) - from) + 0.5f);
    // The sum is clamped while still a double, because casting an out-of-range double to int is
    // undefined.
    return static_cast<s32>(std::clamp(step + from, double(INT_MIN), double(INT_MAX)));
}

} // namespace

// With no module, device or screen mode the target stays at 0,0. Otherwise it starts at the screen
// centre, e.g. 640,360 for a 1280 by 720 mode.
VLCutsceneEventMove2D::VLCutsceneEventMove2D() : VLCutsceneEvent(0x30D0D0, "Unit2D")
{
    SetOwnParams(kParams, 2);
    VLCutsceneInterface* module = VLCutsceneInterface::Instance();
    IVLGraphicDevice* device = module ? module->Device() : nullptr;
    if (const VLScreenMode* mode = device ? device->GetScreenMode() : nullptr) {
        targetX_ = mode->width >> 1;
        targetY_ = mode->height >> 1;
    }
    node_.Create(false);
}

int VLCutsceneEventMove2D::Attach(IVLUnit* timelineUnit)
{
    VLCutsceneEvent::Attach(timelineUnit);
    // The helper node is owned by the Timeline unit through its index. A null unit leaves the
    // owner as it was.
    if (timelineUnit) node_.SetOwner(timelineUnit->GetIndex());
    return 0;
}

int VLCutsceneEventMove2D::GetParam(int index, VLCutsceneParamValue* out)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::GetParam(index, out);
    // Only the two own parameters follow the base ones, so any higher index returns 1.
    if (index >= kBaseParamCount + 2) return 1;
    out->type = CUTSCENE_PARAM_INTEGER;
    out->integer = index == kBaseParamCount ? targetX_ : targetY_;
    return 0;
}

int VLCutsceneEventMove2D::SetParam(int index, const VLCutsceneParamValue* value)
{
    if (index < kBaseParamCount) return VLCutsceneEvent::SetParam(index, value);
    if (index == kBaseParamCount) targetX_ = value->integer;
    if (index == kBaseParamCount + 1) targetY_ = value->integer;
    // Every own index reaches this line, including ones past TargetY that changed nothing, so the
    // node is always re-sent the current point.
    node_.Move2D(targetX_, targetY_);
    return 0;
}

int VLCutsceneEventMove2D::Update(float time)
{
    VLCutsceneEvent::Update(time);
    IVLUnit2D* target = TargetAs<IVLUnit2D>();
    if (!target) return 1;
    // The start point is captured at entry, so the move begins wherever the unit stands at that
    // moment.
    if (Entering()) {
        startX_ = target->GetPosition()[0];
        startY_ = target->GetPosition()[1];
    }
    if (Running()) {
        s32 position[2] = {targetX_, targetY_};
        // When Midway is false the unit is put straight on the target. Otherwise f is the elapsed
        // share of duration_, e.g. 0.25 after 1 of 4 seconds.
        if (Midway(time)) {
            const float f = Elapsed(time) / duration_;
            position[0] = Interpolate(f, startX_, targetX_);
            position[1] = Interpolate(f, startY_, targetY_);
        }
        target->SetPosition(position);
    } else if (Leaving()) {
        // On leaving, a finished event leaves the unit at the target, and any other state puts it
        // back at its start point.
        const bool done = state_ == CUTSCENE_EVENT_DONE;
        const s32 position[2] = {done ? targetX_ : startX_, done ? targetY_ : startY_};
        target->SetPosition(position);
    }
    return 0;
}

int VLCutsceneEventMove2D::Load(VLCutsceneReader* in)
{
    VLCutsceneEvent::Load(in);
    if (in->IsXml()) {
        IVLSerialize* s = in->Serialize();
        targetX_ = s->GetAttributeInt(in->Element(), "TargetX");
        targetY_ = s->GetAttributeInt(in->Element(), "TargetY");
        node_.Move2D(targetX_, targetY_);
        return 0;
    }
    const u32 version = in->U32();
    // Files before 0x10004 store the target uid first. Versions 0x10001 and 0x10002 then hold a
    // skipped u64 (0x10001 also a u32) and leave the point unchanged. 0x10003 and later carry the
    // point.
    if (version < 0x10004) SetTargetUid(in->U64());
    if (version <= 0x10002) {
        in->U64();
        if (version == 0x10001) in->U32();
    } else {
        targetX_ = in->S32();
        targetY_ = in->S32();
    }
    node_.Move2D(targetX_, targetY_);
    return 0;
}

int VLCutsceneEventMove2D::Save(VLCutsceneWriter* out)
{
    VLCutsceneEvent::Save(out);
    if (out->IsXml()) {
        IVLSerialize* s = out->Serialize();
        VLXmlElement* e = out->AddKindElement("EventMove2D", kVersion);
        s->SetAttributeInt(e, "TargetX", targetX_);
        s->SetAttributeInt(e, "TargetY", targetY_);
        return 0;
    }
    out->U32(kVersion);
    // Written as unsigned words. A negative coordinate keeps its bit pattern, which Load reads
    // back as S32.
    out->U32(static_cast<u32>(targetX_));
    out->U32(static_cast<u32>(targetY_));
    return 0;
}

int VLCutsceneEventMove2D::ReadHelper(int)
{
    // Takes the point back from the helper node, the reverse of Move2D.
    node_.Position2D(&targetX_, &targetY_);
    return 0;
}

int VLCutsceneEventMove2D::CopyFrom(IVLCutsceneEvent& source)
{
    VLCutsceneEvent::CopyFrom(source);
    // The static_cast assumes the source is a Move2D event. Only the target point is copied, not
    // the start point.
    const auto& other = static_cast<VLCutsceneEventMove2D&>(source);
    targetX_ = other.targetX_;
    targetY_ = other.targetY_;
    node_.Move2D(targetX_, targetY_);
    return 0;
}

} // namespace vlx
