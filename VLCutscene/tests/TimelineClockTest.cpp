// The Timeline's clock driven frame by frame: where its events put their
// targets at each time, when it stops, pauses and starts over.
#include <climits>
#include <cmath>
#include "CutsceneFixture.h"
#include "units2d/VLUnit2D.h"

using namespace cutscenetest;
using vlx::VLUnit;

// Tests drive the clock with explicit PostUpdate steps and read positions, rotations and enabled
// flags after each one.
class TimelineClockTest : public CutsceneFixture {};

TEST_F(TimelineClockTest, FramesOfFixedStepGiveTheInterpolatedPlacesAndSwitches)
{
    VLUnit* sprite = Make<VLUnit>(unit2DClass, "S");
    VLUnit* turner = Make<VLUnit>(unit2DClass, "R");
    VLUnit* lamp = Make<VLUnit>(unitClass, "E");
    // Starts disabled, so the ENABLE_DISABLE event's switch on at 1.0 and off at its end are both
    // visible.
    lamp->SetEnabled(false);
    vlx::VLCutscene* timeline = MakeTimeline();
    // Move from (0,0) over 0.5..2.5. Length is the latest event end, 0.5 + 2.0 = 2.5, as checked
    // below.
    vlx::IVLCutsceneEvent* move = Add(timeline, 0, MOVE2D, 0.5f, 2.0f, sprite);
    SetInt(move, "TargetX", 100);
    SetInt(move, "TargetY", 50);
    SetNumber(Add(timeline, 1, ROTATION2D, 0.0f, 1.0f, turner), "Rotation", 90.0f);
    Add(timeline, 2, ENABLE_DISABLE, 1.0f, 1.0f, lamp);
    Start(timeline);
    EXPECT_FLOAT_EQ(timeline->Length(), 2.5f);

    struct Row {
        float time;
        int x, y;
        float radians;
        bool lampOn;
    };
    // Positions round the tweened distance as trunc(d*f + 0.5). At 0.75, f = 0.25/2 = 0.125: x
    // 12.5 gives 13, y 6.25 gives 6. At 2.0, f = 0.75: y 37.5 gives 38. Rotation reaches pi/8 at
    // 0.25 and stays at pi/2 after its end at 1.0. The lamp is on from 1.0 and off at the event's
    // end, 2.0.
    const Row rows[] = {
        {0.25f, 0, 0, 0.39269909f, false},  {0.50f, 0, 0, 0.78539819f, false},  {0.75f, 13, 6, 1.1780972f, false},
        {1.00f, 25, 13, 1.5707964f, true},  {1.25f, 38, 19, 1.5707964f, true},  {1.50f, 50, 25, 1.5707964f, true},
        {1.75f, 63, 31, 1.5707964f, true},  {2.00f, 75, 38, 1.5707964f, false}, {2.25f, 88, 44, 1.5707964f, false},
        {2.50f, 100, 50, 1.5707964f, false},
    };
    for (const Row& row : rows) {
        timeline->PostUpdate(0.25f);
        EXPECT_FLOAT_EQ(timeline->Time(), row.time);
        EXPECT_EQ(Position(sprite), (std::vector<int>{row.x, row.y})) << row.time;
        EXPECT_NEAR(dynamic_cast<vlx::IVLUnit2D*>(turner)->GetRotation(), row.radians, 1e-6) << row.time;
        EXPECT_EQ(lamp->IsEnabled(), row.lampOn) << row.time;
    }
    // The clock reached the length: nothing moves any more.
    Place(sprite, 7, 7);
    Frames(timeline, 3, 0.25f);
    EXPECT_FLOAT_EQ(timeline->Time(), 2.5f);
    EXPECT_EQ(Position(sprite), (std::vector<int>{7, 7}));
}

