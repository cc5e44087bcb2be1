/*
 * Runs a real core on a copy of the sample project, with the built graphic device and input
 * modules, and feeds SDL events into an offscreen window, then checks the lines the unit's Lua
 * script logs. SetUp copies the modules and edits the project text so it uses the input script,
 * turns Commands on and adds a windowed Fullscreen property. Start initialises the core in the
 * host's order, each Frame pumps window messages and then updates the core once, and
 * TakeInputLines returns and clears what the script logged.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/HostCore.h"
#include "core/VLCore.h"
#include "input/VLInput.h"
#include "platform/os/OsMessage.h"
#include "platform/os/OsWindow.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/SdlInputEvents.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/IVLLog.h"

namespace {

namespace fs = std::filesystem;

// The unit's script logs every input event that reaches it.
const char kScript[] =
    "VLLua.LoadLibrary('VLLog')\n"
    "VLLua.LoadLibrary('VLInput')\n"
    "function OnInit()\n"
    "  VLInput.RegisterListener(EVENT_MOUSE_LDOWN + EVENT_MOUSE_LUP + EVENT_MOUSE_LDBLDOWN + EVENT_MOUSE_RDOWN +\n"
    "    EVENT_MOUSE_RUP + EVENT_MOUSE_RDBLDOWN + EVENT_MOUSE_MOVE + EVENT_KEY_DOWN + EVENT_KEY_UP)\n"
    "end\n"
    "local function Log(name, a, b) VLLog.Log('input: ' .. name .. ' ' .. a .. (b and ' ' .. b or '')) end\n"
    "function OnMouseMove(x, y) Log('OnMouseMove', x, y) end\n"
    "function OnMouseLDown(x, y) Log('OnMouseLDown', x, y) end\n"
    "function OnMouseLUp(x, y) Log('OnMouseLUp', x, y) end\n"
    "function OnMouseLDblDown(x, y) Log('OnMouseLDblDown', x, y) end\n"
    "function OnMouseRDown(x, y) Log('OnMouseRDown', x, y) end\n"
    "function OnMouseRUp(x, y) Log('OnMouseRUp', x, y) end\n"
    "function OnMouseRDblDown(x, y) Log('OnMouseRDblDown', x, y) end\n"
    "function OnKeyDown(code) Log('OnKeyDown', code) end\n"
    "function OnKeyUp(code) Log('OnKeyUp', code) end\n";

// The core that HostProc tells of activation; set by Start and nulled in TearDown, so late
// messages reach no stopped core.
vlx::VLCore* g_core = nullptr;

// Appends each log line to the fixture's lines, a null text as an empty line.
void CollectLine(const char* text, int, int) { vlxtest::CoreFixture::s_lines.push_back(text ? text : ""); }

// What the host's window procedure does with activation.
std::intptr_t HostProc(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Application activation with wParam 1 becomes SetActivation(1); any other wParam becomes
    // SetActivation(2).
    if (message == vlos::OS_WM_ACTIVATEAPP && g_core) g_core->SetActivation(wParam == 1 ? 1 : 2);
    return vlos::DefWindowProc(window, message, wParam, lParam);
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // Only the first occurrence is replaced; text not found fails the test but is returned
    // unchanged so SetUp carries on.
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the sample project no longer holds " << from;
        return text;
    }
    return text.replace(at, from.size(), to);
}

// A real core on the sample project, whose one unit takes all input and has
// the script above, with the built graphic device and input modules.
class VLDInputProjectTest : public vlxtest::CoreFixture {
protected:
    // Chosen before any window is made, so every test window is offscreen.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    void SetUp() override
    {
        CoreFixture::SetUp();
        window_ = vlos::OsWindow::Create(vlos::OS_WS_POPUP, "");
        // Without a window the test is skipped, with SDL's error as the reason.
        if (!window_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
        fs::create_directories(fs::path(dir_.Path()) / "modules");
        // The built modules are copied into the project's modules folder, where the core looks for
        // them.
        for (const char* module : {"VLD3D.so", "VLDInput.so"})
            fs::copy_file(fs::path(VELMORA_BIN_DIR) / "modules" / module, fs::path(dir_.Path()) / "modules" / module);
        std::ifstream sample(fs::path(VELMORA_SOURCE_DIR) / "samples/project/main.xvlx", std::ios::binary);
        std::stringstream project;
        project << sample.rdbuf();
        // Each replacement must find its exact text in the sample, or Replace flags the test as
        // failed.
        std::string text = Replace(project.str(), "<Flags v0=\"34\" />", "<Flags v0=\"50\" />");
        // Points the unit at the script written below as script/input.lua.
        text = Replace(text, "script\\pulse.lua", "script\\input.lua");
        text = Replace(text, "<Commands UID=\"0019977187D90B77\" Type=\"2\" Value=\"0\" />",
                       "<Commands UID=\"0019977187D90B77\" Type=\"2\" Value=\"1\" />");
        // Windowed, so that the window can be given another size than the mode's.
        text = Replace(text, "<Properties Version=\"65537\" Number=\"16\">", "<Properties Version=\"65537\" Number=\"17\">");
        // The added row is the one the Number raised to 17 above counts.
        text = Replace(text, "</Properties>", "    <Fullscreen UID=\"005F15FF4F3AAA10\" Type=\"2\" Value=\"0\" />\n</Properties>");
        dir_.Write("main.xvlx", text);
        dir_.Write("script/input.lua", kScript);
        // Installed so that focus events reach the core's activation through HostProc.
        vlos::SetWindowProc(HostProc);
    }

    void TearDown() override
    {
        // The core stops first; then the procedure is removed and pending messages are pumped
        // before the window is deleted.
        StopCore();
        g_core = nullptr;
        vlos::SetWindowProc(nullptr);
        Pump();
        delete window_;
        CoreFixture::TearDown();
    }

    // The host's start: windows first, so that the modules find them at Init 1.
    void Start()
    {
        // Windows are set before stage 0 and stage 1, as the host does, so the modules find them
        // at Init 1.
        core_ = vlx::VLCore::CreateCoreSingleton();
        g_core = core_;
        core_->SetWindows(window_, window_);
        core_->InitStage0();
        // The log callback is set between the two stages, so lines from stage 1 and the project
        // load are collected too.
        if (vlx::IVLLog* log = vlx::HostQuery<vlx::IVLLog>()) log->SetCallback(CollectLine);
        core_->InitStage1();
        ASSERT_EQ(0, core_->LoadProject("main.xvlx", 0));
        // Activated as the host would be, then one frame runs before any events are sent.
        core_->SetActivation(1);
        Frame();
    }

    static void Pump()
    {
        vlos::OsMessage msg;
        while (vlos::PeekMessage(&msg)) vlos::DispatchMessage(msg);
    }

    void Frame()
    {
        Pump();
        bool keepRunning = true;
        // Whether the core asks to keep running is not checked.
        core_->Update(&keepRunning);
    }

    void Send(SDL_Event event)
    {
        const Uint32 id = window_->WindowId();
        event.window.windowID = id; // the same place in every event kind used here
        // The event waits in SDL's queue until the next Frame's Pump takes it.
        ASSERT_EQ(1, SDL_PeepEvents(&event, 1, SDL_ADDEVENT, 0, 0));
    }

    // The script's lines since the last call.
    std::vector<std::string> TakeInputLines()
    {
        std::vector<std::string> out;
        for (const std::string& line : s_lines) {
            const size_t at = line.find("input: ");
            // The text after "input: ", seven characters on.
            if (at != std::string::npos) out.push_back(line.substr(at + 7));
        }
        // Every collected line is cleared, not only the script's.
        s_lines.clear();
        return out;
    }

    vlos::OsWindow* window_ = nullptr;
};

SDL_Event Focus(bool gained)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

TEST_F(VLDInputProjectTest, WindowEventsBecomeTheUnitsInputEvents)
{
    Start();
    ASSERT_NE(nullptr, vlx::VLInput::Instance());
    // The device's 800 x 600 mode shown in a window half its size.
    const vlx::VLScreenMode* mode = vlx::HostQuery<vlx::IVLGraphicDevice>()->GetScreenMode();
    ASSERT_EQ(800, mode->width);
    ASSERT_EQ(600, mode->height);
    // Resized after Start, so the mode stays 800 x 600 and every client position doubles.
    SDL_SetWindowSize(static_cast<SDL_Window*>(window_->NativeHandle()), 400, 300);
    // Drops the lines logged during Start.
    TakeInputLines();
    typedef std::vector<std::string> Lines;
    struct Row {
        std::string name;
        std::vector<SDL_Event> events;
        Lines expected;
    };
    // Traced: presses at 2000 and 2250 are 250 ms apart, within 300, so a double click; 2551 -
    // 2250 = 301, so none; (399, 299) scales to 399 * 2 = 798 and 299 * 2 = 598.
    const Row rows[] = {
        {"a move: client (200, 100) is (400, 200) of the mode", {vlxtest::MouseMotionEvent(200, 100, 4, 2, 1000)}, {"OnMouseMove 400 200"}},
        {"a click", {vlxtest::MouseButtonEvent(SDL_BUTTON_LEFT, true, 2000, 200, 100), vlxtest::MouseButtonEvent(SDL_BUTTON_LEFT, false, 2050, 200, 100)},
         {"OnMouseLDown 400 200", "OnMouseLUp 400 200"}},
        {"a second press 250 ms after the first",
         {vlxtest::MouseButtonEvent(SDL_BUTTON_LEFT, true, 2250, 200, 100), vlxtest::MouseButtonEvent(SDL_BUTTON_LEFT, false, 2300, 200, 100)},
         {"OnMouseLDown 400 200", "OnMouseLUp 400 200", "OnMouseLDblDown 400 200"}},
        {"301 ms later: no double", {vlxtest::MouseButtonEvent(SDL_BUTTON_LEFT, true, 2551, 200, 100)}, {"OnMouseLDown 400 200"}},
        {"a right click at the window's far corner", {vlxtest::MouseButtonEvent(SDL_BUTTON_RIGHT, true, 5000, 399, 299)}, {"OnMouseRDown 798 598"}},
        {"nothing new", {}, {}},
        {"Shift and a letter", {vlxtest::KeyEvent(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT), vlxtest::KeyEvent(SDL_SCANCODE_A, true, KMOD_LSHIFT), vlxtest::KeyEvent(SDL_SCANCODE_A, false, KMOD_LSHIFT), vlxtest::KeyEvent(SDL_SCANCODE_LSHIFT, false)},
         {"OnKeyDown 16", "OnKeyDown 65", "OnKeyUp 65", "OnKeyUp 16"}},
        {"keys and clicks while the window is away are lost",
         {Focus(false), vlxtest::KeyEvent(SDL_SCANCODE_B, true), vlxtest::MouseButtonEvent(SDL_BUTTON_LEFT, true, 7000, 10, 10)}, {}},
        {"back in front", {Focus(true), vlxtest::KeyEvent(SDL_SCANCODE_C, true)}, {"OnKeyDown 67"}},
    };
    // Each row's events are queued, then one frame runs; the row's name is shown on a mismatch.
    for (const Row& row : rows) {
        for (const SDL_Event& event : row.events) Send(event);
        Frame();
        EXPECT_EQ(row.expected, TakeInputLines()) << row.name;
    }
}

// The codes the device reports are the ones the input manager acts on: with
// "Commands" on, Control with F11 switches command mode, which keeps keys
// from the scripts.
TEST_F(VLDInputProjectTest, ControlF11FromTheKeyboardSwitchesCommandMode)
{
    Start();
    vlx::VLInput* input = vlx::VLInput::Instance();
    ASSERT_NE(nullptr, input);
    TakeInputLines();
    // Control released before F11: command mode stays on, and takes the keys.
    for (const SDL_Event& event : {vlxtest::KeyEvent(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL), vlxtest::KeyEvent(SDL_SCANCODE_F11, true, KMOD_LCTRL),
                                   vlxtest::KeyEvent(SDL_SCANCODE_LCTRL, false), vlxtest::KeyEvent(SDL_SCANCODE_F11, false), vlxtest::KeyEvent(SDL_SCANCODE_E, true)})
        Send(event);
    Frame();
    EXPECT_TRUE(input->IsCommandMode());
    // Only Control's press reaches the script: from F11 on, command mode keeps the keys from it, E
    // included.
    EXPECT_EQ(std::vector<std::string>({"OnKeyDown 17"}), TakeInputLines());

    // The right Control key is Control too: F11 switches it off again.
    for (const SDL_Event& event : {vlxtest::KeyEvent(SDL_SCANCODE_RCTRL, true, KMOD_RCTRL), vlxtest::KeyEvent(SDL_SCANCODE_F11, true, KMOD_RCTRL),
                                   vlxtest::KeyEvent(SDL_SCANCODE_RCTRL, false), vlxtest::KeyEvent(SDL_SCANCODE_F11, false)})
        Send(event);
    Frame();
    EXPECT_FALSE(input->IsCommandMode());
    // Right Control's press came while command mode was on and is held back; F11 switches it off,
    // so its press and both releases reach the script, right Control reported as 17 like the left.
    EXPECT_EQ(std::vector<std::string>({"OnKeyDown 122", "OnKeyUp 17", "OnKeyUp 122"}), TakeInputLines());
}

} // namespace
