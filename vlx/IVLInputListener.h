#pragma once
#include "IVLUnknown.h"

namespace vlx {

// A native receiver of input events (IVLInput::AddListener). Its
// QueryInterface may answer IVLUnit when the listener is a unit.
class IVLInputListener : public virtual IVLUnknown {
public:
    // False makes every dispatch pass it by.
    virtual bool IsListening() = 0;
    // bits holds the unconsumed events of the listener's mask; clearing a bit
    // consumes that event. a and b are the position, the key code or the
    // joystick and button, by event.
    virtual int OnInput(unsigned* bits, int a, int b) = 0;

protected:
    ~IVLInputListener() = default;
};

} // namespace vlx
