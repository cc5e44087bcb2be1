// The Shadow unit's fill colour, the ShadowSpot unit's texture held while it
// is active, and the Node3D marker drawn and picked in the editor only.
#include "Units3DFixture.h"
#include "units3d/VLUnitNode3D.h"
#include "units3d/VLUnitShadow.h"
#include "units3d/VLUnitShadowSpot.h"
#include "vlx/IVLResourceTexture.h"

namespace {

using namespace vlxtest;

class ShadowAndNodeTest : public Units3DFixture {};

TEST_F(ShadowAndNodeTest, TheLastActiveShadowCollectedSetsTheColour)
{
    EXPECT_EQ(scene.ShadowColour(), 0x80000000u);
    auto* first = Make3D<vlx::VLUnitShadow>("Shadow", "First");
    auto* second = Make3D<vlx::VLUnitShadow>("Shadow", "Second");
    EXPECT_EQ(first->Colour(), 0x80000000u);
    Set(first, "Color", "ff112233");
    Set(second, "Color", "40445566");
    ASSERT_EQ(scene.Render(), 0);
    EXPECT_EQ(scene.ShadowColour(), 0x40445566u);
    // An inactive unit sets nothing; with none active the colour stays.
    second->SetEnabled(false);
    ASSERT_EQ(scene.Render(), 0);
    EXPECT_EQ(scene.ShadowColour(), 0xFF112233u);
    first->SetEnabled(false);
    ASSERT_EQ(scene.Render(), 0);
    EXPECT_EQ(scene.ShadowColour(), 0xFF112233u);
}

TEST_F(ShadowAndNodeTest, ShadowSpotsHoldTheirTextureWhileActive)
{
    const std::string image = WriteImage("spot.tga", Filled(4, 4, 0x80000000u));
    auto* spot = Make3D<vlx::VLUnitShadowSpot>("ShadowSpot", "Spot");
    EXPECT_EQ(spot->Dimension()[0], 1.0f);
    EXPECT_EQ(spot->Dimension()[1], 1.0f);
    EXPECT_FLOAT_EQ(spot->Offset(), 0.01f);
    EXPECT_EQ(spot->Texture(), nullptr);
    Set(spot, "Texture", image);
    ASSERT_NE(spot->Texture(), nullptr);
    EXPECT_EQ(spot->Texture()->GetDesc()->width, 4);
    spot->SetEnabled(false);
    EXPECT_EQ(spot->Texture(), nullptr);
    EXPECT_EQ(device.liveTextures + device3D.liveTextures, 0);
    spot->SetEnabled(true);
    EXPECT_NE(spot->Texture(), nullptr);
    // A path that does not load leaves none.
    Set(spot, "Texture", Engine("none.tga"));
    EXPECT_EQ(spot->Texture(), nullptr);
}

TEST_F(ShadowAndNodeTest, NodesShowOnlyInTheEditor)
{
    auto* played = Make3D<vlx::VLUnitNode3D>("Node3D", "Played");
    EXPECT_FALSE(played->IsVisible());
    EXPECT_FLOAT_EQ(played->Size(), 2.0f);
    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 0, -10}, {0, 0, 0});
    ASSERT_EQ(scene.Render(), 0);
    EXPECT_TRUE(scene.DrawnUnits().empty());
    const int centre[2] = {400, 300};
    EXPECT_FALSE(played->Pick(centre, nullptr, camera));

    core.SetEditorMode(true);
    auto* node = Make3D<vlx::VLUnitNode3D>("Node3D", "Edited");
    EXPECT_TRUE(node->IsVisible());
    // Size 4 turned by 90 degrees about z: the x axis runs along the first row of the turn.
    Set(node, "Size", "4");
    const vlx::VLVector3 place{1, 2, 3}, turn{0, 0, vlx::VL_HALF_PI};
    node->SetPosition(&place);
    node->SetRotation(&turn);
    node->Draw();
    ASSERT_EQ(device3D.lines.size(), 3u);
    vlx::VLMatrix4 m;
    vlx::MatrixFromEuler(m, turn);
    const std::vector<float>& x = device3D.lines[0].first;
    EXPECT_FLOAT_EQ(x[0], 1);
    EXPECT_NEAR(x[3], 1 + 4 * m.m[0], 1e-5f);
    EXPECT_NEAR(x[4], 2 + 4 * m.m[1], 1e-5f);
    EXPECT_NEAR(x[5], 3 + 4 * m.m[2], 1e-5f);
    EXPECT_EQ(device3D.lines[0].second, 0xFFFF0000u);
    EXPECT_EQ(device3D.lines[1].second, 0xFF00FF00u);
    EXPECT_EQ(device3D.lines[2].second, 0xFF0000FFu);
    // The rotate tool leaves the drawing to its gizmo.
    device3D.lines.clear();
    core.SetUserValue(2);
    node->Draw();
    EXPECT_TRUE(device3D.lines.empty());

    // Picked inside a box of Size around the position (with no tool, no handle picks).
    core.SetUserValue(0);
    const vlx::VLVector3 origin{0, 0, 0};
    node->SetPosition(&origin);
    EXPECT_TRUE(node->Pick(centre, nullptr, camera));
    Set(node, "Size", "0.5");
    const int beside[2] = {420, 300};
    EXPECT_FALSE(node->Pick(beside, nullptr, camera));
    Set(node, "Size", "4");
    EXPECT_TRUE(node->Pick(beside, nullptr, camera));
}

} // namespace
