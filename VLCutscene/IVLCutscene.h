#pragma once
#include "VLCutsceneTrack.h"
#include "vlx/IVLUnknown.h"
#include "vlx/VLIds.h"

namespace vlx {

class IVLCutsceneEvent;

// What GetTrack hands out.
struct VLCutsceneTrackInfo {
    VLCutsceneTrack* track = nullptr;
    int eventCount = 0;
};

// The editing face of a Timeline: tracks, events, event classes, selection.
// Indices are not checked: callers pass valid ones.
class IVLCutscene : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLCutscene;

    virtual int GetTrackCount() = 0;
    virtual int AddTrack() = 0;
    virtual int RemoveTrack(int track) = 0;
    virtual int MoveTrack(int from, int to) = 0;
    virtual int GetTrack(int track, VLCutsceneTrackInfo* out) = 0;
    virtual int GetEventClassCount() = 0;
    // The class record; it begins with the class name.
    virtual const std::string* GetEventClass(int index) = 0;
    // The new event's index in the track.
    virtual int AddEvent(int track, int classIndex) = 0;
    virtual IVLCutsceneEvent* GetEvent(int track, int index) = 0;
    virtual int RemoveEvent(int track, int index) = 0;
    virtual int SelectEvent(int track, int index) = 0;

protected:
    ~IVLCutscene() = default;
};

} // namespace vlx