TEST_F(TimelineClockTest, MovesOfTheEdgeCasesEndWhereTheyShould)
{
    struct Case {
        const char* what;
        int from, to;
        float start, duration;
        std::vector<float> frames; // dt of each frame
        int expected;
    };
    // At a quarter of 4 s, 10 to 0 gives trunc(-2.5 + 0.5) = -2, so 8. For -2000000000 to INT_MAX
    // the distance 4147483647 is taken without int wrap-around: a quarter of it is 1036870911.75,
    // +0.5 truncates to 1036870912, and -2000000000 + that is -963129088. INT_MAX-1 to INT_MAX
    // reaches INT_MAX at 3/4 and stays there at the end.
    const Case cases[] = {
        {"negative distance rounds toward the start", 10, 0, 0.0f, 4.0f, {1.0f}, 8},
        {"duration 0 jumps to the end on its one running frame", 0, 40, 1.0f, 0.0f, {1.0f}, 40},
        {"a clock that jumps over the whole move still ends on the target", 0, 40, 1.0f, 1.0f, {5.0f}, 40},
        {"ends further apart than the int range holds", -2000000000, INT_MAX, 0.0f, 4.0f, {1.0f}, -963129088},
        {"a target at the end of the int range", INT_MAX - 1, INT_MAX, 0.0f, 4.0f, {3.0f, 1.0f}, INT_MAX},
    };
    for (const Case& c : cases) {
        VLUnit* sprite = Make<VLUnit>(unit2DClass, "S");
        Place(sprite, c.from, 0);
        vlx::VLCutscene* timeline = MakeTimeline();
        vlx::IVLCutsceneEvent* move = Add(timeline, 0, MOVE2D, c.start, c.duration, sprite);
        SetInt(move, "TargetX", c.to);
        SetInt(move, "TargetY", 0);
        // Shares track 0 with the move, since the Timeline's length, not the track, decides when
        // the clock stops.
        Add(timeline, 0, ENABLE, 0.0f, 10.0f); // keeps the clock running past the move
        Start(timeline);
        for (float dt : c.frames) timeline->PostUpdate(dt);
        EXPECT_EQ(Position(sprite)[0], c.expected) << c.what;
    }
}

TEST_F(TimelineClockTest, MovesAndTurnsIn3DGoStraightToTheirGoalsOnEveryAxis)
{
    vlx::VLUnit3D* box = Make3D("Unit3D", "Box");
    vlx::VLUnit3D* top = Make3D("Unit3D", "Top");
    // The box tweens (2,2,2) to (6,-6,3) over 0..2. At t=0.5, f=0.25 gives x 3, y 0, z 2.25:
    // floats, so no rounding as in 2D.
    const vlx::VLVector3 boxStart{2, 2, 2};
    box->SetPosition(&boxStart);
    vlx::VLCutscene* timeline = MakeTimeline();
    vlx::IVLCutsceneEvent* move = Add(timeline, 0, MOVE3D, 0.0f, 2.0f, box);
    SetNumber(move, "TargetX", 6);
    SetNumber(move, "TargetY", -6);
    SetNumber(move, "TargetZ", 3);
    vlx::IVLCutsceneEvent* turn = Add(timeline, 1, ROTATION3D, 1.0f, 1.0f, top);
    SetNumber(turn, "RotationX", 90);
    SetNumber(turn, "RotationY", 0);
    // Degrees in, radians out: -180 is reached as -pi, going through -pi/2 halfway at 1.5 rather
    // than turning the short way.
    SetNumber(turn, "RotationZ", -180);
    Start(timeline);

    struct Row {
        float time;
        vlx::VLVector3 position, radians;
    };
    const Row rows[] = {
        {0.5f, {3, 0, 2.25f}, {0, 0, 0}},
        {1.0f, {4, -2, 2.5f}, {0, 0, 0}},
        {1.5f, {5, -4, 2.75f}, {0.78539819f, 0, -1.5707964f}},
        {2.0f, {6, -6, 3}, {1.5707964f, 0, -3.1415927f}},
    };
    for (const Row& row : rows) {
        timeline->PostUpdate(0.5f);
        const vlx::VLVector3* p = box->GetPosition();
        const vlx::VLVector3* r = top->GetRotation();
        EXPECT_NEAR(p->x, row.position.x, 1e-5) << row.time;
        EXPECT_NEAR(p->y, row.position.y, 1e-5) << row.time;
        EXPECT_NEAR(p->z, row.position.z, 1e-5) << row.time;
        EXPECT_NEAR(r->x, row.radians.x, 1e-5) << row.time;
        EXPECT_NEAR(r->y, row.radians.y, 1e-5) << row.time;
        EXPECT_NEAR(r->z, row.radians.z, 1e-5) << row.time;
    }
}

