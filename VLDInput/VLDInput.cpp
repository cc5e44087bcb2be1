/*
 * Hooks the core's main and render windows and turns their messages into input: key messages fill
 * a bounded key event queue, and mouse messages feed a VLDInputMouse buffer and a last cursor
 * position. CreateDevices must run before any reading: it finds the core interface, installs the
 * hooks and acquires the mouse, and DestroyDevices (also run by the destructor and at the start of
 * CreateDevices) undoes that. GetMouseState drains the mouse buffer into one state with presses,
 * releases and double clicks, and scales the cursor from client pixels to the graphic device's
 * screen mode. SetMousePosition scales the other way, and GetKeyEvents hands out and empties the
 * key queue.
 */
#include "VLDInput.h"
#include <algorithm>
#include <climits>
#include <cstdint>
#include "platform/os/OsMessage.h"
#include "platform/os/OsVirtualKey.h"
#include "platform/os/OsWindow.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

// The application messages by which another party hands the window a key press and release.
constexpr unsigned kAppKeyDown = vlos::OS_WM_APP;
// The release that pairs with kAppKeyDown, handled like a key-up message.
constexpr unsigned kAppKeyUp = vlos::OS_WM_APP + 1;
// Mouse moves and the left and right button messages; the others (middle
// button, wheel, extra buttons) do not count as mouse input.
constexpr unsigned kFirstMouseMessage = vlos::OS_WM_MOUSEMOVE;
// Messages from kFirstMouseMessage up to this one raise mouseMessage_; later ones up to
// kLastPointMessage only move the cursor.
constexpr unsigned kLastMouseMessage = 0x0206;
// The upper end of the message range that OnPlatformEvent passes on to OnMouseMessage.
constexpr unsigned kLastPointMessage = vlos::OS_WM_XBUTTONUP;

// The low 16 bits read as signed, so a point left of the client area comes out negative: 0xFFFF
// gives -1.
int PointX(std::intptr_t lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
// Bits 16 to 31 read as signed, the y coordinate, negative above the client area.
int PointY(std::intptr_t lParam) { return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF); }

// (position × to) / from in signed 64-bit arithmetic, held to the int range;
// 0 for a side without length (a minimised window, an empty screen mode).
int ScaleSide(int position, int to, int from)
{
    // Example: ScaleSide(399, 800, 400) is 399 * 800 / 400 = 798; the division truncates toward
    // zero.
    if (from <= 0) return 0;
    // The product is formed in 64 bits so a large position times a large side cannot overflow
    // before the divide.
    const std::int64_t scaled = static_cast<std::int64_t>(position) * to / from;
    return static_cast<int>(std::clamp<std::int64_t>(scaled, INT_MIN, INT_MAX));
}

} // namespace

// Removes the hooks, which carry this object as their context, before the object goes.
VLDInput::~VLDInput() { DestroyDevices(); }

