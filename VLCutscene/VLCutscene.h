#pragma once
// The module object of one "Timeline" unit: tracks of owned events, the
// playback clock and the editor's selection.
#include <vector>
#include "IVLCutscene.h"
#include "VLCutsceneTrack.h"
#include "vlx/IVLExternal.h"
#include "vlx/IVLSerialize.h"
#include "vlx/VLUnitExternalDefaults.h"

namespace vlx {

class IVLCutsceneEvent;
class IVLUnit;
class VLCutsceneEvent;
class VLCutsceneReader;

// Play states of a Timeline.
enum VLCutscenePlayState : s32 {
    CUTSCENE_STOPPED = 0,
    CUTSCENE_PLAYING = 1,
    CUTSCENE_PAUSED = 2,
};

class VLCutscene final : public IVLExternal, public VLUnitExternalDefaults, public IVLCutscene {
public:
    VLCutscene() = default;
    ~VLCutscene();

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++refCount_; }
    int Release() override;
    int Attach(IVLUnknown* unit) override;
    int Detach() override;

    int OnReset() override { return Reset(); }
    int PostUpdate(float dt) override { return Update(dt); }
    int OnEnabledChanged(bool active) override;
    int OnLoaded() override { return Load(); }
    int OnSaved() override { return Save(); }
    int OnSelected(bool selected, int unitIndex) override;
    int OnOwnedUnitModified(int unitIndex) override;
    int OnCopied(IVLUnit* source) override;
    int OnReferenceChanged(VLUnitRef* ref) override;

    int GetTrackCount() override { return static_cast<int>(tracks_.size()); }
    int AddTrack() override;
    int RemoveTrack(int track) override;
    int MoveTrack(int from, int to) override;
    int GetTrack(int track, VLCutsceneTrackInfo* out) override;
    int GetEventClassCount() override;
    const std::string* GetEventClass(int index) override;
    int AddEvent(int track, int classIndex) override;
    IVLCutsceneEvent* GetEvent(int track, int index) override { return tracks_[track].events[index]; }
    int RemoveEvent(int track, int index) override;
    int SelectEvent(int track, int index) override;

    // Rewinds to 0 and stops; every event back before its start.
    int Reset();
    // One frame of the clock.
    int Update(float dt);
    // The stored form, at the serialiser's position or below the unit's element.
    int Load();
    int Save();
    int LoadFrom(IVLSerialize* serialize);
    int SaveTo(IVLSerialize* serialize);

    IVLUnit* Unit() const { return unit_; }
    float Time() const { return time_; }
    float Length() const { return length_; }
    int PlayState() const { return playState_; }
    void SetPlayState(int state) { playState_ = state; }
    bool IsLoading() const { return loading_; }
    IVLCutsceneEvent* PendingWait() const { return pendingWait_; }
    void SetPendingWait(IVLCutsceneEvent* event) { pendingWait_ = event; }
    IVLCutsceneEvent* CurrentLuaEvent() const { return currentLuaEvent_; }
    void SetCurrentLuaEvent(IVLCutsceneEvent* event) { currentLuaEvent_ = event; }
    int SelectedTrack() const { return selectedTrack_; }
    int SelectedEvent() const { return selectedEvent_; }

private:
    void MarkModified();
    void ShowHelpers(bool visible);
    void DeleteEvents();
    // The length of the clock: where the last event ends.
    void MeasureLength();
    // The frame's work of Update, while the Timeline is kept alive.
    void Advance(float dt);
    // Updates the events of one pass (running ones, or the others) in (start, track) order.
    void UpdatePass(bool running);
    int LoadBinary(VLCutsceneReader* in);
    int LoadXml(VLCutsceneReader* in);
    int SaveBinary(IVLSerialize* s);
    int SaveXml(IVLSerialize* s);
    // One log line: the Timeline, why its data is refused, and the file it is read from.
    void Refuse(IVLSerialize* s, const std::string& why);

    int refCount_ = 1;
    IVLUnit* unit_ = nullptr;
    std::vector<VLCutsceneTrack> tracks_;
    // The "Time" attribute reads and writes these 32 bits as an unsigned value.
    float time_ = 0;
    int selectedTrack_ = -1;
    int selectedEvent_ = -1;
    IVLCutsceneEvent* pendingWait_ = nullptr;
    bool loading_ = false;
    IVLCutsceneEvent* currentLuaEvent_ = nullptr;
    int playState_ = CUTSCENE_STOPPED;
    float length_ = 0;
    // Set while the clock runs: a script called by an event may close the
    // Timeline, whose events are then freed only after the pass.
    bool updating_ = false;
    std::vector<IVLCutsceneEvent*> retired_;

    friend class VLCutsceneInterface;
};

} // namespace vlx
