#pragma once
// The input device: the mouse buffered as its device reports it, key events
// collected from the window's messages, cursor positions in screen-mode pixels.
#include "VLDInputMouse.h"
#include "platform/os/OsMessageHook.h"
#include "vlx/IVLInputDevice.h"

namespace vlos {
class OsWindow;
}

namespace vlx {

class IVLCore;
struct VLScreenMode;

class VLDInput : public IVLInputDevice {
public:
    // A press within this many milliseconds of the previous press of the same button is a double click.
    static constexpr u32 kDoubleClickTime = 300;

    explicit VLDInput(IVLUnknown* core) : core_(core) {}
    virtual ~VLDInput();

    // Init 1: takes the windows, hooks them and makes the mouse; 0, or the
    // result of the failed core lookup.
    int CreateDevices();
    void DestroyDevices();

    // What the window hook hands on: one message of the main or render window.
    void OnPlatformEvent(const vlos::OsHookMessage& message);

    // IVLUnknown
    int QueryInterface(const u64* id, void** out) override;

    // IVLInputDevice
    bool GetMouseState(VLMouseState* out) override;
    bool GetPointerState(VLPointerState* out) override;
    bool GetKeyEvents(VLKeyEvents* out) override;
    int GetJoystickCount() override { return 0; }
    int GetJoystickInfo(int index, void* out) override { return 0; }
    bool GetJoystickState(int index, VLJoystickState* out) override { return false; }
    char KeycodeToChar(u32 keyCode) override;
    int SetMousePosition(const int* position) override;

private:
    static void HookProc(const vlos::OsHookMessage& message, void* context);

    void Acquire();
    void Unacquire();
    void AppendKey(std::uintptr_t wParam, u8 state);
    void OnMouseMessage(const vlos::OsHookMessage& message);
    void ReadMouseData(VLMouseState* out);
    void OnButton(bool pressed, u32 time, u32* lastDown, u8* down, u8* up, u8* doubleDown);
    // The window whose client area positions refer to: the render window.
    vlos::OsWindow* ClientWindow() const;
    // The graphic device's screen mode, null without a device.
    const VLScreenMode* CurrentScreenMode() const;

    IVLUnknown* core_;
    vlos::OsWindow* mainWindow_ = nullptr;
    vlos::OsWindow* renderWindow_ = nullptr;
    vlos::OsMessageHook mainHook_;
    vlos::OsMessageHook renderHook_;
    bool mainHooked_ = false;
    bool renderHooked_ = false;
    u32 lastLeftDown_ = 0;
    u32 lastRightDown_ = 0;
    VLKeyEvents keyEvents_;
    IVLCore* coreInterface_ = nullptr;
    bool mouseMessage_ = false;
    VLDInputMouse mouse_;
    // Where the pointer was at the last mouse message, in client pixels.
    int cursor_[2] = {0, 0};
};

} // namespace vlx