// Start and duration come from files and scripts as any float: a start that
// is no number or infinite, or an infinite duration, leaves a tween no part
// done to stand at (infinity over infinity), and it stands at its goal; far
// ends still tween in between.
TEST_F(TimelineClockTest, TweensOfTimesThatAreNoFiniteNumberStandAtAnEnd)
{
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char* what;
        float start, duration;
        bool atGoal; // else still where it started
    };
    // A finite start with infinite duration gives 1/inf = 0 done, so the units stay where they
    // began.
    const Case cases[] = {
        {"start no number, duration infinite", nan, inf, true},
        {"start minus infinity, duration infinite", -inf, inf, true},
        {"start no number", nan, 1.0f, true},
        {"duration infinite from a finite start", 0.0f, inf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VLUnit* sprite = Make<VLUnit>(unit2DClass, "S");
        VLUnit* turner = Make<VLUnit>(unit2DClass, "R");
        vlx::VLUnit3D* box = Make3D("Unit3D", "Box");
        vlx::VLUnit3D* top = Make3D("Unit3D", "Top");
        Place(sprite, 10, 20);
        // The 3D move runs from -3e38 to 3e38, ends whose difference (6e38) is more than a float
        // holds.
        const vlx::VLVector3 far{-3e38f, 0, 0};
        box->SetPosition(&far);
        vlx::VLCutscene* timeline = MakeTimeline();
        vlx::IVLCutsceneEvent* move = Add(timeline, 0, MOVE2D, c.start, c.duration, sprite);
        SetInt(move, "TargetX", 100);
        SetInt(move, "TargetY", 50);
        SetNumber(Add(timeline, 1, ROTATION2D, c.start, c.duration, turner), "Rotation", 90.0f);
        vlx::IVLCutsceneEvent* move3D = Add(timeline, 2, MOVE3D, c.start, c.duration, box);
        SetNumber(move3D, "TargetX", 3e38f);
        SetNumber(move3D, "TargetY", 0);
        SetNumber(move3D, "TargetZ", 0);
        vlx::IVLCutsceneEvent* turn = Add(timeline, 3, ROTATION3D, c.start, c.duration, top);
        SetNumber(turn, "RotationX", 90);
        SetNumber(turn, "RotationY", 0);
        SetNumber(turn, "RotationZ", 0);
        Add(timeline, 4, ENABLE, 0.0f, 10.0f); // keeps the clock running
        Start(timeline);
        timeline->PostUpdate(1.0f);
        EXPECT_EQ(Position(sprite), c.atGoal ? (std::vector<int>{100, 50}) : (std::vector<int>{10, 20}));
        EXPECT_FLOAT_EQ(dynamic_cast<vlx::IVLUnit2D*>(turner)->GetRotation(), c.atGoal ? 1.5707964f : 0.0f);
        EXPECT_FLOAT_EQ(box->GetPosition()->x, c.atGoal ? 3e38f : -3e38f);
        EXPECT_FLOAT_EQ(top->GetRotation()->x, c.atGoal ? 1.5707964f : 0.0f);
    }
    // Ends further apart than the float range holds: half way is the middle.
    vlx::VLUnit3D* box = Make3D("Unit3D", "Box");
    const vlx::VLVector3 far{-3e38f, 0, 0};
    box->SetPosition(&far);
    vlx::VLCutscene* timeline = MakeTimeline();
    vlx::IVLCutsceneEvent* move3D = Add(timeline, 0, MOVE3D, 0.0f, 2.0f, box);
    SetNumber(move3D, "TargetX", 3e38f);
    SetNumber(move3D, "TargetY", 0);
    SetNumber(move3D, "TargetZ", 0);
    Start(timeline);
    timeline->PostUpdate(1.0f);
    // Halfway between -3e38 and 3e38, with the 6e38 difference never overflowing to infinity.
    EXPECT_FLOAT_EQ(box->GetPosition()->x, 0.0f);
}

