#pragma once
#include <string>
#include <vector>

namespace vlx {

class IVLCutsceneEvent;

// One track of a Timeline; an event's position in `events` is its number.
struct VLCutsceneTrack {
    std::string name;
    std::vector<IVLCutsceneEvent*> events; // owned
};

} // namespace vlx
