/*
 * Checks the input side of the vlos window layer on SDL's offscreen video driver. One part is the
 * mapping from an SDL scancode and keycode to a Windows virtual-key code and back. The other is
 * the path of an SDL event through PeekMessage and DispatchMessage, which reaches the window's
 * message hooks as a Windows-style message ahead of the procedure set with SetWindowProc. Hooks
 * record into g_seen and the procedure into g_procMessages, so the tests clear these before
 * sending events.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/OsMessage.h"
#include "platform/os/OsVirtualKey.h"
#include "platform/os/OsWindow.h"

namespace {

// The keyboard table and the window hooks. SDL's keymap exists once video
// runs; the tests keep a window for it and for the hooks.
class InputPlatformTest : public testing::Test {
protected:
    // Set once per suite, before any window starts SDL video; the 1 replaces any value inherited
    // from the environment.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override
    {
        window_ = vlos::OsWindow::Create(vlos::OS_WS_POPUP, "");
        // Skips rather than fails where SDL video cannot start at all.
        if (!window_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        // Ensures the offscreen driver was really chosen, so results do not depend on a real
        // display.
        ASSERT_STREQ("offscreen", SDL_GetCurrentVideoDriver());
        // Drains the events of window creation, so a test's first Pump handles only the events it
        // queued itself.
        Pump();
    }

    void TearDown() override
    {
        // Proc is detached first, so the pump that drains whatever the test left queued runs
        // without it, and only then is the window deleted.
        vlos::SetWindowProc(nullptr);
        Pump();
        delete window_;
    }

    // Dispatches each pending message until PeekMessage finds none; dispatching is where hooks and
    // the procedure run.
    static void Pump()
    {
        vlos::OsMessage msg;
        while (vlos::PeekMessage(&msg)) vlos::DispatchMessage(msg);
    }

    vlos::OsWindow* window_ = nullptr;
};

// The Windows codes by name, as scripts and the input manager know them.
TEST_F(InputPlatformTest, TableGivesTheWindowsCodesOnAUsKeyboard)
{
    struct Row {
        SDL_Scancode scancode;
        unsigned code;
        const char* name;
    };
    // Several scancodes share a code (keypad Enter and Return both give 0x0D, left and right Shift
    // both give 0x10); the MUTE row expects 0, meaning no code.
    const Row rows[] = {
        {SDL_SCANCODE_BACKSPACE, 0x08, "VK_BACK"},     {SDL_SCANCODE_TAB, 0x09, "VK_TAB"},
        {SDL_SCANCODE_RETURN, 0x0D, "VK_RETURN"},      {SDL_SCANCODE_KP_ENTER, 0x0D, "VK_RETURN"},
        {SDL_SCANCODE_LSHIFT, 0x10, "VK_SHIFT"},       {SDL_SCANCODE_RSHIFT, 0x10, "VK_SHIFT"},
        {SDL_SCANCODE_LCTRL, 0x11, "VK_CONTROL"},      {SDL_SCANCODE_RCTRL, 0x11, "VK_CONTROL"},
        {SDL_SCANCODE_LALT, 0x12, "VK_MENU"},          {SDL_SCANCODE_RALT, 0x12, "VK_MENU"},
        {SDL_SCANCODE_PAUSE, 0x13, "VK_PAUSE"},        {SDL_SCANCODE_CAPSLOCK, 0x14, "VK_CAPITAL"},
        {SDL_SCANCODE_ESCAPE, 0x1B, "VK_ESCAPE"},      {SDL_SCANCODE_SPACE, 0x20, "VK_SPACE"},
        {SDL_SCANCODE_PAGEUP, 0x21, "VK_PRIOR"},       {SDL_SCANCODE_PAGEDOWN, 0x22, "VK_NEXT"},
        {SDL_SCANCODE_END, 0x23, "VK_END"},            {SDL_SCANCODE_HOME, 0x24, "VK_HOME"},
        {SDL_SCANCODE_LEFT, 0x25, "VK_LEFT"},          {SDL_SCANCODE_UP, 0x26, "VK_UP"},
        {SDL_SCANCODE_RIGHT, 0x27, "VK_RIGHT"},        {SDL_SCANCODE_DOWN, 0x28, "VK_DOWN"},
        {SDL_SCANCODE_PRINTSCREEN, 0x2C, "VK_SNAPSHOT"}, {SDL_SCANCODE_INSERT, 0x2D, "VK_INSERT"},
        {SDL_SCANCODE_DELETE, 0x2E, "VK_DELETE"},      {SDL_SCANCODE_0, 0x30, "0"},
        {SDL_SCANCODE_9, 0x39, "9"},                   {SDL_SCANCODE_A, 0x41, "A"},
        {SDL_SCANCODE_P, 0x50, "P"},                   {SDL_SCANCODE_Z, 0x5A, "Z"},
        {SDL_SCANCODE_LGUI, 0x5B, "VK_LWIN"},          {SDL_SCANCODE_RGUI, 0x5C, "VK_RWIN"},
        {SDL_SCANCODE_APPLICATION, 0x5D, "VK_APPS"},   {SDL_SCANCODE_KP_0, 0x60, "VK_NUMPAD0"},
        {SDL_SCANCODE_KP_9, 0x69, "VK_NUMPAD9"},       {SDL_SCANCODE_KP_MULTIPLY, 0x6A, "VK_MULTIPLY"},
        {SDL_SCANCODE_KP_PLUS, 0x6B, "VK_ADD"},        {SDL_SCANCODE_KP_MINUS, 0x6D, "VK_SUBTRACT"},
        {SDL_SCANCODE_KP_PERIOD, 0x6E, "VK_DECIMAL"},  {SDL_SCANCODE_KP_DIVIDE, 0x6F, "VK_DIVIDE"},
        {SDL_SCANCODE_F1, 0x70, "VK_F1"},              {SDL_SCANCODE_F4, 0x73, "VK_F4"},
        {SDL_SCANCODE_F11, 0x7A, "VK_F11"},            {SDL_SCANCODE_F12, 0x7B, "VK_F12"},
        {SDL_SCANCODE_F24, 0x87, "VK_F24"},            {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, "VK_NUMLOCK"},
        {SDL_SCANCODE_SCROLLLOCK, 0x91, "VK_SCROLL"},  {SDL_SCANCODE_SEMICOLON, 0xBA, "VK_OEM_1"},
        {SDL_SCANCODE_EQUALS, 0xBB, "VK_OEM_PLUS"},    {SDL_SCANCODE_COMMA, 0xBC, "VK_OEM_COMMA"},
        {SDL_SCANCODE_MINUS, 0xBD, "VK_OEM_MINUS"},    {SDL_SCANCODE_PERIOD, 0xBE, "VK_OEM_PERIOD"},
        {SDL_SCANCODE_SLASH, 0xBF, "VK_OEM_2"},        {SDL_SCANCODE_GRAVE, 0xC0, "VK_OEM_3"},
        {SDL_SCANCODE_LEFTBRACKET, 0xDB, "VK_OEM_4"},  {SDL_SCANCODE_BACKSLASH, 0xDC, "VK_OEM_5"},
        {SDL_SCANCODE_RIGHTBRACKET, 0xDD, "VK_OEM_6"}, {SDL_SCANCODE_APOSTROPHE, 0xDE, "VK_OEM_7"},
        {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, "VK_OEM_102"}, {SDL_SCANCODE_MUTE, 0, "none"},
    };
    for (const Row& row : rows) {
        // VirtualKeyOf is given both the key's place (scancode) and what SDL's current keymap puts
        // there (keycode).
        const unsigned code = vlos::VirtualKeyOf(row.scancode, SDL_GetKeyFromScancode(row.scancode));
        EXPECT_EQ(row.code, code) << row.name;
        // A key with no code has no way back to check.
        if (row.code == 0) continue;
        // And back: the key found for the code gives the code again.
        const int scancode = vlos::ScancodeOfVirtualKey(row.code);
        EXPECT_EQ(row.code, vlos::VirtualKeyOf(scancode, SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode))))
            << row.name;
    }
    // The codes the host's own key handling names.
    EXPECT_EQ(0x11u, vlos::OS_VK_CONTROL);
    EXPECT_EQ(0x7Au, vlos::OS_VK_F11);
    EXPECT_EQ(0x73u, vlos::OS_VK_F4);
}

TEST_F(InputPlatformTest, LettersFollowTheLayoutAndOtherKeysTheirPlace)
{
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        unsigned code;
        const char* what;
    };
    // A letter keycode gives its letter wherever it sits (Q holding a gives 'A'). A letter place
    // holding a comma gives the comma code 0xBC. Digit places keep their digit whatever they hold.
    // A non-ASCII keycode on a letter place gives 0. An unknown scancode falls back to the keycode
    // (F4 gives 0x73).
    const Case cases[] = {
        {SDL_SCANCODE_Q, SDLK_a, 'A', "the A of a French keyboard"},
        {SDL_SCANCODE_SEMICOLON, SDLK_m, 'M', "the M of a French keyboard"},
        {SDL_SCANCODE_M, SDLK_COMMA, 0xBC, "a US letter key holding a comma"},
        {SDL_SCANCODE_1, SDLK_AMPERSAND, '1', "digits keep their place"},
        {SDL_SCANCODE_W, 0xE9, 0, "a US letter key holding no ASCII character"},
        {SDL_SCANCODE_UNKNOWN, SDLK_F4, 0x73, "a key without a place of its own"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code, vlos::VirtualKeyOf(c.scancode, c.keycode)) << c.what;
}

struct Seen {
    std::string hook;
    vlos::OsHookMessage message;
};

// Global because hooks are plain function pointers and are registered here with null user data.
std::vector<Seen> g_seen;

void HookA(const vlos::OsHookMessage& message, void*) { g_seen.push_back({"A", message}); }
void HookB(const vlos::OsHookMessage& message, void*) { g_seen.push_back({"B", message}); }

std::vector<unsigned> g_procMessages;

// Records each message the host procedure receives, then forwards it so default handling still
// takes place.
std::intptr_t Proc(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    g_procMessages.push_back(message);
    return vlos::DefWindowProc(window, message, wParam, lParam);
}

TEST_F(InputPlatformTest, HooksSeeTheirWindowsEventsAsMessagesBeforeTheHost)
{
    // The hook is a local registered by address, so it is removed before it goes out of scope at
    // the end of the test.
    vlos::OsMessageHook a{HookA, nullptr, nullptr};
    window_->AddMessageHook(&a);
    vlos::SetWindowProc(Proc);
    g_procMessages.clear();
    // Events carry this id to reach this window's hooks; an event whose id matches no window
    // reaches none.
    const Uint32 id = window_->WindowId();

    struct Case {
        SDL_Event event;
        unsigned message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        int dx, dy;
    };
    // Every event starts zeroed with timestamp 4242, which each hook message must report as its
    // time.
    auto make = [&](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.common.timestamp = 4242;
        return e;
    };
    std::vector<Case> cases;
    SDL_Event e = make(SDL_MOUSEMOTION);
    // Fields in SDL2 order: type, timestamp, window, which, state, x 30, y 40, xrel -3, yrel 5.
    // lParam packs x low and y high: 30 | 40 << 16 = 0x0028001E, while the relative motion arrives
    // separately as dx and dy.
    e.motion = {SDL_MOUSEMOTION, 4242, id, 0, 0, 30, 40, -3, 5};
    cases.push_back({e, vlos::OS_WM_MOUSEMOVE, 0, 30 | (40 << 16), -3, 5});
    e = make(SDL_MOUSEBUTTONDOWN);
    e.button = {SDL_MOUSEBUTTONDOWN, 4242, id, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 7, 8};
    cases.push_back({e, vlos::OS_WM_LBUTTONDOWN, 0, 7 | (8 << 16), 0, 0});
    e.button = {SDL_MOUSEBUTTONUP, 4242, id, 0, SDL_BUTTON_RIGHT, SDL_RELEASED, 1, 0, 7, 8};
    e.type = SDL_MOUSEBUTTONUP;
    cases.push_back({e, vlos::OS_WM_RBUTTONUP, 0, 7 | (8 << 16), 0, 0});
    e.button = {SDL_MOUSEBUTTONDOWN, 4242, id, 0, SDL_BUTTON_MIDDLE, SDL_PRESSED, 1, 0, 7, 8};
    e.type = SDL_MOUSEBUTTONDOWN;
    cases.push_back({e, vlos::OS_WM_MBUTTONDOWN, 0, 7 | (8 << 16), 0, 0});
    e = make(SDL_MOUSEWHEEL);
    e.wheel.windowID = id;
    e.wheel.y = -1;
    // One notch down becomes -120 (0xFF88) in the high 16 bits of wParam, with the low word 0.
    cases.push_back({e, vlos::OS_WM_MOUSEWHEEL, 0xFF880000u, 0, 0, 0});
    e = make(SDL_KEYDOWN);
    e.key.windowID = id;
    e.key.keysym.scancode = SDL_SCANCODE_B;
    e.key.keysym.sym = SDLK_b;
    // B gives virtual key 0x42; lParam 1 is the repeat count in the low word, following the
    // Windows keystroke layout.
    cases.push_back({e, vlos::OS_WM_KEYDOWN, 0x42, 1, 0, 0});
    e.key.repeat = 1;
    // An SDL repeat sets bit 30, the key-was-already-down flag.
    cases.push_back({e, vlos::OS_WM_KEYDOWN, 0x42, 1 | (1 << 30), 0, 0});
    e.type = SDL_KEYUP;
    e.key.repeat = 0;
    // A release sets bits 30 and 31; the shift is done in intptr_t because 3 << 30 overflows an
    // int.
    cases.push_back({e, vlos::OS_WM_KEYUP, 0x42, 1 | (std::intptr_t(3) << 30), 0, 0});
    e.type = SDL_KEYDOWN;
    e.key.keysym.mod = KMOD_LALT;
    // Alt alone turns the press into OS_WM_SYSKEYDOWN and sets bit 29, the Alt context flag.
    cases.push_back({e, vlos::OS_WM_SYSKEYDOWN, 0x42, 1 | (1 << 29), 0, 0});
    e.key.keysym.mod = KMOD_LALT | KMOD_LCTRL;
    // With Ctrl also held the message is a plain OS_WM_KEYDOWN, yet bit 29 stays set.
    cases.push_back({e, vlos::OS_WM_KEYDOWN, 0x42, 1 | (1 << 29), 0, 0});
    // F10 alone is a system key to the hooks; the host is handed nothing for it.
    e.key.keysym.mod = KMOD_NONE;
    e.key.keysym.scancode = SDL_SCANCODE_F10;
    e.key.keysym.sym = SDLK_F10;
    cases.push_back({e, vlos::OS_WM_SYSKEYDOWN, 0x79, 1, 0, 0});
    e = make(SDL_WINDOWEVENT);
    e.window.windowID = id;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // Losing focus reaches the hooks as OS_WM_ACTIVATE with OS_WA_INACTIVE in wParam.
    cases.push_back({e, vlos::OS_WM_ACTIVATE, vlos::OS_WA_INACTIVE, 0, 0, 0});

    for (const Case& c : cases) {
        g_seen.clear();
        SDL_Event event = c.event;
        // Queues a copy of the event; SDL_PeepEvents returns how many it added, which must be 1.
        ASSERT_EQ(1, SDL_PeepEvents(&event, 1, SDL_ADDEVENT, 0, 0));
        Pump();
        // Exactly one hook call per event; a different count stops the loop, and the expected
        // message is printed in hex.
        ASSERT_EQ(1u, g_seen.size()) << std::hex << c.message;
        const vlos::OsHookMessage& m = g_seen[0].message;
        EXPECT_EQ(static_cast<void*>(window_), m.message.window);
        EXPECT_EQ(c.message, m.message.message);
        EXPECT_EQ(c.wParam, m.message.wParam) << std::hex << c.message;
        EXPECT_EQ(c.lParam, m.message.lParam) << std::hex << c.message;
        EXPECT_EQ(4242u, m.time) << std::hex << c.message;
        EXPECT_EQ(c.dx, m.dx);
        EXPECT_EQ(c.dy, m.dy);
    }
    // The host still gets the message it handles, after the hook.
    EXPECT_EQ(std::vector<unsigned>({vlos::OS_WM_SYSKEYDOWN, vlos::OS_WM_ACTIVATEAPP}), g_procMessages);
    window_->RemoveMessageHook(&a);
}

TEST_F(InputPlatformTest, HooksChainLatestFirstAndLeaveWhenRemoved)
{
    vlos::OsMessageHook a{HookA, nullptr, nullptr};
    vlos::OsMessageHook b{HookB, nullptr, nullptr};
    window_->AddMessageHook(&a);
    window_->AddMessageHook(&b);
    g_seen.clear();
    // A posted message goes through the same dispatch as translated SDL events and so reaches the
    // hooks too.
    vlos::PostMessage(vlos::OsMessage{window_, vlos::OS_WM_APP, 0x41, 0});
    // Events of no window of ours reach no hook.
    SDL_Event stray{};
    stray.type = SDL_KEYDOWN;
    // Window id 0 belongs to no window, so this key event must reach neither hook.
    stray.key.windowID = 0;
    ASSERT_EQ(1, SDL_PushEvent(&stray));
    Pump();
    // Two entries from one posted message: the stray event added none, and B, added last, runs
    // before A.
    ASSERT_EQ(2u, g_seen.size());
    EXPECT_EQ("B", g_seen[0].hook);
    EXPECT_EQ("A", g_seen[1].hook);
    EXPECT_EQ(vlos::OS_WM_APP, g_seen[0].message.message.message);
    EXPECT_EQ(0x41u, g_seen[0].message.message.wParam);

    // After A is removed, only B sees the message; after B is removed too, nothing is recorded.
    window_->RemoveMessageHook(&a);
    g_seen.clear();
    vlos::PostMessage(vlos::OsMessage{window_, vlos::OS_WM_APP, 0x41, 0});
    Pump();
    ASSERT_EQ(1u, g_seen.size());
    EXPECT_EQ("B", g_seen[0].hook);
    window_->RemoveMessageHook(&b);
    g_seen.clear();
    vlos::PostMessage(vlos::OsMessage{window_, vlos::OS_WM_APP, 0x41, 0});
    Pump();
    EXPECT_TRUE(g_seen.empty());
}

} // namespace
