/*
 * Drives the SDL-backed window and message layer on the offscreen video driver. WindowTest makes
 * one popup window per test and drains its start-up events. Each test then pushes synthetic SDL
 * events or posts messages and reads them back with PeekMessage. Messages dispatched to the
 * procedure installed with SetWindowProc are recorded in g_dispatched. DefWindowProc answers
 * Alt+F4 by posting a close message into the same queue. The icon test builds .ico files byte by
 * byte and checks that good and malformed icons both leave window creation returning.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/OsMessage.h"
#include "platform/os/OsWindow.h"
#include "tests/support/TempDir.h"

namespace {

// RecordingProc fills this vector and SetUp clears it, so each test sees only its own dispatches.
std::vector<vlos::OsMessage> g_dispatched;

std::intptr_t RecordingProc(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    g_dispatched.push_back(vlos::OsMessage{window, message, wParam, lParam});
    // System key-downs are passed on to default processing, so Alt+F4 still posts its close
    // message while being recorded.
    if (message == vlos::OS_WM_SYSKEYDOWN) return vlos::DefWindowProc(window, message, wParam, lParam);
    return 0;
}

class WindowTest : public testing::Test {
protected:
    // This runs once, before any window is made, because SDL picks its video driver when it
    // initialises.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override
    {
        window_ = vlos::OsWindow::Create(vlos::OS_WS_POPUP, "");
        // Without a usable video driver the test is skipped rather than failed.
        if (!window_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        ASSERT_STREQ("offscreen", SDL_GetCurrentVideoDriver());
        // Start-up events such as focus changes are drained here, so tests see only the events
        // they push.
        Drain();
        g_dispatched.clear();
    }

    void TearDown() override
    {
        // The procedure is cleared before draining, so leftover messages are not recorded and the
        // next test starts with default processing.
        vlos::SetWindowProc(nullptr);
        Drain();
        delete window_;
    }

    static void Drain()
    {
        vlos::OsMessage msg;
        // PeekMessage removes one message per call and returns false once the queue is empty.
        while (vlos::PeekMessage(&msg)) {
        }
    }

    SDL_Window* Sdl() const { return static_cast<SDL_Window*>(window_->NativeHandle()); }

    void PushKey(SDL_Keycode key, Uint16 mod)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        // The window ID routes the event to this window; only the keycode and modifiers are filled
        // in.
        event.key.windowID = window_->WindowId();
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    void PushWindowEvent(Uint8 what)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = window_->WindowId();
        event.window.event = what;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    vlos::OsMessage Next()
    {
        vlos::OsMessage msg;
        // A missing message fails the test, but a default-constructed message is still returned so
        // the caller can continue.
        EXPECT_TRUE(vlos::PeekMessage(&msg));
        return msg;
    }

    vlos::OsWindow* window_ = nullptr;
};

TEST_F(WindowTest, PopupWindowIsBorderlessAndOpenGlCapable)
{
    const Uint32 flags = SDL_GetWindowFlags(Sdl());
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    const vlos::OsRect client = window_->GetClientRect();
    EXPECT_EQ(0, client.left);
    EXPECT_EQ(0, client.top);
    EXPECT_GT(client.Width(), 0);
    EXPECT_GT(client.Height(), 0);
    // The native handle must map back to this same OsWindow, and the title given at creation was
    // empty.
    EXPECT_EQ(window_, vlos::OsWindow::FromNativeHandle(Sdl()));
    EXPECT_EQ(SDL_GetWindowID(Sdl()), window_->WindowId());
    EXPECT_EQ("", window_->GetTitle());
}

TEST_F(WindowTest, WindowedStyleSizesTheClientAreaExactly)
{
    // The offscreen driver has no decorations, so the style itself cannot be
    // seen here; the client area must come out right either way.
    window_->SetStyle(vlos::OS_WS_OVERLAPPEDWINDOW);
    // The windowed style must not make the window resizable.
    EXPECT_FALSE(SDL_GetWindowFlags(Sdl()) & SDL_WINDOW_RESIZABLE);
    const vlos::OsRect client = window_->GetClientRect();
    const vlos::OsRect outer = window_->GetWindowRect();
    // Adding the frame size (outer minus client) to 800x600 requests an outer size whose client
    // area is exactly 800x600.
    window_->SetSize(800 + outer.Width() - client.Width(), 600 + outer.Height() - client.Height());
    EXPECT_EQ(800, window_->GetClientRect().Width());
    EXPECT_EQ(600, window_->GetClientRect().Height());
}

TEST_F(WindowTest, TitleIsShownAsUtf8)
{
    // The title is given in Windows-1252: bytes E9 and 80 must reach SDL as their UTF-8 forms,
    // while GetTitle returns the bytes as they were set.
    window_->SetTitle("Caf\xE9 \x80 - fps : 59");
    EXPECT_STREQ("Caf\xC3\xA9 \xE2\x82\xAC - fps : 59", SDL_GetWindowTitle(Sdl()));
    EXPECT_EQ("Caf\xE9 \x80 - fps : 59", window_->GetTitle());
}

TEST_F(WindowTest, CursorVisibilityFollowsShowCursor)
{
    vlos::ShowCursor(false);
    EXPECT_EQ(SDL_DISABLE, SDL_ShowCursor(SDL_QUERY));
    vlos::ShowCursor(true);
    EXPECT_EQ(SDL_ENABLE, SDL_ShowCursor(SDL_QUERY));
    // Focus and relative mouse movement are not checked; these calls only need to return on the
    // offscreen driver.
    window_->SetFocus();
    window_->MoveMouseRelative(1, 1);
}

TEST_F(WindowTest, PostedMessagesComeFirstAndInOrder)
{
    vlos::PostMessage(vlos::OsMessage{window_, vlos::OS_WM_CLOSE, 0, 0});
    // The quit code 3 is expected back in wParam.
    vlos::PostQuitMessage(3);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // The two posted messages come out in the order posted, followed by the pushed focus loss as
    // an activate message.
    vlos::OsMessage msg = Next();
    EXPECT_EQ(vlos::OS_WM_CLOSE, msg.message);
    EXPECT_EQ(window_, msg.window);
    msg = Next();
    EXPECT_EQ(vlos::OS_WM_QUIT, msg.message);
    EXPECT_EQ(3u, msg.wParam);
    EXPECT_EQ(vlos::OS_WM_ACTIVATEAPP, Next().message);
    EXPECT_FALSE(vlos::PeekMessage(&msg));
}

TEST_F(WindowTest, PlatformEventsBecomeWindowMessages)
{
    struct Expected {
        unsigned message;
        std::uintptr_t wParam;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(1, SDL_PushEvent(&quit));
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_MOVED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushKey(SDLK_a, KMOD_NONE);
    PushKey(SDLK_F4, KMOD_LALT);
    PushKey(SDLK_a, KMOD_LCTRL | KMOD_RALT);
    PushKey(SDLK_SPACE, KMOD_RALT);
    PushKey(SDLK_RETURN, KMOD_LALT);
    // Ten events give seven messages. SDL quit and window close each become a close. The move, the
    // plain a and Ctrl+Right-Alt+a produce nothing. Focus gained and lost give wParam 1 and 0. Alt
    // with F4, Space or Return gives a system key-down carrying the key code.
    const Expected expected[] = {
        {vlos::OS_WM_CLOSE, 0},
        {vlos::OS_WM_CLOSE, 0},
        {vlos::OS_WM_ACTIVATEAPP, 1},
        {vlos::OS_WM_ACTIVATEAPP, 0},
        {vlos::OS_WM_SYSKEYDOWN, vlos::OS_VK_F4},
        {vlos::OS_WM_SYSKEYDOWN, 0x20},
        {vlos::OS_WM_SYSKEYDOWN, 0x0D},
    };
    for (const Expected& e : expected) {
        const vlos::OsMessage msg = Next();
        EXPECT_EQ(e.message, msg.message);
        EXPECT_EQ(e.wParam, msg.wParam) << "message " << msg.message;
        if (msg.message == vlos::OS_WM_SYSKEYDOWN) {
            EXPECT_EQ(window_, msg.window);
            EXPECT_TRUE(msg.lParam & (std::intptr_t(1) << 29)) << "Alt context bit";
        }
    }
    vlos::OsMessage rest;
    EXPECT_FALSE(vlos::PeekMessage(&rest));
}

TEST_F(WindowTest, AltF4ClosesThroughDefaultProcessingAndOtherAltKeysDoNot)
{
    vlos::SetWindowProc(RecordingProc);
    PushKey(SDLK_SPACE, KMOD_LALT);
    PushKey(SDLK_F4, KMOD_LALT);
    vlos::OsMessage msg;
    // The close that DefWindowProc posts while Alt+F4 is dispatched lands in the queue and is
    // picked up by this same loop, giving the third record.
    while (vlos::PeekMessage(&msg)) {
        vlos::TranslateMessage(msg);
        vlos::DispatchMessage(msg);
    }
    // Alt+Space is recorded but adds no close; only Alt+F4 does.
    ASSERT_EQ(3u, g_dispatched.size());
    EXPECT_EQ(0x20u, g_dispatched[0].wParam);
    EXPECT_EQ(vlos::OS_VK_F4, g_dispatched[1].wParam);
    EXPECT_EQ(vlos::OS_WM_CLOSE, g_dispatched[2].message);
    EXPECT_EQ(window_, g_dispatched[2].window);
}

TEST_F(WindowTest, DispatchWithoutProcedureUsesDefaultProcessing)
{
    // No procedure is installed, so dispatch falls through to DefWindowProc, which returns 0 and
    // posts a close.
    EXPECT_EQ(0, vlos::DispatchMessage(vlos::OsMessage{window_, vlos::OS_WM_SYSKEYDOWN, vlos::OS_VK_F4, 0}));
    EXPECT_EQ(vlos::OS_WM_CLOSE, Next().message);
    // A suspend notice is answered with 0 and posts nothing, as the final empty peek shows.
    EXPECT_EQ(0, vlos::DefWindowProc(window_, vlos::OS_WM_POWERBROADCAST, vlos::OS_PBT_APMSUSPEND, 0));
    vlos::OsMessage msg;
    EXPECT_FALSE(vlos::PeekMessage(&msg));
}

// An .ico file with one 2x2 entry of the given bit depth; 24-bit entries get
// an AND mask that makes the first pixel transparent.
std::string IconFile(unsigned bitCount)
{
    std::string image;
    // These lambdas write little-endian values; u32 emits the low half first.
    auto u16 = [&image](unsigned v) { image += static_cast<char>(v & 0xFF); image += static_cast<char>(v >> 8); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
    // This writes a 40-byte bitmap header for a 2-pixel-wide image. Its height of 4 counts both
    // the colour rows and the mask rows, as .ico entries do, and the remaining fields are zero.
    u32(40); u32(2); u32(4); u16(1); u16(bitCount); u32(0); u32(0); u32(0); u32(0); u32(0); u32(0);
    // Rows are padded to 4 bytes: for 32 bits (64+31)/32*4 = 8, and for 24 bits (48+31)/32*4 = 8.
    const unsigned rowBytes = (2 * bitCount + 31) / 32 * 4;
    image += std::string(rowBytes * 2, '\x7F');
    // The explicit length of 8 keeps the embedded zero bytes. The two 4-byte mask rows start with
    // 0x80, which sets the mask bit of the first pixel; 32-bit entries get no mask here.
    if (bitCount != 32) image += std::string("\x80\0\0\0\0\0\0\0", 8);
    std::string file;
    auto f16 = [&file](unsigned v) { file += static_cast<char>(v & 0xFF); file += static_cast<char>(v >> 8); };
    auto f32 = [&](unsigned v) { f16(v & 0xFFFF); f16(v >> 16); };
    // The file header holds reserved 0, type 1 and one entry.
    f16(0); f16(1); f16(1);
    file += static_cast<char>(2); file += static_cast<char>(2); file += '\0'; file += '\0';
    // The entry's data size is that of the bitmap just built, which starts at offset 22, right
    // after the 6-byte header and the 16-byte entry.
    f16(1); f16(bitCount); f32(static_cast<unsigned>(image.size())); f32(22);
    return file + image;
}

TEST(WindowIconTest, IconFilesGoodAndBadNeverStopTheWindow)
{
    // The driver is set here because this test does not use the WindowTest fixture.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    vlxtest::TempDir dir;
    const std::string good32 = IconFile(32);
    const std::string good24 = IconFile(24);
    std::string hugeEntry = good32;
    // Entry bytes 8 to 11 hold the data size; setting its low and high bytes makes it 0x7F0000FF.
    hugeEntry[6 + 8] = '\xFF';   // bytes in resource far beyond the file
    hugeEntry[6 + 11] = '\x7F';
    std::string hugeWidth = good32;
    // The bitmap header starts at offset 22 with the width at bytes 4 to 7, so byte 29 is the
    // width's top byte, making the width 0x7F000002.
    hugeWidth[22 + 7] = '\x7F';  // width near 2^31
    const std::pair<const char*, std::string> files[] = {
        {"good32.ico", good32},
        {"good24.ico", good24},
        {"truncated.ico", good24.substr(0, good24.size() - 5)},
        {"huge-entry.ico", hugeEntry},
        {"huge-width.ico", hugeWidth},
        {"empty.ico", ""},
        {"text.ico", "not an icon"},
    };
    for (const auto& file : files) dir.Write(file.first, file.second);
    // A file that was never written, and the good file named with a backslash and in upper case,
    // are tried alongside the written files.
    std::vector<std::string> paths = {dir.File("missing.ico"), dir.Path() + "\\GOOD32.ICO"};
    for (const auto& file : files) paths.push_back(dir.File(file.first));
    // The test passes as long as every creation returns; a null window means there is no video,
    // and the rest is skipped.
    for (const std::string& path : paths) {
        vlos::OsWindow* window = vlos::OsWindow::Create(vlos::OS_WS_OVERLAPPEDWINDOW, path);
        if (!window) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        delete window;
    }
}

} // namespace
