// LuaEvent and Wait events: the calls they make, how they hold the clock,
// and the Timeline's script methods with their error texts.
#include <algorithm>
#include "CutsceneFixture.h"

using namespace cutscenetest;
using vlx::VLUnit;

// Each test gets a timeline and a scripted unit "A" whose calls are recorded as "A:Name(args)" in
// answering.calls. The answers map gives how many times a call answers true before it answers
// false.
class ScriptEventTest : public CutsceneFixture {
protected:
    void SetUp() override
    {
        // The fixture's own setup runs first, because Make, Scripted and MakeTimeline use the
        // factory and script state it prepares.
        CutsceneFixture::SetUp();
        actor = Scripted(Make<VLUnit>(unitClass, "A"));
        timeline = MakeTimeline();
        timelineUnit = dynamic_cast<VLUnit*>(timeline->Unit());
        // Making the actor and the timeline may already record calls, so each test counts calls
        // from an empty list.
        answering.calls.clear();
    }

    // The unit every LuaEvent and Wait in these tests calls into, so each expected call begins
    // with "A:".
    VLUnit* actor = nullptr;
    vlx::VLCutscene* timeline = nullptr;
    // The timeline's own unit, cast so its script state can run the Timeline's Lua methods
    // (u.GetEventParam and the like).
    VLUnit* timelineUnit = nullptr;
};

TEST_F(ScriptEventTest, CallTextsBecomeAFunctionAndItsArguments)
{
    struct Case {
        const char* text;
        const char* call;
    };
    // Numbers stay numbers and words such as hello or x2 become quoted strings. A bare name
    // becomes a call with no arguments. The first case expects an extra 0 between 2 and 0.5 where
    // ", " separates them.
    const Case cases[] = {
        {"Go(2, 0.5)", "A:Go(2,0,0.5)"},
        {"Say hello 3", "A:Say('hello',3)"},
        {"Mark(1.5,x2)", "A:Mark(1.5,'x2')"},
        {"Bare", "A:Bare()"},
    };
    for (const Case& c : cases) {
        answering.calls.clear();
        // A fresh timeline per case, so an earlier case's event cannot fire into this one's calls.
        vlx::VLCutscene* t = MakeTimeline();
        SetText(Add(t, 0, LUA_EVENT, 0.0f, 1.0f, actor), "Event", c.text);
        Start(t);
        // Start may itself record calls, so only the calls of the one frame at 0.5, inside the
        // event's 0..1 span, are compared.
        answering.calls.clear();
        t->PostUpdate(0.5f);
        EXPECT_EQ(answering.calls, std::vector<std::string>{c.call}) << c.text;
    }
}

TEST_F(ScriptEventTest, TheWaitCallHoldsTheClockWhileItAnswersTrue)
{
    vlx::IVLCutsceneEvent* event = Add(timeline, 0, LUA_EVENT, 0.0f, 1.0f, actor);
    SetText(event, "Event", "Begin");
    SetText(event, "Wait", "Busy");
    // A long ENABLE event on another track makes the Timeline 5 long, so reaching 1.25 does not
    // end it and only the wait can stop the clock.
    Add(timeline, 1, ENABLE, 0.0f, 5.0f);
    // Busy answers true twice, then false: three Busy calls in all, traced frame by frame below.
    answering.answers["Busy"] = 2;
    Start(timeline);
    timeline->PostUpdate(0.5f);
    EXPECT_EQ(answering.calls, std::vector<std::string>{"A:Begin()"});
    timeline->PostUpdate(0.75f); // leaves the event: Busy answers true
    EXPECT_FLOAT_EQ(timeline->Time(), 1.25f);
    EXPECT_EQ(timeline->PendingWait(), event);
    timeline->PostUpdate(0.5f); // true again: still held
    EXPECT_FLOAT_EQ(timeline->Time(), 1.25f);
    // Third Busy call answers false: the hold ends and this frame's 0.5 is still applied, 1.25 +
    // 0.5 = 1.75.
    timeline->PostUpdate(0.5f); // false: let go, and the clock goes on in the same frame
    EXPECT_EQ(timeline->PendingWait(), nullptr);
    EXPECT_FLOAT_EQ(timeline->Time(), 1.75f);
    EXPECT_EQ(answering.calls, (std::vector<std::string>{"A:Begin()", "A:Busy()", "A:Busy()", "A:Busy()"}));
}

