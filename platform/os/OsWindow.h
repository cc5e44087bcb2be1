#pragma once
// The one main window, in the vocabulary of the Win32 window calls.
#include <string>

#include "OsMessageHook.h"

namespace vlos {

enum OsWindowStyle { OS_WS_POPUP = 0, OS_WS_OVERLAPPEDWINDOW = 1 };

struct OsRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class OsWindow {
public:
    // Creates a visible window (SDL, OpenGL-capable) with the style, an empty
    // title and a client area of width x height, or the system's default size
    // where either is not positive. Its framebuffer has an alpha channel, a
    // 24-bit depth and an 8-bit stencil buffer, so that a device can draw
    // straight into it. Null when the window cannot be made.
    static OsWindow* Create(OsWindowStyle style, const std::string& iconPath, int width = 0, int height = 0);
    // The OsWindow of an SDL window made by Create; null for any other.
    static OsWindow* FromNativeHandle(void* sdlWindow);
    ~OsWindow();

    // Title in Windows-1252, shown as UTF-8.
    void SetTitle(const std::string& ansiTitle);
    std::string GetTitle() const; // Windows-1252
    void SetStyle(OsWindowStyle style);
    OsRect GetClientRect() const;
    OsRect GetWindowRect() const;
    void SetSize(int width, int height); // outer size, position kept
    void SetFocus();
    void MoveMouseRelative(int dx, int dy);
    // Puts the pointer at a point of the client area (SetCursorPos).
    void SetCursorPos(int x, int y);
    // Hooks see the window's messages, the latest installed first.
    void AddMessageHook(OsMessageHook* hook);
    void RemoveMessageHook(OsMessageHook* hook);
    void CallMessageHooks(const OsHookMessage& message) const;
    void* NativeHandle() const; // the SDL_Window*
    unsigned WindowId() const;

private:
    explicit OsWindow(void* sdlWindow);
    void* window_;
};

// ShowCursor(FALSE) / ShowCursor(TRUE).
void ShowCursor(bool show);

} // namespace vlos
