#pragma once
// The base of every event kind: name, start, duration, colour, target unit,
// the state machine run by the Timeline's clock, and the base part of the
// stored event record.
#include <cmath>
#include <string>
#include "IVLCutsceneEvent.h"
#include "vlx/IVLUnknown.h"
#include "vlx/VLMath.h"

namespace vlx {

class IVLUnitRef;
class VLCutscene;
class VLCutsceneReader;
class VLCutsceneWriter;

// States of an event against the clock.
enum VLCutsceneEventState : s32 {
    CUTSCENE_EVENT_BEFORE = 0,
    CUTSCENE_EVENT_RUNNING = 1,
    CUTSCENE_EVENT_DONE = 2,
};

class VLCutsceneEvent : public IVLCutsceneEvent {
public:
    static constexpr int kBaseParamCount = 5;

    VLCutsceneEvent(u32 colour, const char* unitParamName);
    ~VLCutsceneEvent() override;

    int GetClassIndex() override { return classIndex_; }
    const std::string* GetName() override { return &name_; }
    int SetName(const std::string& name) override;
    int GetParamCount() override { return (hasUnitParam_ ? kBaseParamCount : kBaseParamCount - 1) + ownCount_; }
    const VLCutsceneEventParam* GetParamInfo(int index) override;
    int GetParam(int index, VLCutsceneParamValue* out) override;
    int SetParamNotify(int index, const VLCutsceneParamValue* value) override;
    int RefreshDisplayName() override;
    int BuildDisplayName(int unitIndex) override;
    int SetParam(int index, const VLCutsceneParamValue* value) override;
    int Update(float time) override;
    int Reset() override;
    int Load(VLCutsceneReader* in) override;
    int Save(VLCutsceneWriter* out) override;
    int GetHelperUnit() override { return -1; }
    int GetHelperUnits(std::vector<int>* out) override;
    int ReadHelper(int) override { return 0; }
    int CopyFrom(IVLCutsceneEvent& source) override;
    int Attach(IVLUnit* timelineUnit) override;

    void SetClassIndex(int classIndex) { classIndex_ = classIndex; }
    float Start() const { return start_; }
    float Duration() const { return duration_; }
    int State() const { return state_; }
    int PreviousState() const { return previousState_; }
    // The target's unit index, -1 without one.
    int TargetIndex() const;
    // The target's UID as stored and relinked, 0 without one.
    u64 TargetUid() const;
    // The target unit, null without one or when it closed.
    IVLUnit* TargetUnit() const;
    IVLUnit* TimelineUnit() const { return timelineUnit_; }
    VLCutscene* Timeline() const { return timeline_; }

protected:
    // Sets the target by UID, as stored records name it (relinked after the load).
    void SetTargetUid(u64 uid);
    bool Entering() const { return state_ == CUTSCENE_EVENT_RUNNING && previousState_ != CUTSCENE_EVENT_RUNNING; }
    bool Leaving() const { return previousState_ == CUTSCENE_EVENT_RUNNING && state_ != CUTSCENE_EVENT_RUNNING; }
    bool Running() const { return state_ == CUTSCENE_EVENT_RUNNING; }
    // The time run since the start, at most the duration: a clock that jumps
    // past the end in one frame must not carry a move beyond its target.
    float Elapsed(float time) const { return time - start_ < duration_ ? time - start_ : duration_; }
    // Whether a tween stands between its ends at the time. An event without
    // a duration has no midway point; nor has one whose start or duration is
    // not a finite time (read from a file or set by a script), whose part
    // done would be infinity over infinity: it stands at its end, as an event
    // the clock jumped over does.
    bool Midway(float time) const { return duration_ > 0 && std::isfinite(Elapsed(time)); }
    // Where a tween from `from` to `goal` stands at the time; in double, as
    // ends far apart (values read from a file) have a distance past the
    // float range.
    float Toward(float from, float goal, float time) const
    {
        if (!Midway(time)) return goal;
        return static_cast<float>(from + Elapsed(time) * (static_cast<double>(goal) - from) / duration_);
    }
    VLVector3 Toward(const VLVector3& from, const VLVector3& goal, float time) const
    {
        return VLVector3{Toward(from.x, goal.x, time), Toward(from.y, goal.y, time), Toward(from.z, goal.z, time)};
    }
    // A kind whose own record is three floats named after its first three
    // parameters: read from the XML element's attributes or as three binary
    // floats, saved as the kind's element (its version and the attributes)
    // or as the version and the floats.
    static VLVector3 LoadVector3(VLCutsceneReader* in, const VLCutsceneEventParam* names);
    static VLVector3 ReadVector3(VLCutsceneReader* in);
    // One component of a vector by its index (0 x, 1 y, else z).
    static float* Axis(VLVector3& v, int axis) { return axis == 0 ? &v.x : axis == 1 ? &v.y : &v.z; }
    static void SaveVector3(VLCutsceneWriter* out, const char* element, u32 version,
                            const VLCutsceneEventParam* names, const VLVector3& value);
    void ClearUnitParam() { hasUnitParam_ = false; }
    // The kind's own parameters, which follow the base ones.
    void SetOwnParams(const VLCutsceneEventParam* table, int count)
    {
        ownParams_ = table;
        ownCount_ = count;
    }
    // The target's face of the kind's interest, null without one.
    template <class Face>
    Face* TargetAs() const
    {
        return QueryInterfaceT<Face>(TargetUnit());
    }
    void MarkModified();
    // A reference owned by the Timeline unit, aimed at no unit yet; null before Attach.
    IVLUnitRef* NewUnitRef() const;

    std::string name_;
    float start_ = 0;
    std::string startText_;
    float duration_ = 1.0f;
    std::string durationText_;
    u32 colour_;
    IVLUnitRef* target_ = nullptr;
    IVLUnit* timelineUnit_ = nullptr;
    VLCutscene* timeline_ = nullptr;
    int classIndex_ = -1;
    int state_ = CUTSCENE_EVENT_BEFORE;
    int previousState_ = CUTSCENE_EVENT_BEFORE;
    VLCutsceneEventParam unitParam_;
    bool hasUnitParam_ = true;
    const VLCutsceneEventParam* ownParams_ = nullptr;
    int ownCount_ = 0;
};

} // namespace vlx
