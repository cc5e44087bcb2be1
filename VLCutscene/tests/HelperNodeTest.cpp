// The hidden helper nodes through which an editor drags the points of events.
#include <cstring>
#include "CutsceneFixture.h"

using namespace cutscenetest;
using vlx::VLUnit;

class HelperNodeTest : public CutsceneFixture {
protected:
    void SetUp() override
    {
        CutsceneFixture::SetUp();
        core.SetEditorMode(true);
        timeline = MakeTimeline();
    }
    void TearDown() override
    {
        core.SetEditorMode(false);
        CutsceneFixture::TearDown();
    }

    vlx::VLCutscene* timeline = nullptr;
};

TEST_F(HelperNodeTest, AMoveKeepsItsNodeAndItsTargetTogether)
{
    vlx::IVLCutsceneEvent* move = Add(timeline, 0, MOVE2D, 0.0f, 1.0f);
    vlx::IVLUnit* node = factory->GetUnit(move->GetHelperUnit());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetFlags() & (vlx::UNIT_HIDDEN | vlx::UNIT_EDITOR_VISIBLE), vlx::UNIT_HIDDEN);
    EXPECT_EQ(node->GetOwnerIndex(), timeline->Unit()->GetIndex());
    EXPECT_EQ(Position(node), (std::vector<int>{320, 240}));
    SetInt(move, "TargetX", 100);
    EXPECT_EQ(Position(node), (std::vector<int>{100, 240}));

    Place(node, 50, 60);
    timeline->OnOwnedUnitModified(node->GetIndex());
    EXPECT_EQ(Get(move, "TargetX").integer, 50);
    EXPECT_EQ(Get(move, "TargetY").integer, 60);

    core.hostEvents.clear();
    timeline->OnSelected(true, node->GetIndex());
    EXPECT_NE(node->GetFlags() & vlx::UNIT_VISIBLE, 0u);
    EXPECT_EQ(timeline->SelectedTrack(), 0);
    EXPECT_EQ(timeline->SelectedEvent(), 0);
    EXPECT_EQ(core.hostEvents, std::vector<int>{7});
    timeline->OnSelected(false, -1);
    EXPECT_EQ(node->GetFlags() & vlx::UNIT_VISIBLE, 0u);
}

// A node closed before its event goes (by the unload of its project) is not
// given back a second time when the event goes.
TEST_F(HelperNodeTest, ANodeClosedBeforeItsEventIsLeftAlone)
{
    vlx::IVLCutsceneEvent* move = Add(timeline, 0, MOVE2D, 0.0f, 1.0f);
    vlx::IVLUnit* node = factory->GetUnit(move->GetHelperUnit());
    ASSERT_NE(node, nullptr);
    node->Release();
    EXPECT_EQ(move->GetHelperUnit(), -1);
    timeline->RemoveEvent(0, 0);
    vlx::VLCutsceneTrackInfo info;
    timeline->GetTrack(0, &info);
    EXPECT_EQ(info.eventCount, 0);
}

TEST_F(HelperNodeTest, PointParametersOfScriptClassesGetOneNodePerPoint)
{
    lua_State* L = ScriptOf(dynamic_cast<VLUnit*>(timeline->Unit()));
    ASSERT_EQ(Run(L, "local c = VLCutscene.RegisterEvent('Beam')"
                     " VLCutscene.RegisterParameter(c, 'From', 6)"
                     " VLCutscene.RegisterParameter(c, 'To', 7)"),
              "");
    vlx::IVLCutsceneEvent* beam = Add(timeline, 0, 11, 0.0f, 1.0f);
    std::vector<int> nodes;
    beam->GetHelperUnits(&nodes);
    ASSERT_EQ(nodes.size(), 2u);
    // New nodes are read into their points: the 2D one stands at the screen's centre.
    EXPECT_EQ(Get(beam, "FromX").integer, 320);
    EXPECT_EQ(Get(beam, "FromY").integer, 240);
    SetNumber(beam, "ToY", 4.5f);
    const vlx::VLVector3* at = dynamic_cast<vlx::IVLUnit3D*>(factory->GetUnit(nodes[1]))->GetPosition();
    EXPECT_FLOAT_EQ(at->y, 4.5f);
    Place(factory->GetUnit(nodes[0]), 7, 8);
    timeline->OnOwnedUnitModified(nodes[0]);
    EXPECT_EQ(Get(beam, "FromY").integer, 8);
}

