// The hidden helper nodes through which an editor drags the points of events.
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
