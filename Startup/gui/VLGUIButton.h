#pragma once
// A button (class "GUIButton"): a sprite whose frames 0, 1 and 2 show it
// idle, pressed and hovered. It listens to the mouse itself, calls its
// script's "OnMouseLDown" and "OnMouseLUp", and consumes the left-button
// events it handles.
#include "units2d/VLUnitSprite.h"
#include "vlx/IVLInputListener.h"

namespace vlx {

class VLGUIButton : public VLUnitSprite, public IVLInputListener {
public:
    static constexpr u64 kClassUid = 0x0001D4BF0C206EE0ull;
    // Left down, left up and move.
    static constexpr unsigned kEventMask = 521;
    enum Frame : u32 { FRAME_IDLE = 0, FRAME_PRESSED = 1, FRAME_HOVERED = 2 };

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLInputListener
    bool IsListening() override { return IsEnabled(); }
    int OnInput(unsigned* bits, int x, int y) override;

    // VLUnit
    int Init() override;
    int Close() override;

    bool IsPressed() const { return pressed_; }

private:
    bool CallScript(const char* name);

    bool pressed_ = false;
};

} // namespace vlx