// An editor that removes the event holding the clock, or its track, lets
// the clock go: the Timeline keeps no pointer to the deleted event.
TEST_F(ScriptEventTest, RemovingTheHoldingEventLetsTheClockGo)
{
    for (const bool wholeTrack : {false, true}) {
        vlx::VLCutscene* t = MakeTimeline();
        vlx::IVLCutsceneEvent* event = Add(t, 0, LUA_EVENT, 0.0f, 0.5f, actor);
        SetText(event, "Wait", "Busy");
        Add(t, 1, ENABLE, 0.0f, 5.0f);
        // Busy answers true far more often than the frames here call it, so only the removal can
        // release the clock.
        answering.answers["Busy"] = 100;
        Start(t);
        t->PostUpdate(0.25f);
        t->PostUpdate(0.5f); // leaves the event: Busy answers true
        ASSERT_EQ(t->PendingWait(), event) << wholeTrack;
        if (wholeTrack)
            t->RemoveTrack(0);
        else
            t->RemoveEvent(0, 0);
        EXPECT_EQ(t->PendingWait(), nullptr) << wholeTrack;
        t->PostUpdate(0.5f);
        // Clock was held at 0.75 after 0.25 + 0.5. With nothing holding it, the next 0.5 takes it
        // to 1.25.
        EXPECT_FLOAT_EQ(t->Time(), 1.25f) << wholeTrack;
    }
}

TEST_F(ScriptEventTest, EventsThatCannotHoldDoNot)
{
    // An empty wait call never holds; a Wait whose call answers a number does not.
    vlx::IVLCutsceneEvent* lua = Add(timeline, 0, LUA_EVENT, 0.0f, 0.5f, actor);
    SetText(lua, "Event", "Begin");
    // Starts at 1.0 and lasts 0.5, after the LuaEvent ends at 0.5, so both kinds are passed during
    // the four frames.
    vlx::IVLCutsceneEvent* wait = Add(timeline, 1, WAIT, 1.0f, 0.5f, actor);
    SetText(wait, "Event", "Number");
    Add(timeline, 2, ENABLE, 0.0f, 3.0f);
    answering.numeric.insert("Number");
    Start(timeline);
    Frames(timeline, 4, 0.5f);
    // Four frames of 0.5 reach exactly 2.0 only if no frame was held.
    EXPECT_FLOAT_EQ(timeline->Time(), 2.0f);
    EXPECT_EQ(timeline->PendingWait(), nullptr);
}

TEST_F(ScriptEventTest, AWaitHoldsFromItsStartAndKeepsPolling)
{
    vlx::IVLCutsceneEvent* wait = Add(timeline, 0, WAIT, 1.0f, 0.0f, actor);
    SetText(wait, "Event", "Ready");
    Add(timeline, 1, ENABLE, 0.0f, 3.0f);
    // Ready answers true three times. The frame reaching 1.0 calls it (true), the next two frames
    // call it (true, true), and the fifth frame's call answers false and moves on to 1.5. The
    // sixth frame reaches 2.0: four calls in all.
    answering.answers["Ready"] = 3;
    Start(timeline);
    Frames(timeline, 6, 0.5f);
    // Held at 1.0 for three more frames, then two frames on.
    EXPECT_FLOAT_EQ(timeline->Time(), 2.0f);
    EXPECT_EQ(std::count(answering.calls.begin(), answering.calls.end(), "A:Ready()"), 4);
    // Its parameter list is LuaEvent's, unit included.
    EXPECT_EQ(wait->GetParamCount(), 7);
    EXPECT_EQ(wait->GetParamInfo(4)->name, "Unit");
}

// The last event's wait is polled every frame while it answers true, also
// once the clock has reached the Timeline's length; the Timeline ends after it.
TEST_F(ScriptEventTest, TheLastEventsWaitIsPolledUntilItLetsGo)
{
    struct Case {
        const char* what;
        int kind;
        float start, duration;
        const char* call;
    };
    // LuaEvent ends at 0.75, making the Timeline 0.75 long. The Wait sits at 1.0 with no duration,
    // making it 1.0 long. Either way the wait is reached by the second frame.
    const Case cases[] = {
        {"a LuaEvent's wait call", LUA_EVENT, 0.0f, 0.75f, "Wait"},
        {"a Wait event", WAIT, 1.0f, 0.0f, "Event"},
    };
    for (const Case& c : cases) {
        answering.calls.clear();
        vlx::VLCutscene* t = MakeTimeline();
        SetText(Add(t, 0, c.kind, c.start, c.duration, actor), c.call, "Busy");
        // Three true answers and then one false make four calls; eight frames leave room for all
        // of them.
        answering.answers["Busy"] = 3;
        Start(t);
        Frames(t, 8, 0.5f);
        EXPECT_EQ(std::count(answering.calls.begin(), answering.calls.end(), "A:Busy()"), 4) << c.what;
        EXPECT_EQ(t->PendingWait(), nullptr) << c.what;
        const float ended = t->Time();
        // Once the wait let go at the Timeline's length, further frames neither move the clock nor
        // call Busy again.
        Frames(t, 2, 0.5f);
        EXPECT_FLOAT_EQ(t->Time(), ended) << c.what;
        EXPECT_EQ(std::count(answering.calls.begin(), answering.calls.end(), "A:Busy()"), 4) << c.what;
    }
}

