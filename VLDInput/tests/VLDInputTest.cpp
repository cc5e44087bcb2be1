/*
 * Drives the input module end to end through SDL's offscreen video driver: each test makes a real
 * window, hands it to a fake core as main and render window, creates the module through its
 * exported entry point and reads the device it answers. Events go into SDL's queue with chosen
 * time stamps and then through the host's message pump, so the module's window hook receives them
 * as it would in the application. Mouse sequences are checked read by read in Run, and key events
 * by comparing code and state pairs. The fixture needs its order: the window exists before the
 * module, and the module is released before the window is deleted.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "VLDInput.h"
#include "VLDInputInterface.h"
#include "platform/os/OsMessage.h"
#include "platform/os/OsWindow.h"
#include "support/SdlInputEvents.h"
#include "tests/support/FakeCore.h"
#include "tests/support/InputFixtures.h"
#include "vlx/VLAllocator.h"
#include "vlx/VLModuleCreateInfo.h"

// The module's exported entry points, declared here with C linkage so the test calls them as a
// loader would.
extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace {

// A core that hands out the test's window as main and render window.
class WindowCore : public vlxtest::FakeCore {
public:
    // Null until SetUp stores the test window; both getters hand out this one handle.
    vlx::VLWindowHandle window = nullptr;
    vlx::VLWindowHandle GetWindow() override { return window; }
    vlx::VLWindowHandle GetRenderWindow() override { return window; }
};

// One step of a sequence: an SDL event put into SDL's queue with its own time
// stamp, or a read of the device (one frame) with the state it must give.
struct Step {
    enum Kind { kEvent, kRead };
    // Picks which fields count: event only for kEvent, fresh and state only for kRead.
    Kind kind;
    SDL_Event event;
    bool fresh;               // GetMouseState's answer
    vlx::VLMouseState state;  // what it fills when fresh
};

// The window id is left zero here; Send fills it in through SetWindow.
SDL_Event WindowEvent(Uint8 what, Uint32 time)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.common.timestamp = time;
    return e;
}

SDL_Event Move(int x, int y, int dx, int dy, Uint32 time) { return vlxtest::MouseMotionEvent(x, y, dx, dy, time); }

// The default position 10,10 lies inside the 512 x 384 client area SetUp gives the window.
SDL_Event Button(Uint8 button, bool down, Uint32 time, int x = 10, int y = 10)
{
    return vlxtest::MouseButtonEvent(button, down, time, x, y);
}

// One notch up; the tests only need a wheel event to arrive, not its size.
SDL_Event Wheel(Uint32 time)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    e.common.timestamp = time;
    return e;
}

// The key symbol is looked up from the scancode in SDL's current keymap, so the event carries the
// pair SDL itself would produce; key events keep a zero time stamp.
SDL_Event Key(SDL_Scancode scancode, bool down, Uint16 mod = KMOD_NONE, bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    e.key.keysym.mod = mod;
    return e;
}

// The read fields are unused for an event step.
Step Event(const SDL_Event& event) { return Step{Step::kEvent, event, false, {}}; }

// Expects GetMouseState to return false, so no state is compared.
Step ReadsNothing() { return Step{Step::kRead, {}, false, {}}; }

// A read that must report exactly these buttons (L/R down, up, double) and movement.
Step Reads(const std::string& buttons, int dx = 0, int dy = 0)
{
    vlx::VLMouseState s;
    s.dx = dx;
    s.dy = dy;
    s.leftDown = buttons.find("Ld") != std::string::npos;
    s.leftUp = buttons.find("Lu") != std::string::npos;
    s.leftDoubleDown = buttons.find("L2") != std::string::npos;
    s.rightDown = buttons.find("Rd") != std::string::npos;
    s.rightUp = buttons.find("Ru") != std::string::npos;
    s.rightDoubleDown = buttons.find("R2") != std::string::npos;
    return Step{Step::kRead, {}, true, s};
}

// Joins movement and the six button flags into one string, so a mismatch prints every field at
// once; absolute x and y are left out of the comparison.
std::string Describe(const vlx::VLMouseState& s)
{
    return "dx=" + std::to_string(s.dx) + " dy=" + std::to_string(s.dy) + " Ld=" + std::to_string(s.leftDown) +
           " Lu=" + std::to_string(s.leftUp) + " L2=" + std::to_string(s.leftDoubleDown) +
           " Rd=" + std::to_string(s.rightDown) + " Ru=" + std::to_string(s.rightUp) +
           " R2=" + std::to_string(s.rightDoubleDown);
}

// Copies the first count entries as (code, state) pairs so a whole read compares in one EXPECT_EQ.
std::vector<std::pair<int, int>> Keys(const vlx::VLKeyEvents& events)
{
    std::vector<std::pair<int, int>> out;
    for (vlx::u32 i = 0; i < events.count; ++i) out.emplace_back(events.events[i].code, events.events[i].state);
    return out;
}

class VLDInputTest : public testing::Test {
protected:
    // Set before any window exists so the tests run without a display; the third argument replaces
    // any value already in the environment.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override
    {
        window_ = vlos::OsWindow::Create(vlos::OS_WS_POPUP, "");
        // Without SDL video the test is skipped rather than failed.
        if (!window_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        ASSERT_STREQ("offscreen", SDL_GetCurrentVideoDriver());
        // A 512 x 384 client area against a 1024 x 768 screen mode makes every position scale by
        // two on each axis.
        SDL_SetWindowSize(static_cast<SDL_Window*>(window_->NativeHandle()), 512, 384);
        // Drains the resize and show events so they are not waiting in the queue once the module
        // hooks the window.
        Pump();
        screen_.mode.width = 1024;
        screen_.mode.height = 768;
        core_.window = window_;
        // The registered screen supplies the mode the module scales by; one test removes it again.
        core_.Add(&screen_);
        // Active, since keys are only queued while the application is active.
        core_.SetActivation(1);
        const vlx::VLModuleCreateInfo info{&core_, nullptr};
        module_ = DllCreateModule(&info);
        ASSERT_NE(module_, nullptr);
    }

    void TearDown() override
    {
        // KeycodeToChar cases set SDL's global modifier state; clearing it keeps the next test
        // from starting with modifiers held.
        SDL_SetModState(KMOD_NONE);
        if (module_) {
            // The module is released and closed before the window is deleted, so its hook is gone
            // when the window goes.
            module_->Release(3);
            DllCloseModule();
        }
        Pump();
        delete window_;
    }

    // Init 0 and 1, as the module loader sends them.
    vlx::IVLInputDevice* Start()
    {
        module_->Init(0);
        module_->Init(1);
        // The device is only answered once both Inits have run; before, QueryInterface fails.
        return vlx::QueryInterfaceT<vlx::IVLInputDevice>(module_);
    }

    // Into SDL's queue with the event's own time stamp (SDL_PushEvent would
    // stamp its own), then through the host's message pump.
    void Send(SDL_Event event)
    {
        // Stamps the test window's id so the event belongs to the hooked window.
        SetWindow(&event);
        // SDL_PeepEvents returns the number of events added, so 1 confirms the queue took it.
        ASSERT_EQ(1, SDL_PeepEvents(&event, 1, SDL_ADDEVENT, 0, 0));
        Pump();
    }

    void SetWindow(SDL_Event* event) const
    {
        // Only the event types these tests send get an id; any other is left unchanged.
        const Uint32 id = window_->WindowId();
        switch (event->type) {
        case SDL_WINDOWEVENT: event->window.windowID = id; break;
        case SDL_MOUSEMOTION: event->motion.windowID = id; break;
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: event->button.windowID = id; break;
        case SDL_MOUSEWHEEL: event->wheel.windowID = id; break;
        case SDL_KEYDOWN: case SDL_KEYUP: event->key.windowID = id; break;
        default: break;
        }
    }

    // Dispatches until the host queue is empty, so on return every queued event has reached the
    // module's hook.
    static void Pump()
    {
        vlos::OsMessage msg;
        while (vlos::PeekMessage(&msg)) vlos::DispatchMessage(msg);
    }

    // Events are sent as they come; each read is one frame, counted from 1 for the failure
    // messages.
    void Run(const std::string& name, vlx::IVLInputDevice* device, const std::vector<Step>& steps)
    {
        int frame = 0;
        for (const Step& step : steps) {
            if (step.kind == Step::kEvent) {
                Send(step.event);
                continue;
            }
            ++frame;
            vlx::VLMouseState state;
            // A sentinel, so a read that returns false can be checked to have written nothing.
            state.x = -12345;
            const bool fresh = device->GetMouseState(&state);
            EXPECT_EQ(step.fresh, fresh) << name << ", read " << frame;
            if (!fresh) {
                EXPECT_EQ(-12345, state.x) << name << ": a read without news leaves the record alone";
                continue;
            }
            EXPECT_EQ(Describe(step.state), Describe(state)) << name << ", read " << frame;
        }
    }

    // Owned by the fixture and deleted in TearDown after the module is gone.
    vlos::OsWindow* window_ = nullptr;
    WindowCore core_;
    vlxtest::FakeScreen screen_;
    // Stays null when creation fails, and TearDown then skips the release.
    vlx::IVLModuleExt* module_ = nullptr;
};

TEST_F(VLDInputTest, ModuleAnswersTheDeviceOnlyOnceMade)
{
    // Starts non-null so the test can see QueryInterface write null when it fails.
    void* out = &out;
    const vlx::u64 id = vlx::IVLInputDevice::IID;
    // Before Init the device is not made, and the query fails with 2.
    EXPECT_EQ(2, module_->QueryInterface(&id, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0x0009F3107ADE3694ull, module_->GetModuleId());
    EXPECT_EQ(0, module_->GetOrder());
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    const vlx::u64 other = vlx::IVLCore::IID;
    // The module answers nothing else after Start: asking it for the core interface fails the same
    // way.
    EXPECT_EQ(2, module_->QueryInterface(&other, &out));
    EXPECT_EQ(nullptr, out);

    // No controller is read.
    vlx::VLPointerState pointer;
    vlx::VLJoystickState joystick;
    // With no controller read, every joystick and pointer query comes back empty.
    EXPECT_EQ(0, device->GetJoystickCount());
    EXPECT_FALSE(device->GetPointerState(&pointer));
    EXPECT_FALSE(device->GetJoystickState(0, &joystick));
    EXPECT_EQ(0, device->GetJoystickInfo(0, &joystick));
}

TEST_F(VLDInputTest, MouseSequencesGiveTheirStates)
{
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    const Uint8 L = SDL_BUTTON_LEFT;
    const Uint8 R = SDL_BUTTON_RIGHT;
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    // Each case starts 10 s after the last, so no press is near another case's.
    const std::vector<Case> cases = {
        {"nothing happened", {ReadsNothing()}},
        {"a press and a release between two frames", {Event(Button(L, true, 10000)), Event(Button(L, false, 10040)), Reads("Ld Lu"), ReadsNothing()}},
        {"a second press 250 ms later, same frame", {Event(Button(L, true, 20000)), Event(Button(L, false, 20050)), Event(Button(L, true, 20250)), Reads("Ld Lu L2")}},
        {"a second press 250 ms later, next frame", {Event(Button(L, true, 30000)), Reads("Ld"), Event(Button(L, true, 30250)), Reads("Ld L2")}},
        {"300 ms is still a double click", {Event(Button(L, true, 40000)), Reads("Ld"), Event(Button(L, true, 40300)), Reads("Ld L2")}},
        {"301 ms is not", {Event(Button(L, true, 50000)), Reads("Ld"), Event(Button(L, true, 50301)), Reads("Ld")}},
        {"each button has its own time", {Event(Button(L, true, 60000)), Event(Button(R, true, 60100)), Reads("Ld Rd"), Event(Button(R, false, 60150)), Event(Button(R, true, 60200)), Reads("Ru Rd R2")}},
        {"moves add up", {Event(Move(20, 30, 3, -2, 70000)), Event(Move(24, 31, 4, 1, 70010)), Reads("", 7, -1), ReadsNothing()}},
        {"moves near the int ends hold there, whether joined or read apart",
         {Event(Move(0, 0, INT_MAX, INT_MIN, 75000)), Event(Move(0, 0, 5, -5, 75010)), Event(Button(R, true, 75020)),
          Event(Move(0, 0, INT_MAX, INT_MIN, 75030)), Reads("Rd", INT_MAX, INT_MIN), Event(Button(R, false, 75040)),
          Event(Move(0, 0, -3, 3, 75050)), Reads("Ru", -3, 3)}},
        {"wheel and middle button are no mouse input", {Event(Wheel(80000)), Event(Button(SDL_BUTTON_MIDDLE, true, 80010)), Event(Button(SDL_BUTTON_MIDDLE, false, 80020)), ReadsNothing()}},
        {"a click while the window is away is lost, the next one counts", {Event(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, 90000)), Event(Button(L, true, 90010)), Reads(""), Event(Button(L, false, 90020)), Reads("Lu"), Event(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 90030)), Event(Button(L, true, 90040)), Reads("Ld")}},
    };
    // All cases share one device, so state carries over between them; the 10 s gaps keep presses
    // apart, and each case ends with its events drained. The timing cases place the double-click
    // limit at 300 ms after the same button's last press; the focus case shows a press while the
    // window is away gives a fresh but empty read, while the later release still comes through;
    // the int-ends case shows sums stay at INT_MAX and INT_MIN instead of wrapping, and reset
    // after each read.
    for (const Case& c : cases) Run(c.name, device, c.steps);
}

TEST_F(VLDInputTest, InTheEditorTheMouseIsReadOnlyWhileTheWindowIsInFront)
{
    // Set before Start so the module already sees editor mode when it initialises.
    core_.SetEditorMode(true);
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    const Uint8 L = SDL_BUTTON_LEFT;
    // Unlike the ordinary case, the release made while focus is lost is dropped as well; reads
    // stay fresh but empty until focus returns.
    Run("editor", device,
        {Event(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, 1000)), Event(Button(L, true, 1010)), Reads(""),
         Event(Button(L, false, 1020)), Reads(""), Event(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 1030)),
         Event(Button(L, true, 1040)), Reads("Ld")});
}

TEST_F(VLDInputTest, AFullBufferKeepsTheOldestAndMovesDoNotCrowdOutClicks)
{
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    std::vector<Step> steps;
    // Forty moves of 1,1 are summed into one movement of 40,40 and take no buffer room, so the
    // press after them is still reported.
    for (int i = 0; i < 40; ++i) steps.push_back(Event(Move(i, i, 1, 1, 1000 + i)));
    steps.push_back(Event(Button(SDL_BUTTON_LEFT, true, 1100)));
    steps.push_back(Reads("Ld", 40, 40));
    // Eight presses and releases fill the buffer: the left press after them is dropped.
    for (int i = 0; i < 8; ++i) {
        steps.push_back(Event(Button(SDL_BUTTON_RIGHT, true, 5000 + 1000 * i)));
        steps.push_back(Event(Button(SDL_BUTTON_RIGHT, false, 5010 + 1000 * i)));
    }
    steps.push_back(Event(Button(SDL_BUTTON_LEFT, true, 20000)));
    // Button flags are booleans, so eight right presses and releases read as one Rd and Ru; 1000
    // ms apart, none is a double click.
    steps.push_back(Reads("Rd Ru"));
    // Nothing is pending after the read, so the left press was dropped, not held back.
    steps.push_back(ReadsNothing());
    Run("buffer", device, steps);
}

TEST_F(VLDInputTest, CursorIsScaledToTheScreenModeAndSetBack)
{
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    // Client 100,50 becomes 200,100 in the 1024 x 768 mode.
    Send(Move(100, 50, 1, 1, 1000));
    vlx::VLMouseState state;
    ASSERT_TRUE(device->GetMouseState(&state));
    EXPECT_EQ(200, state.x);
    EXPECT_EQ(100, state.y);

    struct Case {
        bool fullscreen;
        int position[2];
        int client[2];
    };
    // Windowed positions are halved back into the client area, 1023,767 truncating to 511,383; in
    // full screen a position is used as it stands.
    const Case cases[] = {
        {false, {200, 100}, {100, 50}},
        {false, {1023, 767}, {511, 383}},
        {true, {200, 100}, {200, 100}},
    };
    for (const Case& c : cases) {
        // The fullscreen flag is read on each call, so it can change between cases.
        screen_.mode.fullscreen = c.fullscreen ? 1 : 0;
        EXPECT_EQ(0, device->SetMousePosition(c.position));
        int x = -1;
        int y = -1;
        SDL_GetMouseState(&x, &y);
        EXPECT_EQ(c.client[0], x) << c.position[0] << (c.fullscreen ? " full screen" : " windowed");
        EXPECT_EQ(c.client[1], y) << c.position[1] << (c.fullscreen ? " full screen" : " windowed");
    }
}

// The graphic device module is closed when it fails to make its device, after
// this module's own start: positions are then left unscaled and the pointer
// is not moved, and the closed device is not asked for its screen mode.
TEST_F(VLDInputTest, ADeviceClosedAfterTheStartIsNotAskedForItsMode)
{
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    // The screen is removed only after Start, so the module has already seen it.
    core_.Remove(&screen_);
    screen_.mode.width = 0;
    screen_.mode.height = 0;
    Send(Move(100, 50, 1, 1, 1000));
    vlx::VLMouseState state;
    ASSERT_TRUE(device->GetMouseState(&state));
    EXPECT_EQ(100, state.x);
    EXPECT_EQ(50, state.y);
    // The pointer is placed at 7,9 first, so finding it there afterwards shows SetMousePosition
    // left it alone while still returning 0.
    SDL_WarpMouseInWindow(static_cast<SDL_Window*>(window_->NativeHandle()), 7, 9);
    const int position[2] = {200, 100};
    EXPECT_EQ(0, device->SetMousePosition(position));
    int x = -1;
    int y = -1;
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(7, x);
    EXPECT_EQ(9, y);
}

// Positions off the screen mode map onto the window in signed arithmetic,
// as far as the int range holds them; the pointer then stops at the
// window's edge on the side they lie (1024 x 768 shown in 512 x 384).
TEST_F(VLDInputTest, PositionsOffTheScreenSetThePointerOnTheirSide)
{
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    screen_.mode.fullscreen = 0;
    struct Case {
        int modeWidth;
        int position[2];
        int client[2];
    };
    const Case cases[] = {
        {1024, {-10, 300}, {0, 150}},
        {1024, {400, -5}, {200, 0}},
        {1024, {2000000000, 10}, {511, 5}},
        {1024, {INT_MIN, INT_MAX}, {0, 383}},
        {256, {2000000000, 10}, {511, 5}}, // twice the side: past the int range
        {0, {300, 10}, {0, 5}},            // a mode of no width
    };
    // Each case first centres the pointer with the full mode, so the edge it reaches comes from
    // the case itself.
    for (const Case& c : cases) {
        screen_.mode.width = 1024;
        const int middle[2] = {512, 384};
        device->SetMousePosition(middle);
        // Only the width varies; the height stays 768, so y always halves: 300 gives 150, 10 gives
        // 5.
        screen_.mode.width = c.modeWidth;
        EXPECT_EQ(0, device->SetMousePosition(c.position));
        int x = -1;
        int y = -1;
        SDL_GetMouseState(&x, &y);
        EXPECT_EQ(c.client[0], x) << c.position[0] << " of " << c.modeWidth;
        EXPECT_EQ(c.client[1], y) << c.position[1] << " of " << c.modeWidth;
    }
    // Restored so the fixture's screen is left as SetUp made it.
    screen_.mode.width = 1024;
}

TEST_F(VLDInputTest, KeySequencesGiveTheirEvents)
{
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    typedef std::vector<std::pair<int, int>> Events;
    struct Case {
        std::string name;
        std::vector<SDL_Event> events;
        Events expected;
    };
    // The state a press reports; a release reports 0.
    const int down = 0x80;
    const std::vector<Case> cases = {
        {"a press and a release", {Key(SDL_SCANCODE_A, true), Key(SDL_SCANCODE_A, false)}, {{0x41, down}, {0x41, 0}}},
        {"Shift and a letter",
         {Key(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT), Key(SDL_SCANCODE_B, true, KMOD_LSHIFT), Key(SDL_SCANCODE_B, false, KMOD_LSHIFT), Key(SDL_SCANCODE_LSHIFT, false)},
         {{0x10, down}, {0x42, down}, {0x42, 0}, {0x10, 0}}},
        {"Control F11, right Control",
         {Key(SDL_SCANCODE_RCTRL, true, KMOD_RCTRL), Key(SDL_SCANCODE_F11, true, KMOD_RCTRL)},
         {{0x11, down}, {0x7A, down}}},
        {"Alt F4 comes as system keys", {Key(SDL_SCANCODE_LALT, true, KMOD_LALT), Key(SDL_SCANCODE_F4, true, KMOD_LALT)}, {{0x12, down}, {0x73, down}}},
        {"a held key repeats its press", {Key(SDL_SCANCODE_SPACE, true), Key(SDL_SCANCODE_SPACE, true, KMOD_NONE, true), Key(SDL_SCANCODE_SPACE, false)}, {{0x20, down}, {0x20, down}, {0x20, 0}}},
        {"arrows, keypad and punctuation",
         {Key(SDL_SCANCODE_LEFT, true), Key(SDL_SCANCODE_KP_5, true), Key(SDL_SCANCODE_SEMICOLON, true), Key(SDL_SCANCODE_RETURN, true), Key(SDL_SCANCODE_ESCAPE, true)},
         {{0x25, down}, {0x65, down}, {0xBA, down}, {0x0D, down}, {0x1B, down}}},
    };
    // Each case is read in one GetKeyEvents call, which empties the queue, so cases do not mix.
    for (const Case& c : cases) {
        for (const SDL_Event& event : c.events) Send(event);
        vlx::VLKeyEvents events;
        ASSERT_TRUE(device->GetKeyEvents(&events));
        EXPECT_EQ(c.expected, Keys(events)) << c.name;
    }
}

TEST_F(VLDInputTest, KeysWaitSixteenAtMostAndOnlyWhileTheApplicationIsActive)
{
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    // Twenty presses, of A and the nineteen scancodes after it.
    for (int i = 0; i < 20; ++i) Send(Key(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), true));
    vlx::VLKeyEvents events;
    ASSERT_TRUE(device->GetKeyEvents(&events));
    // Only sixteen are kept, the oldest: the first is A's code and the last the sixteenth press.
    ASSERT_EQ(16u, events.count);
    EXPECT_EQ(0x41, events.events[0].code);
    EXPECT_EQ(0x50, events.events[15].code);
    // The four extra presses were dropped, not saved for the next read.
    ASSERT_TRUE(device->GetKeyEvents(&events));
    EXPECT_EQ(0u, events.count);

    // The press made while inactive is not queued; only Z appears.
    core_.SetActivation(0);
    Send(Key(SDL_SCANCODE_A, true));
    core_.SetActivation(1);
    Send(Key(SDL_SCANCODE_Z, true));
    ASSERT_TRUE(device->GetKeyEvents(&events));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0x5A, 0x80}}), Keys(events));
}

TEST_F(VLDInputTest, ApplicationMessagesPostedToTheWindowAreKeys)
{
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    // OS_WM_APP carries a press and OS_WM_APP + 1 a release; the code 0x158 comes out as 0x58, as
    // the expected events show.
    vlos::PostMessage(vlos::OsMessage{window_, vlos::OS_WM_APP, 0x158, 0});
    vlos::PostMessage(vlos::OsMessage{window_, vlos::OS_WM_APP + 1, 0x58, 0});
    // PostMessage only queues, so the pump is needed before reading.
    Pump();
    vlx::VLKeyEvents events;
    ASSERT_TRUE(device->GetKeyEvents(&events));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0x58, 0x80}, {0x58, 0}}), Keys(events));
}

TEST_F(VLDInputTest, EventsPushedTheUsualWayReachTheDevice)
{
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    // Time 0 here, since SDL_PushEvent stamps events with its own time.
    SDL_Event click = Button(SDL_BUTTON_LEFT, true, 0);
    SDL_Event key = Key(SDL_SCANCODE_Q, true);
    SetWindow(&click);
    SetWindow(&key);
    ASSERT_EQ(1, SDL_PushEvent(&click));
    ASSERT_EQ(1, SDL_PushEvent(&key));
    Pump();
    vlx::VLMouseState state;
    ASSERT_TRUE(device->GetMouseState(&state));
    EXPECT_EQ(1, state.leftDown);
    vlx::VLKeyEvents events;
    ASSERT_TRUE(device->GetKeyEvents(&events));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0x51, 0x80}}), Keys(events));
}

TEST_F(VLDInputTest, ReleasedDeviceNoLongerHearsTheWindow)
{
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    // Releasing the module drops its device, after which the module answers no device.
    module_->Release(3);
    EXPECT_EQ(nullptr, vlx::QueryInterfaceT<vlx::IVLInputDevice>(module_));
    // The hook is gone with the device: the window's messages go nowhere.
    Send(Button(SDL_BUTTON_LEFT, true, 1000));
    Send(Key(SDL_SCANCODE_A, true));
    // Made again, it starts clean.
    device = Start();
    ASSERT_NE(device, nullptr);
    vlx::VLMouseState state;
    EXPECT_FALSE(device->GetMouseState(&state));
    vlx::VLKeyEvents events;
    ASSERT_TRUE(device->GetKeyEvents(&events));
    EXPECT_EQ(0u, events.count);
}

TEST_F(VLDInputTest, KeycodeToCharFollowsLayoutAndModifiers)
{
    vlx::IVLInputDevice* device = Start();
    ASSERT_NE(device, nullptr);
    struct Case {
        vlx::u32 code;
        int mod;
        char expected;
    };
    // Ctrl with A gives 1, Shift with Caps gives lower case, 0x141 reads like 0x41, and keys with
    // no character give 0.
    const Case cases[] = {
        {0x41, KMOD_NONE, 'a'},       {0x41, KMOD_LSHIFT, 'A'},    {0x41, KMOD_CAPS, 'A'},
        {0x41, KMOD_RSHIFT | KMOD_CAPS, 'a'}, {0x141, KMOD_NONE, 'a'}, {0x41, KMOD_LCTRL, 1},
        {0x31, KMOD_NONE, '1'},       {0x31, KMOD_LSHIFT, '!'},    {0xBC, KMOD_NONE, ','},
        {0xBA, KMOD_LSHIFT, ':'},     {0x20, KMOD_NONE, ' '},      {0x0D, KMOD_NONE, '\r'},
        {0x1B, KMOD_NONE, 27},        {0x61, KMOD_NONE, '1'},      {0x6A, KMOD_NONE, '*'},
        {0x70, KMOD_NONE, 0},         {0x25, KMOD_NONE, 0},        {0x10, KMOD_NONE, 0},
        {0xFF, KMOD_NONE, 0},
    };
    for (const Case& c : cases) {
        // KeycodeToChar reads SDL's global modifier state, so each case sets it first; TearDown
        // clears it.
        SDL_SetModState(static_cast<SDL_Keymod>(c.mod));
        EXPECT_EQ(c.expected, device->KeycodeToChar(c.code)) << std::hex << c.code << " mod " << c.mod;
    }
}

} // namespace
