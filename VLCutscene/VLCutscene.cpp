/*
 * Runs one Timeline unit's tracks of events against a clock and serves the editor's track and
 * event edits. Attach resets the state. Each frame, Update keeps the object alive and calls
 * Advance: Advance first polls a pending wait, then moves the clock and runs the two UpdatePass
 * passes. Events are deleted directly, except while updating_ is set: then DeleteEvents parks them
 * in retired_, and a non-empty retired_ tells every later step of the frame to stop. pendingWait_
 * must be cleared whenever the event it points to is deleted.
 */
#include "VLCutscene.h"
#include <algorithm>
#include <cstring>
#include "VLCutsceneEvent.h"
#include "VLCutsceneEventManager.h"
#include "VLCutsceneInterface.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"

namespace vlx {

namespace {

// NotifyHost events of a Timeline in the editor.
constexpr int kHostEventSelected = 7;
constexpr int kHostEventTime = 9;

} // namespace

VLCutscene::~VLCutscene()
{
    DeleteEvents();
    // Events retired during a frame that never reached the cleanup at the end of Update are freed
    // here.
    for (IVLCutsceneEvent* event : retired_) delete event;
}

int VLCutscene::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLCutscene>(id, out, static_cast<IVLCutscene*>(this))) return 0;
    if (AnswerInterface<IVLUnitExternal>(id, out, static_cast<IVLUnitExternal*>(this))) return 0;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLCutscene::Release()
{
    // The object deletes itself when the count drops to zero; refCount_ starts at 1 for its
    // creator.
    if (--refCount_ > 0) return refCount_;
    delete this;
    return 0;
}

int VLCutscene::Attach(IVLUnknown* unit)
{
    // Attach resets the clock, selection and play state but keeps any tracks already held.
    unit_ = QueryInterfaceT<IVLUnit>(unit);
    time_ = 0;
    loading_ = false;
    selectedTrack_ = -1;
    selectedEvent_ = -1;
    pendingWait_ = nullptr;
    currentLuaEvent_ = nullptr;
    playState_ = CUTSCENE_STOPPED;
    length_ = 0;
    return 0;
}

int VLCutscene::Detach()
{
    DeleteEvents();
    return 0;
}

void VLCutscene::DeleteEvents()
{
    for (VLCutsceneTrack& track : tracks_)
        for (IVLCutsceneEvent* event : track.events) {
            // A script run from an event's Update may close the Timeline mid-pass, so its events
            // are only parked while the loop in UpdatePass still holds pointers to them.
            if (updating_)
                retired_.push_back(event);
            else
                delete event;
        }
    tracks_.clear();
    pendingWait_ = nullptr;
    currentLuaEvent_ = nullptr;
}

void VLCutscene::MarkModified()
{
    if (unit_) unit_->SetModified();
}

int VLCutscene::OnEnabledChanged(bool active)
{
    // Disabling only stops the clock, keeping its time; enabling rewinds every event and
    // re-measures the length.
    if (!active) {
        playState_ = CUTSCENE_STOPPED;
        return 0;
    }
    Reset();
    MeasureLength();
    return 0;
}

void VLCutscene::MeasureLength()
{
    length_ = 0;
    for (VLCutsceneTrack& track : tracks_)
        for (IVLCutsceneEvent* e : track.events) {
            const VLCutsceneEvent* event = static_cast<VLCutsceneEvent*>(e);
            // For example, events (start 0, duration 2) and (start 3, duration 1.5) give a length
            // of 4.5; with no events the length stays 0 and Update does nothing unless a wait is
            // pending.
            length_ = std::max(length_, event->Start() + event->Duration());
        }
}

int VLCutscene::Reset()
{
    playState_ = CUTSCENE_STOPPED;
    time_ = 0;
    pendingWait_ = nullptr;
    ShowHelpers(false);
    for (VLCutsceneTrack& track : tracks_)
        for (IVLCutsceneEvent* event : track.events) event->Reset();
    return 0;
}

void VLCutscene::ShowHelpers(bool visible)
{
    // Helper nodes exist only as units, so without a factory there is nothing to show or hide.
    IVLUnitFactory* factory = CutsceneFactory();
    if (!factory) return;
    std::vector<int> helpers;
    for (VLCutsceneTrack& track : tracks_)
        for (IVLCutsceneEvent* event : track.events) {
            event->GetHelperUnits(&helpers);
            for (int index : helpers) {
                IVLUnit* node = factory->GetUnit(index);
                if (!node) continue;
                const u32 flags = node->GetFlags();
                // Only the UNIT_VISIBLE bit changes; the node's other flags are kept.
                node->SetFlags(visible ? flags | UNIT_VISIBLE : flags & ~u32(UNIT_VISIBLE));
            }
        }
}

