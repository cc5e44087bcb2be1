/*
 * Implements the part every event kind shares: four fixed parameter descriptors, a per-instance
 * descriptor for the target unit, then the kind's own table. The target is held through a unit
 * reference, which is created on Attach and set by UID while loading. Update moves an event
 * between before, running and done against the Timeline's clock. Load and Save handle the base
 * record in either binary or XML; the kind's own record follows, read from the child element in
 * XML or after the base fields in binary.
 */
#include "VLCutsceneEvent.h"
#include "VLCutscene.h"
#include "VLCutsceneInterface.h"
#include "VLCutsceneReader.h"
#include "VLCutsceneWriter.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnitRef.h"

namespace vlx {

namespace {

const VLCutsceneEventParam kBaseParams[] = {
    {"Start", CUTSCENE_PARAM_TIME},
    {"Delay", CUTSCENE_PARAM_TIME},
    {"Name", CUTSCENE_PARAM_STRING},
    {"Color", CUTSCENE_PARAM_COLOR},
};

constexpr u32 kBaseVersion = 0x10003;
constexpr u64 kNoAttribute = 0;

} // namespace

VLCutsceneEvent::VLCutsceneEvent(u32 colour, const char* unitParamName) : colour_(colour)
{
    unitParam_.name = unitParamName;
    unitParam_.type = CUTSCENE_PARAM_UNIT;
}

VLCutsceneEvent::~VLCutsceneEvent()
{
    if (target_) target_->Release();
}

int VLCutsceneEvent::SetName(const std::string& name)
{
    name_ = name;
    return 0;
}

const VLCutsceneEventParam* VLCutsceneEvent::GetParamInfo(int index)
{
    // Indices 0 to 3 come from the shared table, 4 is this instance's target descriptor, and from
    // 5 on the kind's table is indexed from 0, so index 6 returns ownParams_[1].
    if (index >= 0 && index < kBaseParamCount - 1) return &kBaseParams[index];
    if (index == kBaseParamCount - 1) return &unitParam_;
    if (index >= kBaseParamCount && index < kBaseParamCount + ownCount_) return &ownParams_[index - kBaseParamCount];
    return nullptr;
}

int VLCutsceneEvent::GetParam(int index, VLCutsceneParamValue* out)
{
    switch (index) {
    case 0:
    case 1:
        out->type = CUTSCENE_PARAM_TIME;
        out->number = index == 0 ? start_ : duration_;
        // The expression pointers point into this event's strings and stay valid only until those
        // strings change.
        out->expression = index == 0 ? startText_.c_str() : durationText_.c_str();
        return 0;
    case 2:
        out->type = CUTSCENE_PARAM_STRING;
        out->text = name_.c_str();
        return 0;
    case 3:
        out->type = CUTSCENE_PARAM_COLOR;
        out->unsignedValue = colour_;
        return 0;
    case 4:
        out->type = CUTSCENE_PARAM_UNIT;
        out->integer = TargetIndex();
        return 0;
    default:
        return 1;
    }
}

int VLCutsceneEvent::SetParamNotify(int index, const VLCutsceneParamValue* value)
{
    MarkModified();
    return SetParam(index, value);
}

int VLCutsceneEvent::RefreshDisplayName() { return BuildDisplayName(TargetIndex()); }

int VLCutsceneEvent::BuildDisplayName(int unitIndex)
{
    const std::string kind = GetKindName();
    // Only generated names are rewritten: "Move()" or "Move(Door)" for kind "Move", and also a
    // bare "Move", since find returns npos and substr then takes the whole name; a name like
    // "Intro" is kept.
    if (name_.substr(0, name_.find('(')) != kind) return 0;
    std::string unitName;
    IVLUnitFactory* factory = CutsceneFactory();
    if (IVLUnit* unit = factory && unitIndex != -1 ? factory->GetUnit(unitIndex) : nullptr) unitName = *unit->GetName();
    name_ = kind + "(" + unitName + ")";
    return 0;
}

int VLCutsceneEvent::SetParam(int index, const VLCutsceneParamValue* value)
{
    switch (index) {
    case 0:
        start_ = value->number;
        // A null expression is stored as empty text.
        startText_ = value->expression ? value->expression : "";
        break;
    case 1:
        duration_ = value->number;
        durationText_ = value->expression ? value->expression : "";
        break;
    case 2:
        name_ = value->text ? value->text : "";
        break;
    case 3:
        colour_ = value->unsignedValue;
        break;
    case 4:
        if (target_) target_->SetTargetIndex(value->integer);
        // The name is rebuilt from the new index, so "Move()" becomes "Move(Door)" even before the
        // reference relinks.
        BuildDisplayName(value->integer);
        break;
    default:
        break;
    }
    return 0;
}

int VLCutsceneEvent::Update(float time)
{
    previousState_ = state_;
    if (time < start_)
        state_ = CUTSCENE_EVENT_BEFORE;
    else if (time < start_ + duration_)
        state_ = CUTSCENE_EVENT_RUNNING;
    else
        state_ = previousState_ == CUTSCENE_EVENT_BEFORE ? CUTSCENE_EVENT_RUNNING : CUTSCENE_EVENT_DONE;
    return 0;
}

int VLCutsceneEvent::Reset()
{
    state_ = CUTSCENE_EVENT_BEFORE;
    previousState_ = CUTSCENE_EVENT_BEFORE;
    return 0;
}

int VLCutsceneEvent::Load(VLCutsceneReader* in)
{
    if (in->IsXml()) {
        IVLSerialize* s = in->Serialize();
        VLXmlElement* e = in->Element();
        s->GetAttributeString(&name_, e, "Name");
        start_ = s->GetAttributeFloat(e, "Start");
        duration_ = s->GetAttributeFloat(e, "Duration");
        colour_ = static_cast<u32>(s->GetAttributeInt(e, "Color"));
        SetTargetUid(s->GetAttributeId(e, "Unit"));
        // The reader moves on to the first child element, where a kind's own record sits.
        in->SetElement(s->FirstChildElement(e));
        return 0;
    }
    const u32 version = in->U32();
    start_ = in->F32();
    // Records of version 0x10001 carry no expression text. Only versions after 0x10002 carry the
    // target UID, and older ones keep no target.
    if (version != 0x10001) in->String(&startText_);
    duration_ = in->F32();
    if (version != 0x10001) in->String(&durationText_);
    colour_ = in->U32();
    in->String(&name_);
    if (version > 0x10002) SetTargetUid(in->U64());
    return 0;
}

int VLCutsceneEvent::Save(VLCutsceneWriter* out)
{
    // With no target, 0 is written, and on load SetTargetUid skips 0, so the event still has no
    // target.
    const u64 uid = TargetIndex() != -1 ? TargetUid() : 0;
    if (out->IsXml()) {
        IVLSerialize* s = out->Serialize();
        VLXmlElement* e = out->Element();
        s->SetAttributeString(e, "Name", name_);
        s->SetAttributeInt(e, "Type", classIndex_);
        s->SetAttributeInt(e, "Version", static_cast<s32>(kBaseVersion));
        s->SetAttributeFloat(e, "Start", start_);
        s->SetAttributeFloat(e, "Duration", duration_);
        s->SetAttributeInt(e, "Color", static_cast<s32>(colour_));
        s->SetAttributeId(e, "Unit", &uid);
        return 0;
    }
    out->U32(kBaseVersion);
    out->F32(start_);
    out->String(startText_);
    out->F32(duration_);
    out->String(durationText_);
    out->U32(colour_);
    out->String(name_);
    out->U64(uid);
    return 0;
}

int VLCutsceneEvent::GetHelperUnits(std::vector<int>* out)
{
    out->clear();
    const int helper = GetHelperUnit();
    if (helper != -1) out->push_back(helper);
    return 0;
}

int VLCutsceneEvent::CopyFrom(IVLCutsceneEvent& source)
{
    // The source must be of the same event class; AddEvent created both from the same class index.
    VLCutsceneEvent& other = static_cast<VLCutsceneEvent&>(source);
    name_ = other.name_;
    start_ = other.start_;
    startText_ = other.startText_;
    duration_ = other.duration_;
    durationText_ = other.durationText_;
    colour_ = other.colour_;
    // The target is copied by unit index into this event's own reference; the source's reference
    // is not shared.
    if (target_) target_->SetTargetIndex(other.TargetIndex());
    return 0;
}

int VLCutsceneEvent::Attach(IVLUnit* timelineUnit)
{
    timelineUnit_ = timelineUnit;
    timeline_ = timelineUnit ? dynamic_cast<VLCutscene*>(timelineUnit->GetExternal()) : nullptr;
    // The reference is created once, so attaching again keeps the current target.
    if (!target_) target_ = NewUnitRef();
    return 0;
}

IVLUnitRef* VLCutsceneEvent::NewUnitRef() const
{
    IVLUnitFactory* factory = CutsceneFactory();
    return factory && timelineUnit_ ? factory->CreateUnitRef(timelineUnit_->GetIndex(), &kNoAttribute) : nullptr;
}

int VLCutsceneEvent::TargetIndex() const { return target_ ? target_->GetTargetIndex() : -1; }

u64 VLCutsceneEvent::TargetUid() const { return target_ ? *target_->GetTargetUid() : 0; }

IVLUnit* VLCutsceneEvent::TargetUnit() const
{
    const int index = TargetIndex();
    IVLUnitFactory* factory = CutsceneFactory();
    return index != -1 && factory ? factory->GetUnit(index) : nullptr;
}

void VLCutsceneEvent::SetTargetUid(u64 uid)
{
    // The reference gets only the UID and index -1 and is relinked to a unit later.
    if (uid != 0 && target_) target_->SetPending(-1, uid);
}

void VLCutsceneEvent::MarkModified()
{
    if (timelineUnit_) timelineUnit_->SetModified();
}

VLVector3 VLCutsceneEvent::LoadVector3(VLCutsceneReader* in, const VLCutsceneEventParam* names)
{
    IVLSerialize* s = in->Serialize();
    VLVector3 v;
    // The attribute names are those of the first three descriptors in the kind's table.
    v.x = s->GetAttributeFloat(in->Element(), names[0].name.c_str());
    v.y = s->GetAttributeFloat(in->Element(), names[1].name.c_str());
    v.z = s->GetAttributeFloat(in->Element(), names[2].name.c_str());
    return v;
}

VLVector3 VLCutsceneEvent::ReadVector3(VLCutsceneReader* in)
{
    VLVector3 v;
    v.x = in->F32();
    v.y = in->F32();
    v.z = in->F32();
    return v;
}

void VLCutsceneEvent::SaveVector3(VLCutsceneWriter* out, const char* element, u32 version,
                                  const VLCutsceneEventParam* names, const VLVector3& value)
{
    if (out->IsXml()) {
        IVLSerialize* s = out->Serialize();
        // In XML the kind writes its own element carrying the version; in binary, the version is
        // followed by x, y and z, the order ReadVector3 reads them in.
        VLXmlElement* e = out->AddKindElement(element, version);
        s->SetAttributeFloat(e, names[0].name.c_str(), value.x);
        s->SetAttributeFloat(e, names[1].name.c_str(), value.y);
        s->SetAttributeFloat(e, names[2].name.c_str(), value.z);
        return;
    }
    out->U32(version);
    out->F32(value.x);
    out->F32(value.y);
    out->F32(value.z);
}

} // namespace vlx
