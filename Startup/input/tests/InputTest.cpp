/*
 * Drives the input manager against fakes that a fake core hands out: scripts that record calls and
 * answer on demand, a unit factory, an input device, a screen, a graphic device, a scene, a log
 * and a property registry. SetUp runs both Init stages and takes hit order from each FakeUnit's
 * drawIndex. The helpers build units with rects, register them as script listeners, feed one mouse
 * reading or a batch of key events, then call Update. Each test then reads the recorded script
 * calls as "name:Function(args)" strings, or reads the events a native listener received, or reads
 * the manager's three listener lists.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "scene/VLGraphic.h"
#include "tests/support/InputFixtures.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/RecordingProperties.h"
#include "tests/support/ScriptEventTypes.h"
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "input/VLInput.h"
#include "scene/VLSceneManager.h"
#include "tests/support/FakeCore.h"

namespace {

using vlx::VLInput;
using vlxtest::FakeUnit;
using vlxtest::RecordingListener;
using vlxtest::RecordingScripts;
using Trace = std::vector<std::string>;

// Every mouse bit at once. The traces below show that 1 raises OnMouseLDown and 512 raises
// OnMouseMove, and the constants test gives 64 as EVENT_MOUSE_LDBLDOWN.
constexpr unsigned kAllMouse = 1 | 2 | 8 | 16 | 64 | 128 | 512;

// Hit order comes from this source instead of the scene. The downcast holds because this fixture
// only ever creates FakeUnits.
vlx::s32 FakeDrawIndex(vlx::IVLUnit* unit) { return static_cast<FakeUnit*>(unit)->drawIndex; }

class InputTest : public ::testing::Test {
protected:
    // The 640x480 screen mode is the default viewport that the clamping cases rely on: x clamps to
    // 639 and y to 479.
    void SetUp() override
    {
        screen.mode.width = 640;
        screen.mode.height = 480;
        // Providers are added before Init, so both stages and every later Update find them through
        // the core.
        for (vlx::IVLUnknown* provider : std::initializer_list<vlx::IVLUnknown*>{&scripts, &factory, &device, &screen, &graphic, &scene, &log})
            core.Add(provider);
        // Stage 1 sets up the devices and stage 2 registers the properties. Each Release stage is
        // tested separately further down.
        input.Init(1);
        input.Init(2);
        input.SetDrawIndexSource(FakeDrawIndex);
    }

    // A unit with a script, covering rect, drawn at drawIndex.
    FakeUnit* MakeUnit(const std::string& name, int left, int top, int right, int bottom, int drawIndex = -1, int classIndex = 8)
    {
        // Unit ids start at 1 and follow creation order. The default class 8 is the class that the
        // class-wide test gives a shared state.
        units.push_back(std::make_unique<FakeUnit>(static_cast<int>(units.size()) + 1, classIndex, name));
        FakeUnit* unit = units.back().get();
        const int rect[4] = {left, top, right, bottom};
        // The rect is stored as left, top, right, bottom. Hit tests in the traces treat the right
        // and bottom edges as included, since (20,20) hits a 0..200 parent.
        std::copy(rect, rect + 4, unit->rect);
        unit->drawIndex = drawIndex;
        // Trace and FindUnit resolve units by name through the factory, so every unit must be
        // added here.
        factory.Add(unit);
        return unit;
    }
    // This passes the unit itself along with its class, which makes a per-unit script entry. The
    // class-wide test passes nullptr instead.
    void Register(FakeUnit* unit, unsigned mask) { input.RegisterScriptListener(mask, unit, unit->classIndex); }

    void Mouse(int x, int y, int dx, int dy, bool leftDown)
    {
        // The whole state is reset so that buttons from an earlier call do not carry over. leftUp
        // is never set here, so only down clicks occur.
        device.mouse = vlx::VLMouseState();
        device.mouse.x = x;
        device.mouse.y = y;
        device.mouse.dx = dx;
        device.mouse.dy = dy;
        device.mouse.leftDown = leftDown ? 1 : 0;
        // mouseFresh marks a new reading for Update to consume. With dx and dy both 0 no move
        // event is raised.
        device.mouseFresh = true;
        input.Update(0.0f);
    }
    void Keys(std::initializer_list<std::pair<int, bool>> events)
    {
        // 0x80 marks a press and 0 a release. All the events are queued first, so one Update
        // dispatches them in the order given.
        for (const auto& event : events)
            device.keys.push_back({static_cast<vlx::u8>(event.first), static_cast<vlx::u8>(event.second ? 0x80 : 0)});
        input.Update(0.0f);
    }
    // Scripts answer true to the named functions.
    void AnswerTrueTo(std::vector<std::string> functions)
    {
        // The list is captured by value so the lambda outlives the argument. Any function not
        // named answers nothing, which the manager treats as not consumed.
        scripts.answer = [functions](const RecordingScripts::Call& call) {
            std::vector<RecordingScripts::Value> out;
            if (std::find(functions.begin(), functions.end(), call.function) != functions.end())
                out.push_back(RecordingScripts::True());
            return out;
        };
    }
    // The factory is const_cast because Trace looks units up through a non-const pointer.
    Trace Calls() const { return scripts.Trace(const_cast<vlxtest::FakeUnitFactory*>(&factory)); }
    // The events raised carry the arguments the reference's event catalog gives them.
    void ExpectCatalogArguments() const
    {
        // Every recorded call is checked against the catalog, so an event raised with a wrong
        // argument type fails here under its function's name.
        for (const auto& call : scripts.calls)
            EXPECT_EQ(call.argTypes, vlxtest::CatalogArgumentTypes(call.function)) << call.function;
    }

    vlxtest::FakeCore core;
    RecordingScripts scripts;
    vlxtest::FakeUnitFactory factory;
    vlxtest::FakeInputDevice device;
    vlxtest::FakeScreen screen;
    vlxtest::FakeGraphic graphic;
    vlxtest::RecordingLog log;
    vlx::VLSceneManager scene;
    std::vector<std::unique_ptr<FakeUnit>> units;
    // input is declared last, so it is destroyed first, while the fakes and the units its entries
    // point to still exist.
    VLInput input;
};

TEST_F(InputTest, TheTopmostOfOverlappingUnitsTakesTheClick)
{
    FakeUnit* below = MakeUnit("below", 0, 0, 100, 100, 3);
    // (60,60) lies in both below and above. above draws at 7, over below at 3, so above is asked
    // first. Its true answer consumes the click, and below never hears it.
    FakeUnit* above = MakeUnit("above", 50, 50, 150, 150, 7);
    FakeUnit* elsewhere = MakeUnit("elsewhere", 300, 300, 400, 400, 9);
    Register(below, 1);
    Register(above, 1);
    Register(elsewhere, 1);
    AnswerTrueTo({"OnMouseLDown"});
    Mouse(60, 60, 0, 0, true);
    EXPECT_EQ(Calls(), (Trace{"above:OnMouseLDown(60,60)"}));

    // Without consuming, both get it, topmost first; a number is no consent.
    scripts.calls.clear();
    // Only a boolean true consumes the event. Number(1) lets the dispatch go on to below.
    scripts.answer = [](const RecordingScripts::Call&) { return std::vector<RecordingScripts::Value>{RecordingScripts::Number(1)}; };
    Mouse(60, 60, 0, 0, true);
    EXPECT_EQ(Calls(), (Trace{"above:OnMouseLDown(60,60)", "below:OnMouseLDown(60,60)"}));
}

TEST_F(InputTest, DrawOrderPicksTheFirstOfTheHighestForEachPlace)
{
    // Draw indexes 2, 5, 5, -1: the two 5s keep their order of registration.
    const int draws[] = {2, 5, 5, -1};
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) Register(MakeUnit(names[i], 0, 0, 10, 10, draws[i]), 1);
    Mouse(1, 1, 0, 0, true);
    // The two units drawn at 5 tie and keep their registration order (b before c). a at 2 comes
    // next, and d at -1 comes last.
    EXPECT_EQ(Calls(), (Trace{"b:OnMouseLDown(1,1)", "c:OnMouseLDown(1,1)", "a:OnMouseLDown(1,1)", "d:OnMouseLDown(1,1)"}));
}

TEST_F(InputTest, ChildrenGetTheEventBeforeTheirParent)
{
    FakeUnit* parent = MakeUnit("parent", 0, 0, 200, 200, 1);
    FakeUnit* child = MakeUnit("child", 0, 0, 50, 50, 2);
    FakeUnit* grandchild = MakeUnit("grandchild", 0, 0, 10, 10, 3);
    FakeUnit* disabled = MakeUnit("disabled", 0, 0, 50, 50, 4);
    disabled->enabled = false;
    parent->AddChild(child);
    parent->AddChild(disabled);
    child->AddChild(grandchild);
    // Only the parent is registered, yet its enabled descendants are reached through it. Move bit
    // 512 plus left-down bit 1 make two calls per unit that is hit.
    Register(parent, 1 | 512);
    // dx = 1 makes this reading a move as well as a click.
    Mouse(20, 20, 1, 0, true);
    // The grandchild is moved over but not hit; the disabled child gets nothing.
    EXPECT_EQ(Calls(), (Trace{"grandchild:OnMouseMove(20,20)", "child:OnMouseMove(20,20)", "child:OnMouseLDown(20,20)",
                              "parent:OnMouseMove(20,20)", "parent:OnMouseLDown(20,20)"}));

    scripts.calls.clear();
    AnswerTrueTo({"OnMouseLDown"});
    // At (5,5) the grandchild is hit, and its true answer stops the click before child and parent.
    Mouse(5, 5, 0, 0, true);
    EXPECT_EQ(Calls(), (Trace{"grandchild:OnMouseLDown(5,5)"}));
}

TEST_F(InputTest, AClickOutsideTheViewportOnlyMovesToTheClampedPosition)
{
    RecordingListener listener;
    input.AddListener(kAllMouse, &listener);
    // (700, -5) clamps to (639, 0). Because the pointer lies outside, only the move bit 512
    // survives and the click is dropped.
    Mouse(700, -5, 3, 0, true);
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].bits, 512u);
    EXPECT_EQ(listener.events[0].a, 639);
    EXPECT_EQ(listener.events[0].b, 0);
    // No movement and outside: nothing at all.
    Mouse(700, 10, 0, 0, true);
    EXPECT_EQ(listener.events.size(), 1u);
}

TEST_F(InputTest, AHighPriorityNativeListenerHidesTheClickFromScripts)
{
    // The cursor unit has an empty rect and a high draw index. The native listener is tied to it
    // through native.unit.
    FakeUnit* cursor = MakeUnit("cursor", 0, 0, 0, 0, 50);
    FakeUnit* sprite = MakeUnit("sprite", 0, 0, 100, 100, 1);
    RecordingListener native;
    native.unit = cursor;
    // The trace below shows the sprite losing the click, so with clear set the native listener
    // takes bit 1 from the event.
    native.clear = 1;
    Register(sprite, 1 | 512);
    input.AddListener(1, &native);
    // The cursor's script moves its unit's entry, the native one, to the high list.
    ASSERT_EQ(input.SetListenerPriority(cursor, cursor->classIndex, vlx::LISTENER_HIGH_PRIORITY), 0);
    ASSERT_EQ(input.Entries(0).size(), 1u);
    EXPECT_EQ(input.Entries(0).front().listener, &native);
    Mouse(10, 10, 1, 1, true);
    ASSERT_EQ(native.events.size(), 1u);
    EXPECT_EQ(native.events[0].bits, 1u);
    // The move is outside the native listener's mask and goes on.
    EXPECT_EQ(Calls(), (Trace{"sprite:OnMouseMove(10,10)"}));
}

TEST_F(InputTest, AcceptAllInputTakesButtonsAnywhereAndMovesReachEveryone)
{
    FakeUnit* catcher = MakeUnit("catcher", 0, 0, 1, 1, 2);
    // The catcher's 1x1 rect misses (300,200). The accept-all flag lets it take the click anyway,
    // while missed hears only the move.
    catcher->flags = vlx::UNIT_ACCEPT_ALL_INPUT;
    FakeUnit* missed = MakeUnit("missed", 0, 0, 1, 1, 1);
    Register(catcher, kAllMouse);
    Register(missed, kAllMouse);
    Mouse(300, 200, 2, 0, true);
    EXPECT_EQ(Calls(), (Trace{"catcher:OnMouseMove(300,200)", "catcher:OnMouseLDown(300,200)", "missed:OnMouseMove(300,200)"}));
}

TEST_F(InputTest, RegisteringTwiceOrsTheMasksIntoOneEntry)
{
    FakeUnit* unit = MakeUnit("unit", 0, 0, 10, 10);
    Register(unit, 1);
    Register(unit, 512);
    RecordingListener native;
    input.AddListener(2, &native);
    // Two AddListener calls for the same native object also merge: 2 | 8 = 10. The unit's masks
    // merge too: 1 | 512 = 513.
    input.AddListener(8, &native);
    ASSERT_EQ(input.Entries(1).size(), 2u);
    EXPECT_EQ(input.Entries(1).front().eventMask, 513u);
    EXPECT_EQ(input.Entries(1).back().eventMask, 10u);
    // The second registration reuses the unit's entry, so only one linker is added to the unit.
    EXPECT_EQ(unit->linkers.size(), 1u);
}

TEST_F(InputTest, KeysNeedAVisibleUnitWhileMouseAndJoystickNeedAnActiveOne)
{
    FakeUnit* hidden = MakeUnit("hidden", 0, 0, 100, 100, 1);
    hidden->visible = false;
    FakeUnit* inactive = MakeUnit("inactive", 0, 0, 100, 100, 2);
    inactive->enabled = false;
    // 1024 and 2048 raise OnKeyDown and OnKeyUp, and the traces show 4096 and 8192 raising the
    // joystick button events.
    const unsigned everything = kAllMouse | 1024 | 2048 | 4096 | 8192;
    Register(hidden, everything);
    Register(inactive, everything);
    Keys({{0x41, true}, {0x41, false}});
    // The hidden unit gets no keys. The disabled but visible unit gets both key events with code
    // 0x41 = 65.
    EXPECT_EQ(Calls(), (Trace{"inactive:OnKeyDown(65)", "inactive:OnKeyUp(65)"}));
    ExpectCatalogArguments();

    scripts.calls.clear();
    Mouse(5, 5, 0, 0, true);
    vlx::VLJoystickState pad;
    // Button 3 of joystick 0 is pressed (0x80). The next two Updates show that only a change of
    // state raises an event.
    pad.buttons[3] = 0x80;
    device.joysticks.push_back(pad);
    input.Update(0.0f);
    input.Update(0.0f); // unchanged: no event
    device.joysticks[0].buttons[3] = 0;
    input.Update(0.0f);
    // The disabled unit gets no mouse or joystick events. The hidden but enabled unit gets all
    // three.
    EXPECT_EQ(Calls(), (Trace{"hidden:OnMouseLDown(5,5)", "hidden:OnButtonDown(0,3)", "hidden:OnButtonUp(0,3)"}));
    ExpectCatalogArguments();
}

TEST_F(InputTest, CommandModeTakesTheKeysAndToggles)
{
    // Profiling is toggled on a real engine singleton. The host core points it at the fake
    // providers.
    std::unique_ptr<vlx::VLCore> engine(vlx::VLCore::CreateCoreSingleton());
    vlx::SetHostCore(&core);
    FakeUnit* unit = MakeUnit("unit", 0, 0, 10, 10);
    // The property turns on the Control+F11 toggle. 0x11 is Control, 0x7A is F11 and 0x50 is P, as
    // the test's comments name them.
    Register(unit, 1024 | 2048);
    *input.CommandsValue() = true;

    // Control released before F11: command mode stays on.
    Keys({{0x11, true}, {0x7A, true}, {0x11, false}, {0x7A, false}});
    EXPECT_TRUE(input.IsCommandMode());
    // Only Control's press, which came before command mode began, reaches the script. The keys
    // after it are taken by command mode.
    EXPECT_EQ(Calls(), (Trace{"unit:OnKeyDown(17)"}));

    // One full press of P toggles profiling twice.
    Keys({{0x50, true}, {0x50, false}});
    // Both the press and the release toggle profiling, so a full press leaves it off and a lone
    // press turns it on. None of these keys reach the script.
    EXPECT_FALSE(engine->IsProfiling());
    Keys({{0x50, true}});
    EXPECT_TRUE(engine->IsProfiling());
    EXPECT_EQ(scripts.calls.size(), 1u);

    // F11 pressed and released with Control held: back where it was.
    Keys({{0x11, true}, {0x7A, true}, {0x7A, false}});
    // Every F11 event with Control held toggles the mode, so a press and a release cancel out.
    EXPECT_TRUE(input.IsCommandMode());
    Keys({{0x7A, true}, {0x11, false}});
    // The third toggle turns the mode off. The following release of Control is then handed to the
    // script.
    EXPECT_FALSE(input.IsCommandMode());
    EXPECT_EQ(Calls().back(), "unit:OnKeyUp(17)");

    // Without the property, Control+F11 is an ordinary key.
    *input.CommandsValue() = false;
    Keys({{0x11, true}, {0x7A, true}});
    EXPECT_FALSE(input.IsCommandMode());
    // 0x7A reaches the script as 122.
    EXPECT_EQ(Calls().back(), "unit:OnKeyDown(122)");
}

TEST_F(InputTest, AListenerRemovingItselfDoesNotHideTheNextOne)
{
    RecordingListener first, second, third;
    // first removes its own entry during its call. The dispatch must still move on to second
    // rather than skip the entry that slid into its place.
    first.onInput = [&] { input.RemoveListener(&first); };
    // second removes an entry that has not been reached yet, so third gets nothing.
    second.onInput = [&] { input.RemoveListener(&third); };
    for (RecordingListener* listener : {&first, &second, &third}) input.AddListener(1024, listener);
    Keys({{0x20, true}});
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_EQ(second.events.size(), 1u);
    EXPECT_TRUE(third.events.empty());
    // Only second's entry remains in the normal list.
    EXPECT_EQ(input.Entries(1).size(), 1u);
    EXPECT_EQ(input.RemoveListener(&third), 4);
}

TEST_F(InputTest, AClosingUnitTakesAllItsEntries)
{
    FakeUnit* unit = MakeUnit("unit", 0, 0, 10, 10);
    FakeUnit* other = MakeUnit("other", 0, 0, 10, 10);
    RecordingListener native;
    native.unit = unit;
    // The native listener is tied to unit, so the unit has a native entry and a script entry.
    input.AddListener(1, &native);
    Register(unit, 512);
    Register(other, 512);
    // Setting the priority moves both of the unit's entries to the low list 2, away from other's
    // entry.
    input.SetListenerPriority(unit, unit->classIndex, vlx::LISTENER_LOW_PRIORITY);
    // On closing, the unit removes its entries from every list: the high, normal and low lists all
    // lose them.
    unit->Close();
    EXPECT_TRUE(input.Entries(0).empty());
    ASSERT_EQ(input.Entries(1).size(), 1u);
    EXPECT_EQ(input.Entries(1).front().unit, other);
    EXPECT_TRUE(input.Entries(2).empty());

    // The last entry removed otherwise unlinks too, so no stale linker stays behind.
    input.UnregisterScriptListener(other, other->classIndex);
    EXPECT_TRUE(other->linkers.empty());
}

TEST_F(InputTest, AUnitClosedByAnEarlierCallOfTheFrameIsSkipped)
{
    FakeUnit* top = MakeUnit("top", 0, 0, 10, 10, 5);
    FakeUnit* low = MakeUnit("low", 0, 0, 10, 10, 1);
    Register(top, 1);
    Register(low, 1);
    // Each script call closes low and removes it from the factory. By the time the dispatch
    // reaches low, the unit is gone.
    scripts.during = [&](const RecordingScripts::Call&) {
        low->Close();
        factory.Remove(low);
    };
    Mouse(1, 1, 0, 0, true);
    // top's call closes low, so low is skipped even though it was hit and registered.
    EXPECT_EQ(Calls(), (Trace{"top:OnMouseLDown(1,1)"}));
}

TEST_F(InputTest, AClassWideListenerReachesTheVisibleUnitsOfExactlyItsClass)
{
    // Class 8 gets a non-null shared script state, which lets a listener without a unit run for
    // that class.
    factory.classStates[8] = reinterpret_cast<lua_State*>(&factory);
    FakeUnit* shown = MakeUnit("shown", 0, 0, 10, 10, 1, 8);
    FakeUnit* hidden = MakeUnit("hidden", 0, 0, 10, 10, 2, 8);
    hidden->visible = false;
    MakeUnit("subclass", 0, 0, 10, 10, 3, 9);
    // A nullptr unit with class 8 makes one class-wide entry covering mouse bit 1 and key bit
    // 1024.
    input.RegisterScriptListener(1 | 1024, nullptr, 8);
    Mouse(1, 1, 0, 0, true);
    // Only the visible unit of exactly class 8 is asked. The hidden unit and the class 9 unit are
    // not.
    EXPECT_EQ(Calls(), (Trace{"shown:OnMouseLDown(1,1)"}));
    (void)shown;

    scripts.calls.clear();
    Keys({{0x41, true}});
    ASSERT_EQ(scripts.calls.size(), 1u);
    // A key goes to the class as one broadcast call, with no unit (index -1) and class 8.
    EXPECT_EQ(scripts.calls[0].unitIndex, -1);
    EXPECT_EQ(scripts.calls[0].classIndex, 8);
    EXPECT_TRUE(scripts.calls[0].broadcast);

    // Unregistering with the same nullptr and class finds the class-wide entry and removes it.
    input.UnregisterScriptListener(nullptr, 8);
    EXPECT_TRUE(input.Entries(1).empty());
}

TEST_F(InputTest, LeftClicksAreLoggedWhenAsked)
{
    FakeUnit* button = MakeUnit("Button", 0, 0, 100, 100, 1);
    Register(button, 1);
    *input.LogLeftClicksValue() = true;
    // The first click is consumed, so its log line ends in "event processed". The second, with no
    // answer, is logged without that ending.
    AnswerTrueTo({"OnMouseLDown"});
    Mouse(12, 34, 0, 0, true);
    scripts.answer = nullptr;
    Mouse(12, 35, 0, 0, true);
    EXPECT_TRUE(log.Has("Left click on Button (x=12 y=34) event processed"));
    EXPECT_TRUE(log.Has("Left click on Button (x=12 y=35)"));
}

// The scene's viewport is the graphic manager's default one; {0,0,0,0} stands
// for the whole screen mode.
void SetViewport(vlx::VLGraphic* manager, const int* viewport)
{
    const vlx::VLRect4 screenMode = {0, 0, 640, 480};
    vlx::VLRect4 rect;
    std::copy(viewport, viewport + 4, rect);
    // Only the right edge is tested, so an all-zero rect stands for the screen mode.
    manager->SetDefaultViewport(viewport[2] != 0 ? rect : screenMode);
}

TEST_F(InputTest, MousePositionsAreRescaledIntoTheScene)
{
    struct Case {
        // The scale is the graphic device's 2D scale. mouseX and mouseY are device pixels, and x
        // and y are the expected scene position.
        int viewport[4]; // {0,0,0,0}: no screen rect, the screen mode
        float scale;
        int mouseX, mouseY;
        int x, y;
        bool click; // inside: the button bit survives
    } cases[] = {
        {{0, 0, 0, 0}, 1.0f, 100, 50, 100, 50, true},
        {{0, 0, 0, 0}, 2.0f, 200, 100, 100, 50, true},
        {{0, 0, 1280, 960}, 1.0f, 301, 3, 151, 2, true},       // halves round up
        {{100, 50, 740, 530}, 1.0f, 420, 290, 320, 240, true}, // offset viewport
        {{0, 0, 0, 0}, 1.0f, -1, 0, 0, 0, true},               // -0.5 rounds to 0, inside
        {{0, 0, 0, 0}, 1.0f, -2, 10, 0, 10, false},
        {{0, 0, 0, 0}, 1.0f, 640, 479, 639, 479, false},
        {{0, 0, 0, 0}, 1.0f, 639, 480, 639, 479, false},
        // A viewport wider than the int range: its middle is the scene's.
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 1.0f, 0, 0, 320, 240, true},
    };
    RecordingListener listener;
    input.AddListener(kAllMouse, &listener);
    vlx::VLGraphic manager;
    for (const Case& c : cases) {
        SetViewport(&manager, c.viewport);
        graphic.scale[0] = graphic.scale[1] = c.scale;
        listener.events.clear();
        // dx = 1 makes every case raise an event, so a position is always reported, even when the
        // click is dropped.
        Mouse(c.mouseX, c.mouseY, 1, 0, true);
        ASSERT_EQ(listener.events.size(), 1u) << c.mouseX;
        EXPECT_EQ(listener.events[0].a, c.x) << c.mouseX;
        EXPECT_EQ(listener.events[0].b, c.y) << c.mouseX;
        EXPECT_EQ((listener.events[0].bits & 1) != 0, c.click) << c.mouseX;
    }
}

TEST_F(InputTest, MovementThatRoundsToNothingIsNoMove)
{
    RecordingListener listener;
    input.AddListener(kAllMouse, &listener);
    vlx::VLGraphic manager;
    const int wide[4] = {0, 0, 1280, 960};
    // This viewport halves device movement, so a movement of one device pixel becomes a movement
    // of half a scene pixel.
    SetViewport(&manager, wide);
    Mouse(10, 10, -1, 0, false); // -0.5 rounds to 0
    EXPECT_TRUE(listener.events.empty());
    Mouse(10, 10, 1, 0, false); // 0.5 rounds to 1
    ASSERT_EQ(listener.events.size(), 1u);
    // 0.5 rounds away from zero, so it is a move. -0.5 rounds to 0 and raised nothing.
    EXPECT_EQ(listener.events[0].bits, 512u);
}

// Children lists that loop back (a unit its own child, or a child whose
// children name its parent) reach each unit of the loop once.
TEST_F(InputTest, ChildrenListsThatLoopReachEachUnitOnce)
{
    FakeUnit* parent = MakeUnit("parent", 0, 0, 200, 200, 1);
    FakeUnit* child = MakeUnit("child", 0, 0, 50, 50, 2);
    // parent lists itself and child lists parent, which makes two loops. The trace expects each
    // unit once, child first.
    parent->AddChild(parent);
    parent->AddChild(child);
    child->AddChild(parent);
    Register(parent, 1);
    Mouse(20, 20, 0, 0, true);
    EXPECT_EQ(Calls(), (Trace{"child:OnMouseLDown(20,20)", "parent:OnMouseLDown(20,20)"}));
}

// A registered unit over a chain of descendants far deeper than a call
// stack goes: the deepest gets the move first, each unit once.
TEST_F(InputTest, ADeepChainOfChildrenGetsTheEventDeepestFirst)
{
    // The depth is 100000 levels. The trace expects exactly one call per unit, from the deepest up
    // to the root.
    constexpr int kDepth = 100000;
    FakeUnit* root = MakeUnit("root", 0, 0, 10, 10);
    FakeUnit* parent = root;
    for (int level = 1; level <= kDepth; ++level) {
        FakeUnit* child = MakeUnit("u" + std::to_string(level), 0, 0, 10, 10);
        parent->AddChild(child);
        parent = child;
    }
    Register(root, 512);
    // No click is made (leftDown false) and dx = 1, so every unit in the chain gets only
    // OnMouseMove at (1,1).
    Mouse(1, 1, 1, 0, false);
    const Trace calls = Calls();
    ASSERT_EQ(calls.size(), size_t{kDepth + 1});
    EXPECT_EQ(calls.front(), "u" + std::to_string(kDepth) + ":OnMouseMove(1,1)");
    EXPECT_EQ(calls[1], "u" + std::to_string(kDepth - 1) + ":OnMouseMove(1,1)");
    EXPECT_EQ(calls.back(), "root:OnMouseMove(1,1)");
}

// An empty viewport or a 2D scale of zero or of no number cannot place the
// pointer: the mouse gives no event rather than one at a position divided by
// zero or at (0, 0); a position beyond the int range is clamped as any other
// outside the viewport.
TEST_F(InputTest, APointerThatCannotBePlacedGivesNoEvent)
{
    RecordingListener listener;
    input.AddListener(kAllMouse, &listener);
    vlx::VLGraphic manager;
    // Left 100 and right 100 give a viewport of zero width.
    const int empty[4] = {100, 50, 100, 530};
    SetViewport(&manager, empty);
    Mouse(120, 60, 3, 0, true);
    const int whole[4] = {0, 0, 0, 0};
    SetViewport(&manager, whole);
    // A zero x scale cannot place the pointer, so neither the move nor SetMousePosition may reach
    // the listener or the device.
    graphic.scale[0] = 0.0f;
    Mouse(120, 60, 3, 0, true);
    EXPECT_TRUE(listener.events.empty());
    input.SetMousePosition(10, 10);
    EXPECT_TRUE(device.moves.empty());
    for (int axis : {0, 1}) {
        graphic.scale[0] = graphic.scale[1] = 1.0f;
        // A NaN on either axis is refused in the same way.
        graphic.scale[axis] = std::nanf("");
        Mouse(120, 60, 3, 0, true);
        EXPECT_TRUE(listener.events.empty()) << "a scale of no number on axis " << axis;
        input.SetMousePosition(10, 10);
        EXPECT_TRUE(device.moves.empty());
    }
    graphic.scale[1] = 1.0f;
    // A tiny but valid scale throws the position far beyond the int range. It is clamped to the
    // last column, and since it lies outside, only the move is raised.
    graphic.scale[0] = 1e-30f;
    Mouse(120, 60, 3, 0, true);
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].bits, 512u);
    EXPECT_EQ(listener.events[0].a, 639);
    // A negative scale maps the pointer to the left of the viewport.
    graphic.scale[0] = -1.0f;
    // With a scale of -1 the position goes negative and clamps to column 0.
    Mouse(120, 60, 3, 0, true);
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[1].bits, 512u);
    EXPECT_EQ(listener.events[1].a, 0);
}

// A device that reports more key events than its record holds is read as far
// as the record goes.
TEST_F(InputTest, KeyEventsBeyondTheRecordAreNotRead)
{
    struct Overcounting : vlxtest::FakeInputDevice {
        bool GetKeyEvents(vlx::VLKeyEvents* out) override
        {
            // Only kMaxEvents entries are filled, but the count claims 1000. Reading must stop at
            // the record's end.
            for (vlx::u32 i = 0; i < vlx::VLKeyEvents::kMaxEvents; ++i) out->events[i] = {vlx::u8(0x41 + i), 0x80};
            out->count = 1000;
            return true;
        }
    } overcounting;
    RecordingListener listener;
    {
        // This core has no graphic device and no log. Key events do not need them.
        vlxtest::FakeCore bare;
        for (vlx::IVLUnknown* provider : std::initializer_list<vlx::IVLUnknown*>{&overcounting, &scripts, &factory, &screen})
            bare.Add(provider);
        VLInput keys;
        keys.Init(1);
        keys.AddListener(1024, &listener);
        // The scope ends the core and the manager before the check, so the listener's record is
        // read after both are gone.
        keys.Update(0.0f);
    }
    EXPECT_EQ(listener.events.size(), size_t{vlx::VLKeyEvents::kMaxEvents});
}

TEST_F(InputTest, SetMousePositionMapsTheSceneOntoTheViewport)
{
    struct Case {
        int viewport[4];
        float scale;
        int x, y;
        int deviceX, deviceY;
    } cases[] = {
        {{0, 0, 0, 0}, 1.0f, 10, 20, 10, 20},
        {{100, 50, 420, 290}, 1.0f, 320, 240, 260, 170},
        {{0, 0, 0, 0}, 2.0f, 100, 50, 200, 100},
        {{0, 0, 1280, 960}, 1.0f, 1, 1, 2, 2},
    };
    vlx::VLGraphic manager;
    for (const Case& c : cases) {
        SetViewport(&manager, c.viewport);
        graphic.scale[0] = graphic.scale[1] = c.scale;
        device.moves.clear();
        // This is the inverse of the mouse rescaling tested above: a scene position becomes the
        // device pixel the device is moved to.
        input.SetMousePosition(c.x, c.y);
        ASSERT_EQ(device.moves.size(), 1u);
        EXPECT_EQ(device.moves[0], std::make_pair(c.deviceX, c.deviceY)) << c.x;
    }
}

// ---------------------------------------------------------------- library

class InputLibraryTest : public InputTest {
protected:
    // Calls the library function with the given numbers as arguments; the
    // stack then holds its results.
    int Run(const std::string& name, std::vector<double> args)
    {
        scripts.stack.clear();
        // The arguments are pushed as numbers on the fake Lua stack, as a script call would push
        // them.
        for (double arg : args) scripts.PushNumber(nullptr, arg);
        const vlx::LuaFunctionDef* table = nullptr;
        input.GetFunctions(&table);
        // The function table ends at an entry with a null name.
        for (; table && table->name; ++table) {
            if (name != table->name) continue;
            const size_t before = scripts.stack.size();
            // The function runs as if called from the script frame that scripts.frame describes.
            const int results = table->function(&input, nullptr);
            // The arguments below `before` are erased, leaving only the function's results on the
            // stack.
            scripts.stack.erase(scripts.stack.begin(), scripts.stack.begin() + before);
            return results;
        }
        ADD_FAILURE() << name;
        return -1;
    }
};

TEST_F(InputLibraryTest, ScriptsRegisterMoveAndUnregisterTheirUnit)
{
    FakeUnit* unit = MakeUnit("unit", 0, 0, 10, 10);
    // The current script frame belongs to this unit, so the library functions act on the unit's
    // entry.
    scripts.frame = {unit, unit->classIndex};
    EXPECT_EQ(Run("RegisterListener", {1}), 0);
    EXPECT_EQ(Run("RegisterListener", {1024}), 0);
    ASSERT_EQ(input.Entries(1).size(), 1u);
    // The two calls merge into one script entry: 1 | 1024 = 1025.
    EXPECT_EQ(input.Entries(1).front().eventMask, 1025u);
    EXPECT_EQ(input.Entries(1).front().kind, vlx::VLInputListenerEntry::kScript);

    // Priority 0 moves the entry to the high list. Priority 5 is refused and leaves it there,
    // which gives the first of the two errors below.
    Run("SetListenerPriority", {0});
    EXPECT_EQ(input.Entries(0).size(), 1u);
    Run("SetListenerPriority", {5});
    EXPECT_EQ(input.Entries(0).size(), 1u);
    Run("UnregisterListener", {});
    EXPECT_TRUE(input.Entries(0).empty());
    // Once the unit is unregistered, setting a priority raises the second error.
    Run("SetListenerPriority", {2});
    EXPECT_EQ(scripts.errors.size(), 2u);
    EXPECT_EQ(scripts.errors.back(), "Listener not registered.");

    // A wrong argument count does nothing.
    scripts.argCountOk = false;
    // With the argument count refused, RegisterListener adds no entry.
    Run("RegisterListener", {1, 2});
    EXPECT_TRUE(input.Entries(1).empty());
}

TEST_F(InputLibraryTest, KeycodeToCharAndSetMousePosition)
{
    device.characters[0x41] = 'a';
    ASSERT_EQ(Run("KeycodeToChar", {0x41}), 1);
    EXPECT_EQ(scripts.stack.back().text, "a");
    // 0x10 has no character in the fake device, so the result is an empty string rather than
    // nothing.
    ASSERT_EQ(Run("KeycodeToChar", {0x10}), 1);
    EXPECT_EQ(scripts.stack.back().text, "");
    graphic.scale[0] = graphic.scale[1] = 2.0f;
    // A scene position of (30,40) at scale 2 moves the device to (60,80).
    EXPECT_EQ(Run("SetMousePosition", {30, 40}), 0);
    EXPECT_EQ(device.moves, (std::vector<std::pair<int, int>>{{60, 80}}));
}

TEST_F(InputLibraryTest, ConstantsCarryTheEventBitsAndPriorities)
{
    const vlx::SLuaClassConstant* constants = nullptr;
    input.GetConstants(&constants);
    std::map<std::string, std::string> values;
    // The constants table also ends at a null name. Each value is kept as its text.
    for (; constants && constants->name; ++constants) values[constants->name] = constants->text;
    EXPECT_EQ(values.size(), 14u);
    EXPECT_EQ(values["EVENT_MOUSE_LDBLDOWN"], "64");
    EXPECT_EQ(values["EVENT_BUTTON_UP"], "8192");
    EXPECT_EQ(values["LISTENER_LOW_PRIORITY"], "2");
}

// ---------------------------------------------------------------- stages

TEST_F(InputTest, StagesRegisterPropertiesAndEmptyTheListsAtUnload)
{
    vlxtest::RecordingProperties properties;
    core.Add(&properties);
    // Init(2) runs again with a property registry present, so the two properties are registered
    // with it.
    input.Init(2);
    ASSERT_EQ(properties.registered.size(), 2u);
    EXPECT_EQ(properties.registered[0].key, "Commands");
    EXPECT_EQ(properties.registered[0].id, 0x0019977187D90B77ull);
    EXPECT_EQ(properties.registered[1].label, "Log left clicks");
    EXPECT_EQ(properties.registered[1].category, "Input");
    // The property's value points at the manager's own flag, so editing the property changes the
    // manager's setting.
    EXPECT_EQ(properties.registered[1].value, input.LogLeftClicksValue());

    FakeUnit* unit = MakeUnit("unit", 0, 0, 10, 10);
    Register(unit, 1);
    input.Release(1);
    // Stage 1 release keeps the entries. Only stage 2 release empties the lists and removes the
    // unit's linker, and it does so without calling any script.
    EXPECT_EQ(input.Entries(1).size(), 1u);
    input.Release(2);
    EXPECT_TRUE(input.Entries(1).empty());
    EXPECT_TRUE(unit->linkers.empty());
    EXPECT_EQ(scripts.calls.size(), 0u);
    EXPECT_EQ(vlx::QueryInterfaceT<vlx::IVLInput>(&input), &input);
}

TEST(InputWithoutDevice, UpdateReportsIt)
{
    vlxtest::FakeCore core;
    VLInput input;
    // This core has no devices at all.
    input.Init(1);
    // Update returns 1 when no input device is found.
    EXPECT_EQ(input.Update(0.0f), 1);
}

// A device module that fails a later stage is closed by the loader, and a
// project may run without a graphic device module at all: the manager uses
// only the devices there are at each call.
TEST_F(InputTest, DevicesGoneAfterTheStartAreNotUsed)
{
    RecordingListener listener;
    input.AddListener(kAllMouse, &listener);
    // Without a screen the pointer cannot be placed, so SetMousePosition returns 1 and the mouse
    // reading raises nothing.
    core.Remove(&screen);
    EXPECT_EQ(input.SetMousePosition(10, 10), 1);
    EXPECT_TRUE(device.moves.empty());
    Mouse(120, 60, 3, 0, true);
    EXPECT_TRUE(listener.events.empty());

    core.Add(&screen);
    core.Remove(&device);
    device.mouseFresh = true;
    // Without an input device, Update returns 1 and never consumes the reading: mouseFresh stays
    // set.
    EXPECT_EQ(input.Update(0.0f), 1);
    EXPECT_EQ(input.SetMousePosition(10, 10), 1);
    EXPECT_TRUE(device.mouseFresh);
    EXPECT_TRUE(device.moves.empty());
    EXPECT_TRUE(listener.events.empty());
}

} // namespace