int VLCutscene::Update(float dt)
{
    // The last event's wait holds the end as any other holds the clock.
    if (!(time_ < length_) && !pendingWait_) return 0;
    // Scripts that events call may close this Timeline: it and its events
    // live on until the frame is over.
    AddRef();
    updating_ = true;
    Advance(dt);
    updating_ = false;
    if (!retired_.empty()) {
        pendingWait_ = nullptr;
        currentLuaEvent_ = nullptr;
    }
    for (IVLCutsceneEvent* event : retired_) delete event;
    retired_.clear();
    Release();
    return 0;
}

void VLCutscene::Advance(float dt)
{
    // The wait is polled at the unadvanced time. While it holds, or once a script retired events,
    // the clock does not move this frame.
    if (pendingWait_) {
        pendingWait_->Update(time_);
        if (pendingWait_ || !retired_.empty()) return;
    }
    // A stopped Timeline starts itself on its next frame; a paused one stays put.
    if (playState_ == CUTSCENE_STOPPED) playState_ = CUTSCENE_PLAYING;
    if (playState_ != CUTSCENE_PLAYING) return;
    time_ += dt;
    // Running events are updated first. The second pass is gathered only after the first, so it
    // sees the states the first pass changed, and it is skipped if an event paused or stopped
    // play.
    UpdatePass(true);
    if (playState_ == CUTSCENE_PLAYING) UpdatePass(false);
    IVLCore* core = CutsceneCore();
    IVLUnitFactory* factory = CutsceneFactory();
    if (unit_ && retired_.empty() && core && core->IsEditorMode() && factory &&
        factory->GetSelectedUnitIndex() == unit_->GetIndex()) {
        u32 bits;
        // The host gets the float clock's raw 32 bits as its integer argument; this is only sent
        // while the Timeline is the unit selected in the editor.
        std::memcpy(&bits, &time_, sizeof bits);
        core->NotifyHost(kHostEventTime, static_cast<std::intptr_t>(bits), 0);
    }
}

void VLCutscene::UpdatePass(bool running)
{
    // Gathered track by track, so that the stable sort leaves equal starts in track order.
    std::vector<VLCutsceneEvent*> pass;
    for (const auto& track : tracks_)
        for (IVLCutsceneEvent* e : track.events) {
            VLCutsceneEvent* event = static_cast<VLCutsceneEvent*>(e);
            if ((event->State() == CUTSCENE_EVENT_RUNNING) == running) pass.push_back(event);
        }
    std::stable_sort(pass.begin(), pass.end(),
                     [](const VLCutsceneEvent* a, const VLCutsceneEvent* b) { return a->Start() < b->Start(); });
    for (VLCutsceneEvent* event : pass) {
        // The events of a Timeline that a script closed are gone from its tracks.
        if (!retired_.empty() || pendingWait_ || playState_ != CUTSCENE_PLAYING) break;
        event->Update(time_);
    }
}

int VLCutscene::OnSelected(bool selected, int unitIndex)
{
    ShowHelpers(selected);
    if (!selected) return 0;
    std::vector<int> helpers;
    // The first event, in track then event order, that owns the selected helper node becomes the
    // editor's selection.
    for (std::size_t t = 0; t < tracks_.size(); ++t)
        for (std::size_t e = 0; e < tracks_[t].events.size(); ++e) {
            tracks_[t].events[e]->GetHelperUnits(&helpers);
            if (std::find(helpers.begin(), helpers.end(), unitIndex) == helpers.end()) continue;
            selectedTrack_ = static_cast<int>(t);
            selectedEvent_ = static_cast<int>(e);
            if (IVLCore* core = CutsceneCore()) core->NotifyHost(kHostEventSelected, selectedTrack_, selectedEvent_);
            return 0;
        }
    return 0;
}

int VLCutscene::OnOwnedUnitModified(int unitIndex)
{
    std::vector<int> helpers;
    for (VLCutsceneTrack& track : tracks_)
        for (IVLCutsceneEvent* event : track.events) {
            event->GetHelperUnits(&helpers);
            for (std::size_t n = 0; n < helpers.size(); ++n) {
                if (helpers[n] != unitIndex) continue;
                // n is the helper's position in the event's list, which tells ReadHelper which
                // parameters the moved node stands for.
                event->ReadHelper(static_cast<int>(n));
                MarkModified();
            }
        }
    return 0;
}

