#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"
#include "VLTypes.h"

namespace vlx {

// The mouse data buffered since the last read.
struct VLMouseState {
    s32 dx = 0; // summed movement
    s32 dy = 0;
    s32 x = 0;  // position in screen-mode pixels
    s32 y = 0;
    u8 leftDown = 0;
    u8 leftUp = 0;
    u8 rightDown = 0;
    u8 rightUp = 0;
    u8 leftDoubleDown = 0;
    u8 rightDoubleDown = 0;
};

// One key event: a virtual-key code and its state, bit 7 set when down.
struct VLKeyEvent {
    u8 code = 0;
    u8 state = 0;
};

// The key events collected since the last read.
struct VLKeyEvents {
    static constexpr u32 kMaxEvents = 16;
    u32 count = 0;
    VLKeyEvent events[kMaxEvents];
};

// One joystick's buttons, bit 7 set when pressed.
struct VLJoystickState {
    static constexpr int kButtons = 16;
    u8 buttons[kButtons] = {};
};

// The first game controller: buttons 0-3 as bits 0-3, axes X and Y in 0..255.
struct VLPointerState {
    u32 buttons = 0;
    s32 x = 0;
    s32 y = 0;
};

// The input module's device: mouse, keyboard and joysticks.
class IVLInputDevice : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLInputDevice;

    // False when no mouse data arrived since the last call; out is then untouched.
    virtual bool GetMouseState(VLMouseState* out) = 0;
    // Hands over the collected key events and clears the collection.
    virtual bool GetKeyEvents(VLKeyEvents* out) = 0;
    virtual int GetJoystickCount() = 0;
    virtual bool GetJoystickState(int index, VLJoystickState* out) = 0;
    // The character the keyboard layout gives the key, 0 when none.
    virtual char KeycodeToChar(u32 keyCode) = 0;
    // position in screen-mode pixels.
    virtual int SetMousePosition(const int* position) = 0;
    // False when no controller is read.
    virtual bool GetPointerState(VLPointerState* out) = 0;
    // What is known of a joystick; out is left untouched when there is none.
    virtual int GetJoystickInfo(int index, void* out) = 0;

protected:
    ~IVLInputDevice() = default;
};

} // namespace vlx