TEST_F(ScriptEventTest, ScriptsReachTheRunningEventAndItsTimeline)
{
    vlx::IVLCutsceneEvent* event = Add(timeline, 0, LUA_EVENT, 0.0f, 1.0f, actor);
    SetText(event, "Event", "Begin");
    event->SetName("Intro");
    lua_State* L = ScriptOf(timelineUnit);
    std::string inside;
    // Runs Lua from inside the LuaEvent's call. The one-argument GetEventParam reads the running
    // event, and GetCurrentCutscene gives the timeline's unit.
    answering.onCall = [&](VLUnit*, const std::string&) {
        inside = Run(L, "n = u.GetEventParam('Event') c = VLCutscene.GetCurrentCutscene()");
    };
    Start(timeline);
    timeline->PostUpdate(0.5f);
    // An empty text from Run means the Lua ran without raising an error.
    EXPECT_EQ(inside, "");
    lua_getglobal(L, "n");
    EXPECT_STREQ(lua_tostring(L, -1), "Begin");
    lua_pop(L, 1);
    lua_getglobal(L, "c");
    EXPECT_EQ(lua.GetUnitIndex(L, -1), timelineUnit->GetIndex());
    lua_pop(L, 1);
    answering.onCall = nullptr;

    // Outside any LuaEvent call there is no current cutscene, which the -1 unit index below shows.
    EXPECT_EQ(Run(L, "c = VLCutscene.GetCurrentCutscene()"), "");
    lua_getglobal(L, "c");
    EXPECT_EQ(lua.GetUnitIndex(L, -1), -1);
    lua_pop(L, 1);
    // Addressing forms: an event can be named ('Intro', set above) and a track by its default name
    // 'Track0'. Delay holds the 1.0 given as the event's duration to Add.
    EXPECT_EQ(Run(L, "a = u.GetEventParam(0, 'Intro', 'Delay') b = u.GetEventClass('Track0', 0)"), "");
    EXPECT_EQ(Run(L, "assert(a == 1 and b == 'LuaEvent')"), "");
}

TEST_F(ScriptEventTest, TimelineMethodsReportBadAddresses)
{
    // Track 0 holds one LuaEvent and track 1 one Rotation2D. Track numbers beyond 1 and event
    // numbers beyond 0 on track 0 are therefore out of range.
    Add(timeline, 0, LUA_EVENT, 0.0f, 1.0f, actor);
    Add(timeline, 1, ROTATION2D, 0.0f, 1.0f);
    lua_State* L = ScriptOf(timelineUnit);
    struct Case {
        const char* code;
        const char* report;
    };
    const Case cases[] = {
        {"u.GetEventParam('Start')", "Not inside a call of a LuaEvent function"},
        {"u.GetEventParam('Nope', 0, 'Start')", "Nope is an invalid track name"},
        {"u.GetEventParam(5, 0, 'Start')", "Invalid track number"},
        {"u.GetEventParam(-1, 0, 'Start')", "Invalid track number"},
        {"u.GetEventParam(0, 'Nope', 'Start')", "Nope is an invalid event name"},
        {"u.GetEventParam(0, 3, 'Start')", "Invalid event number"},
        {"u.GetEventParam(0, -1, 'Start')", "Invalid event number"},
        {"u.GetEventParam(0, 0, 'Speed')", "Speed is an unknown event parameter"},
        {"u.GetEventParam(0, 0)", "Invalid number of arguments"},
        {"u.SetEventParam(0, 0, 'Start')", "Invalid number of arguments"},
    };
    // Bad addresses are reported, not raised as Lua errors, so Run still returns an empty text
    // while the report is recorded.
    for (const Case& c : cases) {
        reports.clear();
        EXPECT_EQ(Run(L, c.code), "") << c.code;
        EXPECT_TRUE(Reported(c.report)) << c.code;
    }
}

TEST_F(ScriptEventTest, SetEventParamConvertsByTheParameterType)
{
    vlx::IVLCutsceneEvent* rotation = Add(timeline, 0, ROTATION2D, 0.0f, 1.0f);
    vlx::IVLCutsceneEvent* lua = Add(timeline, 1, LUA_EVENT, 0.0f, 1.0f);
    lua_State* L = ScriptOf(timelineUnit);
    // Each value is converted to the named parameter's own type: a number for Rotation, a text for
    // Event.
    ASSERT_EQ(Run(L, "u.SetEventParam(0, 0, 'Rotation', 90) u.SetEventParam(1, 0, 'Event', 'Go(1)')"), "");
    ASSERT_EQ(Run(L, "u.SetEventParam(0, 0, 'Start', 2.5)"), "");
    EXPECT_FLOAT_EQ(Get(rotation, "Start").number, 2.5f);
    // A tolerance, since the rotation comes back through a conversion and need not equal 90 bit
    // for bit.
    EXPECT_NEAR(Get(rotation, "Rotation").number, 90.0f, 1e-4);
    EXPECT_STREQ(Get(lua, "Event").text, "Go(1)");
    ASSERT_EQ(Run(L, "r = u.GetEventParam(0, 0, 'Rotation')"), "");
    lua_getglobal(L, "r");
    EXPECT_NEAR(lua_tonumber(L, -1), 90.0, 1e-4);
}