TEST_F(TimelineClockTest, AnEventSeenOnlyOnceRunsThenFinishesOnTheNextFrame)
{
    VLUnit* lamp = Make<VLUnit>(unitClass, "E");
    lamp->SetEnabled(false);
    vlx::VLCutscene* timeline = MakeTimeline();
    // Runs 1.0..2.0, and the single 3.0 frame jumps over all of it.
    Add(timeline, 0, ENABLE_DISABLE, 1.0f, 1.0f, lamp);
    // Keeps the clock running after 3.0, so a next frame exists in which the ENABLE_DISABLE can
    // finish.
    Add(timeline, 1, ENABLE, 0.0f, 10.0f);
    Start(timeline);
    // The jumped-over event still runs in this frame and switches the lamp on.
    timeline->PostUpdate(3.0f);
    EXPECT_TRUE(lamp->IsEnabled());
    // Its finish, switching the lamp off, comes on the following frame, however small.
    timeline->PostUpdate(0.1f);
    EXPECT_FALSE(lamp->IsEnabled());
}

TEST_F(TimelineClockTest, WithoutEventsNothingRuns)
{
    vlx::VLCutscene* timeline = MakeTimeline();
    Start(timeline);
    Frames(timeline, 5, 0.5f);
    // No events give length 0, so the clock never moves and the Timeline stays stopped.
    EXPECT_FLOAT_EQ(timeline->Length(), 0.0f);
    EXPECT_FLOAT_EQ(timeline->Time(), 0.0f);
    EXPECT_EQ(timeline->PlayState(), vlx::CUTSCENE_STOPPED);
}

// A copy is switched on before its tracks are copied in; it plays from the
// start all the same, as its source does.
TEST_F(TimelineClockTest, ACopiedTimelinePlaysAsItsSource)
{
    VLUnit* sprite = Make<VLUnit>(unit2DClass, "S");
    vlx::VLCutscene* timeline = MakeTimeline();
    vlx::IVLCutsceneEvent* move = Add(timeline, 0, MOVE2D, 0.0f, 2.0f, sprite);
    SetInt(move, "TargetX", 100);
    SetInt(move, "TargetY", 0);
    // The source is never Started, yet the copy plays without a Start call.
    vlx::IVLUnit* made = factory->DuplicateUnit(timeline->Unit());
    ASSERT_NE(made, nullptr);
    vlx::VLCutscene* copy = Of(made);
    EXPECT_FLOAT_EQ(copy->Length(), 2.0f);
    Frames(copy, 2, 0.5f);
    EXPECT_FLOAT_EQ(copy->Time(), 1.0f);
    // Halfway through the 2 s move: 100 * 0.5 = 50.
    EXPECT_EQ(Position(sprite)[0], 50);
}

TEST_F(TimelineClockTest, PauseHoldsTheClockAndDisablingStartsOver)
{
    VLUnit* sprite = Make<VLUnit>(unit2DClass, "S");
    vlx::VLCutscene* timeline = MakeTimeline();
    VLUnit* timelineUnit = dynamic_cast<VLUnit*>(timeline->Unit());
    vlx::IVLCutsceneEvent* move = Add(timeline, 0, MOVE2D, 0.0f, 2.0f, sprite);
    SetInt(move, "TargetX", 100);
    SetInt(move, "TargetY", 0);
    Start(timeline);
    lua_State* L = ScriptOf(timelineUnit);
    Frames(timeline, 2, 0.5f);
    ASSERT_EQ(Run(L, "u.Pause()"), "");
    // Paused frames neither advance the clock nor move the sprite.
    Frames(timeline, 3, 0.5f);
    EXPECT_FLOAT_EQ(timeline->Time(), 1.0f);
    EXPECT_EQ(Position(sprite)[0], 50);
    ASSERT_EQ(Run(L, "u.Play()"), "");
    timeline->PostUpdate(0.5f);
    EXPECT_FLOAT_EQ(timeline->Time(), 1.5f);
    EXPECT_EQ(Position(sprite)[0], 75);

    // Disabling stops the Timeline. The Start below begins again at 0, with each event back in
    // state 0.
    timeline->OnEnabledChanged(false);
    EXPECT_EQ(timeline->PlayState(), vlx::CUTSCENE_STOPPED);
    Start(timeline);
    EXPECT_FLOAT_EQ(timeline->Time(), 0.0f);
    EXPECT_EQ(static_cast<vlx::VLCutsceneEvent*>(move)->State(), 0);
    Place(sprite, 20, 0);
    timeline->PostUpdate(1.0f);
    // The re-entered move tweens from (20,0): 20 + (100 - 20) * 0.5 = 60.
    EXPECT_EQ(Position(sprite)[0], 60); // from where it stood when entered again
}

