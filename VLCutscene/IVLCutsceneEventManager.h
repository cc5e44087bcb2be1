#pragma once

namespace vlx {

// The registry of event classes: the built-in kinds and the classes scripts define.
class IVLCutsceneEventManager {
public:
    // Walks the Timelines and their tracks; changes nothing.
    virtual int RegisterUnitEvents() = 0;
    virtual ~IVLCutsceneEventManager() = default;
};

} // namespace vlx