int VLCutscene::OnCopied(IVLUnit* source)
{
    VLCutscene* other = source ? dynamic_cast<VLCutscene*>(source->GetExternal()) : nullptr;
    // Copying onto itself would append each event again while iterating the same vectors.
    if (!other || other == this) return 0;
    while (tracks_.size() > other->tracks_.size()) RemoveTrack(static_cast<int>(tracks_.size()) - 1);
    tracks_.resize(other->tracks_.size());
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        tracks_[t].name = other->tracks_[t].name;
        for (IVLCutsceneEvent* event : other->tracks_[t].events) {
            const int index = AddEvent(static_cast<int>(t), event->GetClassIndex());
            // AddEvent appends, so the returned index names the new event; CopyFrom then brings
            // over the source's values.
            tracks_[t].events[index]->CopyFrom(*event);
        }
    }
    // A copy is switched on before its tracks are copied in: it starts again
    // with them, as its source did.
    if (unit_ && unit_->IsParentEnabled()) {
        Reset();
        MeasureLength();
    }
    return 0;
}

int VLCutscene::OnReferenceChanged(VLUnitRef*)
{
    MarkModified();
    return 0;
}

int VLCutscene::AddTrack()
{
    VLCutsceneTrack track;
    // The name counts the existing tracks, so a third track is called "Track2".
    track.name = "Track" + std::to_string(tracks_.size());
    tracks_.push_back(std::move(track));
    if (!loading_) MarkModified();
    return 0;
}

int VLCutscene::RemoveTrack(int track)
{
    for (IVLCutsceneEvent* event : tracks_[track].events) {
        // Clearing the wait first stops Advance from polling a deleted event.
        if (event == pendingWait_) pendingWait_ = nullptr;
        delete event;
    }
    tracks_.erase(tracks_.begin() + track);
    MarkModified();
    return 0;
}

int VLCutscene::MoveTrack(int from, int to)
{
    VLCutsceneTrack moved = std::move(tracks_[from]);
    tracks_.erase(tracks_.begin() + from);
    // `to` indexes the vector after the removal: with tracks A, B, C, MoveTrack(0, 2) gives B, C,
    // A.
    tracks_.insert(tracks_.begin() + to, std::move(moved));
    MarkModified();
    return 0;
}

int VLCutscene::GetTrack(int track, VLCutsceneTrackInfo* out)
{
    out->track = &tracks_[track];
    out->eventCount = static_cast<int>(tracks_[track].events.size());
    return 0;
}

int VLCutscene::GetEventClassCount()
{
    VLCutsceneEventManager* manager = VLCutsceneEventManager::Instance();
    return manager ? manager->ClassCount() : 0;
}

const std::string* VLCutscene::GetEventClass(int index)
{
    VLCutsceneEventManager* manager = VLCutsceneEventManager::Instance();
    return manager ? manager->ClassName(index) : nullptr;
}

int VLCutscene::AddEvent(int track, int classIndex)
{
    if (!loading_) MarkModified();
    VLCutsceneEventManager* manager = VLCutsceneEventManager::Instance();
    // Returns -1 when the manager is absent or cannot create that class.
    IVLCutsceneEvent* event = manager ? manager->CreateEvent(classIndex, unit_) : nullptr;
    if (!event) return -1;
    static_cast<VLCutsceneEvent*>(event)->SetClassIndex(classIndex);
    // The name "Kind()" marks it as generated, so BuildDisplayName fills in the target's name
    // later.
    event->SetName(std::string(event->GetKindName()) + "()");
    tracks_[track].events.push_back(event);
    IVLUnitFactory* factory = CutsceneFactory();
    // When this Timeline is selected in the editor, the new event's helper node is shown at once.
    if (!loading_ && unit_ && factory && factory->GetSelectedUnitIndex() == unit_->GetIndex()) ShowHelpers(true);
    return static_cast<int>(tracks_[track].events.size()) - 1;
}

int VLCutscene::RemoveEvent(int track, int index)
{
    std::vector<IVLCutsceneEvent*>& events = tracks_[track].events;
    if (events[index] == pendingWait_) pendingWait_ = nullptr;
    delete events[index];
    events.erase(events.begin() + index);
    MarkModified();
    return 0;
}

int VLCutscene::SelectEvent(int track, int index)
{
    selectedTrack_ = track;
    selectedEvent_ = index;
    IVLUnitFactory* factory = CutsceneFactory();
    if (!factory || !unit_) return 0;
    // With either index at -1, or an event without a helper node, the Timeline unit itself is
    // selected.
    const int helper = track == -1 || index == -1 ? -1 : tracks_[track].events[index]->GetHelperUnit();
    factory->SelectUnit(helper == -1 ? unit_->GetIndex() : helper);
    return 0;
}

} // namespace vlx