TEST_F(TimelineClockTest, RunningEventsFinishBeforeEventsStartingInTheSameFrameAndEqualStartsGoByTrack)
{
    VLUnit* target = Scripted(Make<VLUnit>(unitClass, "A"));
    vlx::VLCutscene* timeline = MakeTimeline();
    // Added in the order track 2, 0, 1. The expected call order shows start time first, then track
    // number, not insertion order.
    SetText(Add(timeline, 2, LUA_EVENT, 1.0f, 1.0f, target), "Event", "OnTrack2");
    SetText(Add(timeline, 0, LUA_EVENT, 1.0f, 1.0f, target), "Event", "OnTrack0");
    SetText(Add(timeline, 1, LUA_EVENT, 0.5f, 1.0f, target), "Event", "OnEarlier");
    Start(timeline);
    answering.calls.clear();
    // One frame of 1.0 reaches all three starts: 0.5 on track 1, and 1.0 on tracks 0 and 2.
    timeline->PostUpdate(1.0f);
    EXPECT_EQ(answering.calls, (std::vector<std::string>{"A:OnEarlier()", "A:OnTrack0()", "A:OnTrack2()"}));

    // A move that runs into this frame ends on its target before the next one takes the unit over.
    VLUnit* sprite = Make<VLUnit>(unit2DClass, "S");
    vlx::VLCutscene* relay = MakeTimeline("Relay");
    // The first move (track 1, 0..1) ends where the second (track 0, 1..2) begins. The second sits
    // on a lower track, yet the first still finishes before it starts.
    vlx::IVLCutsceneEvent* first = Add(relay, 1, MOVE2D, 0.0f, 1.0f, sprite);
    SetInt(first, "TargetX", 100);
    SetInt(first, "TargetY", 0);
    vlx::IVLCutsceneEvent* second = Add(relay, 0, MOVE2D, 1.0f, 1.0f, sprite);
    SetInt(second, "TargetX", 0);
    SetInt(second, "TargetY", 0);
    Start(relay);
    relay->PostUpdate(0.5f);
    // Clock goes 0.5 then 1.5, so one frame both ends the first move and runs the second to its
    // midpoint.
    relay->PostUpdate(1.0f);
    EXPECT_EQ(Position(sprite)[0], 51); // the second started from 100: 100 + trunc(-50 + 0.5)
}

TEST_F(TimelineClockTest, TracksMoveAndNewEventsAreNamedAfterTheirKindAndTarget)
{
    vlx::VLCutscene* timeline = MakeTimeline();
    // New tracks are named Track0, Track1, Track2 by position, then renamed A, B, C to follow the
    // move.
    for (int i = 0; i < 3; ++i) timeline->AddTrack();
    vlx::VLCutsceneTrackInfo info;
    for (int i = 0; i < 3; ++i) {
        timeline->GetTrack(i, &info);
        EXPECT_EQ(info.track->name, "Track" + std::to_string(i));
        info.track->name = std::string(1, char('A' + i));
    }
    // Moving track 0 to index 2 shifts the others up: A,B,C becomes B,C,A.
    timeline->MoveTrack(0, 2);
    std::string order;
    for (int i = 0; i < 3; ++i) {
        timeline->GetTrack(i, &info);
        order += info.track->name;
    }
    EXPECT_EQ(order, "BCA");

    VLUnit* sprite = Make<VLUnit>(unit2DClass, "Hero");
    // AddEvent returns the new event's index on the track, which GetEvent uses.
    vlx::IVLCutsceneEvent* move = timeline->GetEvent(0, timeline->AddEvent(0, MOVE2D));
    EXPECT_EQ(*move->GetName(), "Move2D()");
    // Parameter 4 is the target unit. A generated name follows it, from "Move2D()" to
    // "Move2D(Hero)".
    SetInt(move, 4, sprite->GetIndex());
    EXPECT_EQ(*move->GetName(), "Move2D(Hero)");
    move->SetName("Entrance");
    // Once named by hand, the name no longer follows the target: clearing the target to -1 keeps
    // "Entrance".
    SetInt(move, 4, -1);
    EXPECT_EQ(*move->GetName(), "Entrance");
    // A new Move2D aims at the centre of the screen.
    EXPECT_EQ(Get(move, "TargetX").integer, 320);
    EXPECT_EQ(Get(move, "TargetY").integer, 240);
}
