#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

class IVLInputListener;

// Event bits of input listeners.
enum InputEvents : unsigned {
    EVENT_MOUSE_LDOWN = 1,
    EVENT_MOUSE_RDOWN = 2,
    EVENT_MOUSE_LUP = 8,
    EVENT_MOUSE_RUP = 16,
    EVENT_MOUSE_LDBLDOWN = 64,
    EVENT_MOUSE_RDBLDOWN = 128,
    EVENT_MOUSE_MOVE = 512,
    EVENT_KEY_DOWN = 1024,
    EVENT_KEY_UP = 2048,
    EVENT_BUTTON_DOWN = 4096,
    EVENT_BUTTON_UP = 8192,
};

// Listener priorities: the lists are walked in this order.
enum InputListenerPriority : int {
    LISTENER_HIGH_PRIORITY = 0,
    LISTENER_NORMAL_PRIORITY = 1,
    LISTENER_LOW_PRIORITY = 2,
};

// The input manager: input events and their listeners.
class IVLInput : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLInput;

    // A listener added twice (same unit) gets the union of its masks.
    virtual int AddListener(unsigned eventMask, IVLInputListener* listener) = 0;
    // 4 when the listener has no entry.
    virtual int RemoveListener(IVLInputListener* listener) = 0;

protected:
    virtual ~IVLInput() = default;
};

} // namespace vlx
