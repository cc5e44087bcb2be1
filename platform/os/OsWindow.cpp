/*
 * Creates and drives the program's SDL window through Win32-style calls. Create makes an
 * OpenGL-capable window, decodes an .ico file by hand into ARGB pixels for its icon, and stores
 * the new OsWindow under a data key of the SDL window so FromNativeHandle can map back. The
 * rectangle and size calls translate between Win32's outer window rectangle and SDL's client size,
 * using the border sizes the window manager reports. Message hooks form a singly linked chain
 * whose head is kept in the SDL window's data, not in the object.
 */
#include "OsWindow.h"

#include <SDL.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "OsPath.h"
#include "OsText.h"

namespace vlos {

namespace {

// CW_USEDEFAULT has no meaning here; this is the size Windows typically picks
// on a small desktop.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
// The key under which each SDL window keeps its OsWindow, for the message pump.
constexpr const char* kWindowDataKey = "vlos.OsWindow";
// The first hook of the window's chain. Kept with the SDL window rather than
// in this object, so that a module's copy of this code finds the same chain.
constexpr const char* kHookDataKey = "vlos.OsMessageHook";
// Reading stops once the file passes this size, 16 MiB.
constexpr std::size_t kMaxIconFileSize = 16u << 20;
// Widths and heights above this are rejected, which also keeps width * height small.
constexpr int kMaxIconSide = 256;

std::uint32_t ReadU16(const std::vector<unsigned char>& data, std::size_t pos)
{
    // Little-endian, as .ico and DIB fields are stored; the caller keeps pos + 1 inside data.
    return data[pos] | (data[pos + 1] << 8);
}

std::uint32_t ReadU32(const std::vector<unsigned char>& data, std::size_t pos)
{
    return data[pos] | (data[pos + 1] << 8) | (data[pos + 2] << 16) | (static_cast<std::uint32_t>(data[pos + 3]) << 24);
}

std::size_t RowBytes(std::size_t width, std::size_t bitCount)
{
    // DIB rows are padded to whole 32-bit words: a 5-pixel row at 4 bits is 20 bits, so (20 + 31)
    // / 32 * 4 = 4 bytes.
    return (width * bitCount + 31) / 32 * 4;
}

// One icon image decoded from an uncompressed DIB entry of an .ico file:
// 32-bit (alpha, or the AND mask when the alpha is all zero), 24-bit, or 8, 4
// and 1-bit with a palette. PNG entries are skipped.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // top-down
};

bool DecodeIconEntry(const std::vector<unsigned char>& data, std::size_t offset, std::size_t size, IconImage* out)
{
    // The size check is written as a subtraction so that offset + size cannot overflow; 40 bytes
    // is the smallest info header read below.
    if (offset > data.size() || size > data.size() - offset || size < 40) return false;
    const std::size_t end = offset + size;
    const std::uint32_t headerSize = ReadU32(data, offset);
    const auto width = static_cast<std::int32_t>(ReadU32(data, offset + 4));
    // The stored height counts both the colour rows and the AND-mask rows, so a 32 x 32 icon
    // stores 64.
    const auto doubleHeight = static_cast<std::int32_t>(ReadU32(data, offset + 8));
    const std::uint32_t bitCount = ReadU16(data, offset + 14);
    const std::uint32_t compression = ReadU32(data, offset + 16);
    std::uint32_t colorsUsed = ReadU32(data, offset + 32);
    if (headerSize < 40 || headerSize > size || compression != 0) return false;
    if (width <= 0 || width > kMaxIconSide || doubleHeight <= 0 || doubleHeight / 2 > kMaxIconSide) return false;
    const int height = doubleHeight / 2;
    // A stored height of 1 halves to 0.
    if (height == 0) return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return false;

    std::size_t pos = offset + headerSize;
    std::size_t paletteCount = 0;
    if (bitCount <= 8) {
        const std::uint32_t full = 1u << bitCount;
        // A colour count of 0, or one beyond what the bit depth can index, means the full palette:
        // 16 entries (64 bytes) for 4 bits.
        paletteCount = colorsUsed == 0 || colorsUsed > full ? full : colorsUsed;
    }
    // pos never passes end here, since headerSize was checked against size.
    if (end - pos < paletteCount * 4) return false;
    const std::size_t palette = pos;
    pos += paletteCount * 4;
    const std::size_t colorRow = RowBytes(width, bitCount);
    const std::size_t maskRow = RowBytes(width, 1);
    const std::size_t colorBytes = colorRow * height;
    // A 32-bit entry is valid without a mask; its mask is looked for separately below.
    const std::size_t maskBytes = bitCount == 32 ? 0 : maskRow * height;
    if (end - pos < colorBytes + maskBytes) return false;
    const std::size_t colors = pos;
    const std::size_t mask = pos + colorBytes;
    // 32-bit entries may carry their own mask; it is honoured only when the
    // alpha channel is empty.
    const bool maskFollows32 = bitCount == 32 && end - mask >= maskRow * height;

    out->width = width;
    out->height = height;
    out->argb.assign(static_cast<std::size_t>(width) * height, 0);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // DIB rows are stored bottom-up, so output row y reads stored row height - 1 - y.
        const std::size_t row = colors + static_cast<std::size_t>(height - 1 - y) * colorRow;
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel;
            if (bitCount == 32) {
                pixel = ReadU32(data, row + x * 4u);
                anyAlpha = anyAlpha || (pixel >> 24) != 0;
            } else if (bitCount == 24) {
                const std::size_t p = row + x * 3u;
                // Stored as blue, green, red; made fully opaque.
                pixel = 0xFF000000u | (data[p + 2] << 16) | (data[p + 1] << 8) | data[p];
            } else {
                const std::size_t bitPos = static_cast<std::size_t>(x) * bitCount;
                const unsigned byte = data[row + bitPos / 8];
                // Pixels are packed from the high bit: at 4 bits, x = 0 uses shift 4 (high nibble)
                // and x = 1 uses shift 0.
                const unsigned shift = 8 - bitCount - bitPos % 8;
                const unsigned index = (byte >> shift) & ((1u << bitCount) - 1);
                if (index >= paletteCount) return false;
                // Palette entries are blue, green, red and a byte that is discarded; the colour is
                // made opaque.
                pixel = 0xFF000000u | (ReadU32(data, palette + index * 4u) & 0xFFFFFFu);
            }
            out->argb[static_cast<std::size_t>(y) * width + x] = pixel;
        }
    }
    // A 32-bit image with any non-zero alpha keeps its own alpha and ignores the mask.
    if (bitCount == 32 && anyAlpha) return true;
    if (bitCount == 32 && !maskFollows32) {
        for (auto& pixel : out->argb) pixel |= 0xFF000000u;
        return true;
    }
    // Reached by every image below 32 bits and by 32-bit images with all-zero alpha and a full
    // mask after them.
    for (int y = 0; y < height; ++y) {
        const std::size_t row = mask + static_cast<std::size_t>(height - 1 - y) * maskRow;
        for (int x = 0; x < width; ++x) {
            // A set mask bit makes the pixel fully transparent black; a clear one keeps its
            // colour, made opaque.
            const bool transparent = (data[row + x / 8] >> (7 - x % 8)) & 1;
            auto& pixel = out->argb[static_cast<std::size_t>(y) * width + x];
            pixel = transparent ? 0 : (pixel | 0xFF000000u);
        }
    }
    return true;
}

