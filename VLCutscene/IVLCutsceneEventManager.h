#pragma once

namespace vlx {

// The registry of event classes: the built-in kinds and the classes scripts define.
class IVLCutsceneEventManager {
public:
    // Timelines load their events themselves, so there is nothing to register.
    virtual int RegisterUnitEvents() = 0;
    virtual ~IVLCutsceneEventManager() = default;
};

} // namespace vlx