int VLDInput::QueryInterface(const u64* id, void** out)
{
    // Only IVLInputDevice is answered; any other id gives a null out and 2.
    if (AnswerInterface<IVLInputDevice>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

// ---------------------------------------------------------------- devices

int VLDInput::CreateDevices()
{
    // A second call first removes the earlier hooks, so no hook is added twice, and resets the
    // mouse.
    DestroyDevices();
    const u64 coreId = IVLCore::IID;
    void* found = nullptr;
    const int result = core_ ? core_->QueryInterface(&coreId, &found) : 2;
    // A failed lookup's own code is passed on; a success that yields null becomes 2.
    if (result != 0 || !found) return result != 0 ? result : 2;
    coreInterface_ = static_cast<IVLCore*>(found);
    mainWindow_ = static_cast<vlos::OsWindow*>(coreInterface_->GetWindow());
    renderWindow_ = static_cast<vlos::OsWindow*>(coreInterface_->GetRenderWindow());
    // 0 stands for no earlier press, so the first press after creation can never be a double
    // click.
    lastLeftDown_ = 0;
    lastRightDown_ = 0;

    if (mainWindow_) {
        mainHook_ = vlos::OsMessageHook{HookProc, this, nullptr};
        mainWindow_->AddMessageHook(&mainHook_);
        mainHooked_ = true;
    }
    // When both windows are one, only one hook is added, so each message is handled once.
    if (renderWindow_ && renderWindow_ != mainWindow_) {
        renderHook_ = vlos::OsMessageHook{HookProc, this, nullptr};
        renderWindow_->AddMessageHook(&renderHook_);
        renderHooked_ = true;
    }

    // In the editor the mouse is read only while the window is in front.
    mouse_.SetForegroundOnly(coreInterface_->IsEditorMode());
    // Drops key events collected before this creation.
    keyEvents_.count = 0;
    Acquire();
    return 0;
}

void VLDInput::DestroyDevices()
{
    // Unacquires before Reset, which also empties the buffer and clears the foreground-only
    // setting.
    Unacquire();
    mouse_.Reset();
    // The flags make each hook be removed only if it was added, and only once.
    if (renderHooked_) renderWindow_->RemoveMessageHook(&renderHook_);
    if (mainHooked_) mainWindow_->RemoveMessageHook(&mainHook_);
    renderHooked_ = false;
    mainHooked_ = false;
    // Cleared so GetMouseState reports nothing until a new mouse message arrives.
    mouseMessage_ = false;
}

void VLDInput::Acquire() { mouse_.Acquire(); }

void VLDInput::Unacquire() { mouse_.Unacquire(); }

// ---------------------------------------------------------------- window messages

void VLDInput::HookProc(const vlos::OsHookMessage& message, void* context)
{
    // The context is the VLDInput given when the hooks were built in CreateDevices.
    static_cast<VLDInput*>(context)->OnPlatformEvent(message);
}

void VLDInput::OnPlatformEvent(const vlos::OsHookMessage& hooked)
{
    const vlos::OsMessage& msg = hooked.message;
    switch (msg.message) {
    case vlos::OS_WM_ACTIVATE: {
        // Any non-zero low word of wParam counts as active.
        const bool active = (msg.wParam & 0xFFFF) != 0;
        // The window state is set before Acquire, because a foreground-only mouse checks it when
        // acquiring.
        mouse_.SetWindowActive(active);
        if (active)
            Acquire();
        else
            Unacquire();
        break;
    }
    case vlos::OS_WM_KEYDOWN:
    case vlos::OS_WM_SYSKEYDOWN:
    case kAppKeyDown:
        // 0x80 marks a press and 0x00 a release, the same marks the mouse data uses.
        AppendKey(msg.wParam, 0x80);
        break;
    case vlos::OS_WM_KEYUP:
    case vlos::OS_WM_SYSKEYUP:
    case kAppKeyUp:
        AppendKey(msg.wParam, 0x00);
        break;
    default:
        // Every other message in the mouse range goes to OnMouseMessage; messages outside it are
        // ignored.
        if (msg.message >= kFirstMouseMessage && msg.message <= kLastPointMessage) OnMouseMessage(hooked);
        break;
    }
}

void VLDInput::AppendKey(std::uintptr_t wParam, u8 state)
{
    // Keys are dropped without a core interface, while the core is inactive, or once kMaxEvents
    // are queued, until GetKeyEvents empties the queue.
    if (!coreInterface_ || !coreInterface_->IsActive() || keyEvents_.count >= VLKeyEvents::kMaxEvents) return;
    VLKeyEvent& event = keyEvents_.events[keyEvents_.count++];
    // Only the low byte of wParam is kept as the key code.
    event.code = static_cast<u8>(wParam & 0xFF);
    event.state = state;
}

void VLDInput::OnMouseMessage(const vlos::OsHookMessage& hooked)
{
    const vlos::OsMessage& msg = hooked.message;
    if (msg.message <= kLastMouseMessage) mouseMessage_ = true;
    // The wheel's point is not the window's.
    if (msg.message != vlos::OS_WM_MOUSEWHEEL && msg.window == ClientWindow()) {
        cursor_[0] = PointX(msg.lParam);
        cursor_[1] = PointY(msg.lParam);
    }
    switch (msg.message) {
    // The motion comes from the hooked message's dx and dy; the mouse ignores it while not
    // acquired.
    case vlos::OS_WM_MOUSEMOVE: mouse_.AddMotion(hooked.dx, hooked.dy, hooked.time); break;
    case vlos::OS_WM_LBUTTONDOWN: mouse_.AddButton(0, true, hooked.time); break;
    case vlos::OS_WM_LBUTTONUP: mouse_.AddButton(0, false, hooked.time); break;
    case vlos::OS_WM_RBUTTONDOWN: mouse_.AddButton(1, true, hooked.time); break;
    case vlos::OS_WM_RBUTTONUP: mouse_.AddButton(1, false, hooked.time); break;
    default: break;
    }
}

// The render window when one is known, else the main window.
vlos::OsWindow* VLDInput::ClientWindow() const { return renderWindow_ ? renderWindow_ : mainWindow_; }

// ---------------------------------------------------------------- reading

bool VLDInput::GetMouseState(VLMouseState* out)
{
    // Without a mouse message since the last call, out is left untouched and false returned.
    if (!mouseMessage_) return false;
    *out = VLMouseState();
    // Cleared before reading, so messages hooked during the read mark the next call.
    mouseMessage_ = false;
    ReadMouseData(out);
    // A render window missing at CreateDevices is looked up again here, so later messages and
    // scaling may refer to it.
    if (!renderWindow_ && coreInterface_) renderWindow_ = static_cast<vlos::OsWindow*>(coreInterface_->GetRenderWindow());

    // Client pixels are reported unscaled when there is no screen mode or window.
    out->x = cursor_[0];
    out->y = cursor_[1];
    const VLScreenMode* mode = CurrentScreenMode();
    vlos::OsWindow* window = ClientWindow();
    if (mode && window) {
        const vlos::OsRect client = window->GetClientRect();
        // Example: client 400 x 300, mode 800 x 600, cursor (200, 100) gives (400, 200).
        out->x = ScaleSide(cursor_[0], mode->width, client.Width());
        out->y = ScaleSide(cursor_[1], mode->height, client.Height());
    }
    return true;
}

void VLDInput::ReadMouseData(VLMouseState* out)
{
    // Drains the buffer until it is empty or the mouse cannot be acquired.
    for (;;) {
        VLDInputMouse::Data data;
        VLDInputMouse::Result result = mouse_.GetDeviceData(&data);
        // One attempt to reacquire; if it still fails, the loop ends with what was gathered.
        if (result == VLDInputMouse::Result::kNotAcquired) {
            Acquire();
            result = mouse_.GetDeviceData(&data);
        }
        if (result != VLDInputMouse::Result::kData) return;
        if (data.kind == VLDInputMouse::Data::kMotion) {
            // Each motion entry is added into one saturating total.
            out->dx = SaturatedSum(out->dx, data.dx);
            out->dy = SaturatedSum(out->dy, data.dy);
        } else if (data.button == 0) {
            // Bit 0x80 of the state marks a press.
            OnButton(data.state & 0x80, data.time, &lastLeftDown_, &out->leftDown, &out->leftUp, &out->leftDoubleDown);
        } else {
            OnButton(data.state & 0x80, data.time, &lastRightDown_, &out->rightDown, &out->rightUp,
                     &out->rightDoubleDown);
        }
    }
}

void VLDInput::OnButton(bool pressed, u32 time, u32* lastDown, u8* down, u8* up, u8* doubleDown)
{
    // A release sets only up and leaves lastDown, so the next press is still measured from the
    // previous press.
    if (!pressed) {
        *up = 1;
        return;
    }
    *down = 1;
    // Unsigned difference: presses at 2000 and 2250 differ by 250, at most 300, so double; at 2250
    // and 2551 the difference is 301, so not.
    if (*lastDown != 0 && time - *lastDown <= kDoubleClickTime) *doubleDown = 1;
    *lastDown = time;
}

// Has no pointer input: always false.
bool VLDInput::GetPointerState(VLPointerState*) { return false; }

bool VLDInput::GetKeyEvents(VLKeyEvents* out)
{
    *out = keyEvents_;
    // The queue is emptied after the copy; true is returned even when it held no event.
    keyEvents_.count = 0;
    return true;
}

// Asked for at each use: a graphic device module that fails its device is
// closed by the loader after this module took its own devices.
const VLScreenMode* VLDInput::CurrentScreenMode() const
{
    IVLGraphicDevice* device = QueryInterfaceT<IVLGraphicDevice>(core_);
    return device ? device->GetScreenMode() : nullptr;
}

// Only the low byte of the code is looked up.
char VLDInput::KeycodeToChar(u32 keyCode) { return vlos::CharacterOfVirtualKey(keyCode & 0xFF); }

int VLDInput::SetMousePosition(const int* position)
{
    const VLScreenMode* mode = CurrentScreenMode();
    vlos::OsWindow* window = ClientWindow();
    // Without a screen mode or a window nothing moves and 0 is still returned.
    if (!mode || !window) return 0;
    int x = position[0];
    int y = position[1];
    // Fullscreen positions are used as given; windowed ones go from mode to client pixels: (400,
    // 200) in 800 x 600 shown at 400 x 300 becomes (200, 100).
    if (!mode->fullscreen) {
        const vlos::OsRect client = window->GetClientRect();
        // Signed: a position left of or above the screen lies left of or above the window.
        x = ScaleSide(position[0], client.Width(), mode->width);
        y = ScaleSide(position[1], client.Height(), mode->height);
    }
    window->SetCursorPos(x, y);
    // Kept in client pixels, so the next GetMouseState scales it back to the mode.
    cursor_[0] = x;
    cursor_[1] = y;
    return 0;
}

} // namespace vlx