// The largest image of the .ico file that can be decoded.
bool ReadIconFile(const std::string& path, IconImage* out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::vector<unsigned char> data;
    char chunk[4096];
    // The loop also takes the last partial chunk: read fails there, but gcount is still above
    // zero.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        data.insert(data.end(), chunk, chunk + file.gcount());
        if (data.size() > kMaxIconFileSize) return false;
    }
    // An icon directory starts with a reserved 0 and type 1; any other type is refused.
    if (data.size() < 6 || ReadU16(data, 0) != 0 || ReadU16(data, 2) != 1) return false;
    const std::uint32_t count = ReadU16(data, 4);
    bool found = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each 16-byte directory entry gives the image's byte size at offset 8 and its file offset
        // at 12.
        const std::size_t entry = 6 + static_cast<std::size_t>(i) * 16;
        if (entry + 16 > data.size()) break;
        IconImage image;
        if (!DecodeIconEntry(data, ReadU32(data, entry + 12), ReadU32(data, entry + 8), &image)) continue;
        // The largest area wins; on a tie the earlier entry stays.
        if (!found || image.width * image.height > out->width * out->height) *out = std::move(image);
        found = true;
    }
    return found;
}

void ApplyIcon(SDL_Window* window, const std::string& iconPath)
{
    if (iconPath.empty()) return;
    // Paths containing a backslash go through ResolvePath; any other path is used as it stands.
    const std::string native = iconPath.find('\\') != std::string::npos ? ResolvePath(iconPath) : iconPath;
    IconImage image;
    if (!ReadIconFile(native, &image)) return;
    // The surface points at image.argb without copying it, so it is freed here, before image goes
    // out of scope.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(image.argb.data(), image.width, image.height, 32, image.width * 4,
                                           SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

SDL_Window* Sdl(void* window)
{
    return static_cast<SDL_Window*>(window);
}

struct Borders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// Decorations as the window manager reports them; none where it cannot tell
// (undecorated windows, drivers without a window manager).
Borders BordersOf(SDL_Window* window)
{
    Borders b;
    // When SDL cannot tell, all borders are zero and the window rectangle equals the client area
    // at its position.
    if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0) return Borders();
    return b;
}

} // namespace

OsWindow* OsWindow::Create(OsWindowStyle style, const std::string& iconPath, int width, int height)
{
    // Video is initialised here only if nothing has initialised it yet.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (style == OS_WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    if (width <= 0 || height <= 0) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    // The window system picks the framebuffer's format when the window is made.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (!window) return nullptr;
    ApplyIcon(window, iconPath);
    auto* osWindow = new OsWindow(window);
    // This is the link FromNativeHandle and the message pump follow from the SDL window back to
    // this object.
    SDL_SetWindowData(window, kWindowDataKey, osWindow);
    return osWindow;
}

