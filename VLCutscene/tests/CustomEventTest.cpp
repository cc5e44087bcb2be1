// Event classes that scripts register through the library "VLCutscene", and
// events whose target or Timeline is closed by the scripts they call.
#include <algorithm>
#include "CutsceneFixture.h"

using namespace cutscenetest;
using vlx::VLUnit;

// Gives each test a Timeline, its unit and a script state on that unit with the "VLCutscene"
// library loaded.
class CustomEventTest : public CutsceneFixture {
protected:
    void SetUp() override
    {
        CutsceneFixture::SetUp();
        timeline = MakeTimeline();
        // ScriptOf takes a VLUnit, so the Timeline's unit is cast down to it.
        timelineUnit = dynamic_cast<VLUnit*>(timeline->Unit());
        L = ScriptOf(timelineUnit);
    }
    // Reads a script global as a number and casts it to T; a nil or non-number global reads as 0
    // through lua_tonumber. The pop keeps the stack as it was.
    template <class T>
    T Global(const char* name)
    {
        lua_getglobal(L, name);
        const T value = static_cast<T>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return value;
    }

    vlx::VLCutscene* timeline = nullptr;
    VLUnit* timelineUnit = nullptr;
    lua_State* L = nullptr;
};

TEST_F(CustomEventTest, ScriptsRegisterClassesAndTheirTypedParameters)
{
    // RegisterEvent numbers script classes from 0, so a is 0 and b is 1. Parameter 'Spot' of type
    // 6 shows up as the two parameters SpotX and SpotY.
    ASSERT_EQ(Run(L, "a = VLCutscene.RegisterEvent('Flash') b = VLCutscene.RegisterEvent('Quake', 17)"
                     " VLCutscene.RegisterParameter(b, 'Spot', 6, 5)"
                     " VLCutscene.RegisterParameter(b, 'Level', 1, 0.25)"
                     " VLCutscene.RegisterParameter(b, 'Victim', 3)"
                     " VLCutscene.RegisterParameter(b, 'Crowd', 5)"),
              "");
    EXPECT_EQ(Global<int>("a"), 0);
    EXPECT_EQ(Global<int>("b"), 1);
    // The 11 built-in kinds take indices 0 to 10, so script class b (1) sits at 11 + 1 = 12 and
    // the count is 13.
    EXPECT_EQ(timeline->GetEventClassCount(), 13);
    EXPECT_EQ(*timeline->GetEventClass(12), "Quake");

    VLUnit* victim = Make<VLUnit>(unitClass, "V");
    vlx::IVLCutsceneEvent* quake = Add(timeline, 0, 12, 0.0f, 1.0f, victim);
    EXPECT_EQ(quake->GetClassIndex(), 12);
    EXPECT_EQ(*quake->GetName(), "Quake(V)");
    // Seven parameters common to every event, plus SpotX, SpotY, Level, Victim and Crowd.
    ASSERT_EQ(quake->GetParamCount(), 7 + 5);
    EXPECT_EQ(Get(quake, "SpotX").integer, 0);
    EXPECT_EQ(Get(quake, "SpotY").integer, 5);
    EXPECT_FLOAT_EQ(Get(quake, "Level").number, 0.25f);
    SetInt(quake, "Victim", victim->GetIndex());

    // u is the global that ScriptOf's state binds to the Timeline's unit; the arguments are track,
    // event and parameter name.
    ASSERT_EQ(Run(L, "v = u.GetEventParam(0, 0, 'Victim') l = u.GetEventParam(0, 0, 'Level')"
                     " k = u.GetEventClass(0, 0)"),
              "");
    EXPECT_EQ(Global<int>("v"), victim->GetIndex());
    EXPECT_FLOAT_EQ(Global<float>("l"), 0.25f);
    lua_getglobal(L, "k");
    EXPECT_STREQ(lua_tostring(L, -1), "Quake");
    lua_pop(L, 1);
    ASSERT_EQ(Run(L, "u.SetEventParam(0, 0, 'SpotX', 40)"), "");
    EXPECT_EQ(Get(quake, "SpotX").integer, 40);
    // Cleared so that only the report from the Crowd call is checked.
    reports.clear();
    // Writing a type 5 parameter from a script is refused with a report rather than a script
    // error, so Run still returns an empty string and the value stays 0.
    ASSERT_EQ(Run(L, "u.SetEventParam(0, 0, 'Crowd', 3)"), "");
    EXPECT_TRUE(Reported("This type of attribute can not be changed"));
    EXPECT_EQ(Get(quake, "Crowd").integer, 0);
}

