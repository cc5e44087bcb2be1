#pragma once
#include "vlx/VLTypes.h"

namespace vlx {

class IVLInputListener;
class IVLUnit;

// One listener of the input manager: a native listener object, or a unit's
// script (listener null). unit is null for a listener that is no unit and for
// a script that runs in its class's shared state.
struct VLInputListenerEntry {
    static constexpr s32 kNative = 0;
    static constexpr s32 kScript = 1;

    u32 eventMask = 0;
    IVLInputListener* listener = nullptr;
    IVLUnit* unit = nullptr;
    s32 classIndex = -1;
    s32 kind = kNative;
};

} // namespace vlx