OsWindow* OsWindow::FromNativeHandle(void* sdlWindow)
{
    return sdlWindow ? static_cast<OsWindow*>(SDL_GetWindowData(Sdl(sdlWindow), kWindowDataKey)) : nullptr;
}

OsWindow::OsWindow(void* sdlWindow) : window_(sdlWindow) {}

OsWindow::~OsWindow()
{
    // The data is cleared first, so the window no longer names this object while it is being
    // destroyed.
    SDL_SetWindowData(Sdl(window_), kWindowDataKey, nullptr);
    SDL_DestroyWindow(Sdl(window_));
}

void OsWindow::SetTitle(const std::string& ansiTitle)
{
    SDL_SetWindowTitle(Sdl(window_), AnsiToUtf8(ansiTitle).c_str());
}

std::string OsWindow::GetTitle() const
{
    return Utf8ToAnsi(SDL_GetWindowTitle(Sdl(window_)));
}

void OsWindow::SetStyle(OsWindowStyle style)
{
    SDL_SetWindowBordered(Sdl(window_), style == OS_WS_POPUP ? SDL_FALSE : SDL_TRUE);
    // Resizing stays off whatever the style.
    SDL_SetWindowResizable(Sdl(window_), SDL_FALSE);
}

OsRect OsWindow::GetClientRect() const
{
    OsRect rect;
    // The client rectangle is always at 0,0; right and bottom are the client width and height.
    SDL_GetWindowSize(Sdl(window_), &rect.right, &rect.bottom);
    return rect;
}

OsRect OsWindow::GetWindowRect() const
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(Sdl(window_), &x, &y);
    SDL_GetWindowSize(Sdl(window_), &width, &height);
    const Borders b = BordersOf(Sdl(window_));
    OsRect rect;
    // A 640 x 480 client at 100,50 with a 30-pixel top border and 1-pixel sides gives 99,20 to
    // 741,531.
    rect.left = x - b.left;
    rect.top = y - b.top;
    rect.right = x + width + b.right;
    rect.bottom = y + height + b.bottom;
    return rect;
}

void OsWindow::SetSize(int width, int height)
{
    const Borders b = BordersOf(Sdl(window_));
    // With those borders, an outer 800 x 600 becomes a 798 x 569 client; sizes at or below zero
    // are raised to 1.
    const int clientWidth = width - b.left - b.right;
    const int clientHeight = height - b.top - b.bottom;
    SDL_SetWindowSize(Sdl(window_), clientWidth > 0 ? clientWidth : 1, clientHeight > 0 ? clientHeight : 1);
}

void OsWindow::SetFocus()
{
    SDL_RaiseWindow(Sdl(window_));
}

void OsWindow::MoveMouseRelative(int dx, int dy)
{
    // Warping a pointer that is elsewhere would pull it into the window.
    if (SDL_GetMouseFocus() != Sdl(window_)) return;
    int x = 0;
    int y = 0;
    // SDL reports the position relative to the focused window, which was checked to be this one.
    SDL_GetMouseState(&x, &y);
    SDL_WarpMouseInWindow(Sdl(window_), x + dx, y + dy);
}

void OsWindow::SetCursorPos(int x, int y)
{
    // Unlike MoveMouseRelative, this warps the pointer even when it is over another window.
    SDL_WarpMouseInWindow(Sdl(window_), x, y);
}

void OsWindow::AddMessageHook(OsMessageHook* hook)
{
    // The new hook goes at the head of the chain, so CallMessageHooks runs it before those added
    // earlier.
    hook->next = static_cast<OsMessageHook*>(SDL_GetWindowData(Sdl(window_), kHookDataKey));
    SDL_SetWindowData(Sdl(window_), kHookDataKey, hook);
}

void OsWindow::RemoveMessageHook(OsMessageHook* hook)
{
    OsMessageHook* first = static_cast<OsMessageHook*>(SDL_GetWindowData(Sdl(window_), kHookDataKey));
    if (first == hook) {
        SDL_SetWindowData(Sdl(window_), kHookDataKey, hook->next);
    } else {
        for (OsMessageHook* at = first; at; at = at->next) {
            // A hook that is not in the chain leaves the chain unchanged; its next is still
            // cleared below.
            if (at->next != hook) continue;
            at->next = hook->next;
            break;
        }
    }
    hook->next = nullptr;
}

void OsWindow::CallMessageHooks(const OsHookMessage& message) const
{
    for (OsMessageHook* at = static_cast<OsMessageHook*>(SDL_GetWindowData(Sdl(window_), kHookDataKey)); at;) {
        // A hook may take itself out while it runs.
        OsMessageHook* next = at->next;
        at->proc(message, at->context);
        at = next;
    }
}

void* OsWindow::NativeHandle() const
{
    return window_;
}

unsigned OsWindow::WindowId() const
{
    return SDL_GetWindowID(Sdl(window_));
}

void ShowCursor(bool show)
{
    // Without the video subsystem the call does nothing.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace vlos