TEST_F(HelperNodeTest, TheEditorHearsTheClockOfTheSelectedTimelineOnly)
{
    Add(timeline, 0, ENABLE, 0.0f, 1.0f);
    Start(timeline);
    auto timesTold = [this] {
        std::vector<float> times;
        for (std::size_t i = 0; i < core.hostEvents.size(); ++i) {
            if (core.hostEvents[i] != 9) continue;
            const vlx::u32 bits = static_cast<vlx::u32>(core.hostArguments[i].first);
            float time;
            std::memcpy(&time, &bits, sizeof time);
            times.push_back(time);
            EXPECT_EQ(core.hostArguments[i].second, 0);
        }
        core.hostEvents.clear();
        core.hostArguments.clear();
        return times;
    };
    Frames(timeline, 1, 0.25f);
    EXPECT_TRUE(timesTold().empty()); // not selected

    factory->SelectUnit(timeline->Unit()->GetIndex());
    timesTold();
    Frames(timeline, 2, 0.25f);
    EXPECT_EQ(timesTold(), (std::vector<float>{0.5f, 0.75f}));

    core.SetEditorMode(false);
    Frames(timeline, 1, 0.125f);
    EXPECT_TRUE(timesTold().empty()); // a running game tells nothing
    core.SetEditorMode(true);
    Frames(timeline, 2, 0.125f);
    EXPECT_EQ(timesTold(), (std::vector<float>{1.0f}));
    Frames(timeline, 3, 0.125f);
    EXPECT_TRUE(timesTold().empty()); // the clock stands at its end
}

// Selecting an event with a node selects the node, which the unit factory
// hands to its owner: the Timeline is selected and tells the editor the
// event. An event without a node, or none, selects the Timeline alone.
TEST_F(HelperNodeTest, SelectingAnEventSelectsItsNodeOrElseTheTimeline)
{
    Add(timeline, 0, ENABLE, 0.0f, 1.0f);
    vlx::IVLCutsceneEvent* move = Add(timeline, 1, MOVE2D, 0.0f, 1.0f);
    vlx::IVLUnit* node = factory->GetUnit(move->GetHelperUnit());
    ASSERT_NE(node, nullptr);
    using Told = std::vector<std::pair<std::intptr_t, std::intptr_t>>;
    struct Case {
        int track, event;
        Told told; // the (track, event) of each "selected" notification
    };
    const Case cases[] = {
        {1, 0, {{1, 0}}}, // an event with a node
        {0, 0, {}},       // an event without one
        {-1, -1, {}},     // no event
        {1, -1, {}},
    };
    for (const Case& c : cases) {
        factory->SelectUnit(-1);
        core.hostEvents.clear();
        core.hostArguments.clear();
        EXPECT_EQ(timeline->SelectEvent(c.track, c.event), 0);
        EXPECT_EQ(timeline->SelectedTrack(), c.track);
        EXPECT_EQ(timeline->SelectedEvent(), c.event);
        EXPECT_EQ(factory->GetSelectedUnitIndex(), timeline->Unit()->GetIndex());
        EXPECT_NE(node->GetFlags() & vlx::UNIT_VISIBLE, 0u);
        Told told;
        for (std::size_t i = 0; i < core.hostEvents.size(); ++i)
            if (core.hostEvents[i] == 7) told.push_back(core.hostArguments[i]);
        EXPECT_EQ(told, c.told) << c.track << "," << c.event;
    }
}