TEST_F(CustomEventTest, BadRegistrationsAreReported)
{
    struct Case {
        const char* code;
        const char* report;
    };
    // Only class 0 ('Only') exists, so 1 and -1 are both out of range; 9 is not a parameter type,
    // and the last two leave out required arguments.
    const Case cases[] = {
        {"VLCutscene.RegisterParameter(1, 'X', 0)", "Invalid argument #1"},
        {"VLCutscene.RegisterParameter(-1, 'X', 0)", "Invalid argument #1"},
        {"VLCutscene.RegisterParameter(0, 'X', 9)", "Invalid argument #3"},
        {"VLCutscene.RegisterParameter(0, 'X')", "Invalid number of arguments"},
        {"VLCutscene.RegisterEvent()", "Invalid number of arguments"},
    };
    ASSERT_EQ(Run(L, "VLCutscene.RegisterEvent('Only')"), "");
    for (const Case& c : cases) {
        reports.clear();
        // Bad calls report and return; they never raise, so Run sees no error.
        EXPECT_EQ(Run(L, c.code), "") << c.code;
        EXPECT_TRUE(Reported(c.report)) << c.code;
    }
    // Only 'Only' was added: 11 built-in classes + 1.
    EXPECT_EQ(timeline->GetEventClassCount(), 12);
    vlx::IVLCutsceneEvent* only = Add(timeline, 0, 11, 0.0f, 1.0f);
    // No failed RegisterParameter left a parameter behind: just the seven common ones.
    EXPECT_EQ(only->GetParamCount(), 7);
}

// The binding outlives the module: a closed module leaves no library behind
// whose functions and tables are gone with it.
TEST_F(CustomEventTest, AClosedModuleTakesItsLibraryOutOfTheBinding)
{
    // The fixture's script state still exists; a state made afterwards on a new unit must fail to
    // require the library.
    DllCloseModule();
    lua_State* late = ScriptFor(Make<VLUnit>(unitClass, "Late"));
    EXPECT_NE(Run(late, "require('VLCutscene')").find("module 'VLCutscene' not found"), std::string::npos);
}

TEST_F(CustomEventTest, ANewProjectForgetsTheScriptClasses)
{
    ASSERT_EQ(Run(L, "VLCutscene.RegisterEvent('Flash')"), "");
    EXPECT_EQ(timeline->GetEventClassCount(), 12);
    // Running init stage 3 again, which this test treats as a new project, drops the script class
    // and leaves the 11 built-in ones.
    module->Init(3);
    EXPECT_EQ(timeline->GetEventClassCount(), 11);
}

// A script called by an event may close units: the event's target, or the
// Timeline itself. The clock's pass must not touch what is gone.
TEST_F(CustomEventTest, ScriptsClosingUnitsDuringTheClockLeaveNothingDangling)
{
    VLUnit* victim = Scripted(Make<VLUnit>(unitClass, "Victim"));
    VLUnit* sprite = Make<VLUnit>(unit2DClass, "S");
    // Track 0: at time 0 the victim's script releases the sprite before track 1's move gets to it.
    SetText(Add(timeline, 0, LUA_EVENT, 0.0f, 1.0f, victim), "Event", "CloseSprite");
    vlx::IVLCutsceneEvent* move = Add(timeline, 1, MOVE2D, 0.0f, 2.0f, sprite);
    // Track 2 at 0.5: the victim releases itself, then its "Hold" wait call has no unit left to
    // ask.
    vlx::IVLCutsceneEvent* lua = Add(timeline, 2, LUA_EVENT, 0.5f, 1.0f, victim);
    SetText(lua, "Event", "CloseSelf");
    SetText(lua, "Wait", "Hold");
    // onCall runs inside the recorded call, so each release happens in the middle of a PostUpdate
    // pass.
    answering.onCall = [&](VLUnit* unit, const std::string& name) {
        if (name == "CloseSprite") sprite->Release();
        if (name == "CloseSelf") unit->Release();
    };
    Start(timeline);
    timeline->PostUpdate(0.25f); // the sprite closes before its move runs
    // The move lost its target when the sprite was released, so its index reads -1.
    EXPECT_EQ(static_cast<vlx::VLCutsceneEvent*>(move)->TargetIndex(), -1);
    timeline->PostUpdate(0.5f); // the victim closes itself inside its event
    timeline->PostUpdate(1.0f); // its wait call has no target any more: no hold
    EXPECT_EQ(timeline->PendingWait(), nullptr);
    // 0.25 + 0.5 + 1.0 = 1.75: the clock moved the whole way without stopping at the wait.
    EXPECT_FLOAT_EQ(timeline->Time(), 1.75f);

    vlx::VLCutscene* doomed = MakeTimeline("Doomed");
    VLUnit* closer = Scripted(Make<VLUnit>(unitClass, "Closer"));
    SetText(Add(doomed, 0, LUA_EVENT, 0.0f, 1.0f, closer), "Event", "CloseTimeline");
    SetText(Add(doomed, 1, LUA_EVENT, 0.0f, 1.0f, closer), "Event", "After");
    answering.onCall = [&](VLUnit*, const std::string& name) {
        if (name == "CloseTimeline") doomed->Unit()->Release();
    };
    Start(doomed);
    answering.calls.clear();
    doomed->PostUpdate(0.5f);
    // The calls were cleared after Start, so the first call of the pass is the closing one.
    EXPECT_EQ(answering.calls.front(), "Closer:CloseTimeline()");
    // The After event on track 1 shares the start time, but the pass stops once its Timeline is
    // released.
    EXPECT_EQ(std::count(answering.calls.begin(), answering.calls.end(), "Closer:After()"), 0);
}
