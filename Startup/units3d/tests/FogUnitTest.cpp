// The Fog unit switches the device's linear fog on while it is active and
// off at once when it becomes inactive; changes of an active unit apply at once.
#include "EffectUnitsFixture.h"
#include "units3d/VLUnit3DFog.h"
#include "vlx/IVLUnit3DFog.h"

namespace {

using namespace vlxtest;

class FogUnitTest : public EffectUnitsFixture {};

TEST_F(FogUnitTest, FogFollowsTheActiveStateAndItsValues)
{
    auto* fog = Make3D<vlx::VLUnit3DFog>("Fog", "Fog");
    ASSERT_NE(fog, nullptr);
    EXPECT_NE(vlx::QueryInterfaceT<vlx::IVLUnit3DFog>(fog), nullptr);
    ASSERT_FALSE(effects.fogs.empty()) << "activation applies the fog";
    EXPECT_EQ(effects.fogs.back().colour, 0xFFFFFFFFu);
    EXPECT_EQ(effects.fogs.back().start, 20.0f);
    EXPECT_EQ(effects.fogs.back().end, 100.0f);

    Set(fog, "FogColor", "ff336699");
    Set(fog, "FogEnd", "60");
    EXPECT_EQ(effects.fogs.back().colour, 0xFF336699u);
    EXPECT_EQ(effects.fogs.back().start, 20.0f);
    EXPECT_EQ(effects.fogs.back().end, 60.0f);

    fog->SetEnabled(false);
    EXPECT_EQ(effects.fogs.back().start, 0.0f) << "start equal to end turns fog off";
    EXPECT_EQ(effects.fogs.back().end, 0.0f);
    const std::size_t off = effects.fogs.size();
    Set(fog, "FogStart", "5");
    EXPECT_EQ(effects.fogs.back().end, 0.0f) << "an inactive unit keeps fog off";
    EXPECT_GT(effects.fogs.size(), off);

    fog->SetEnabled(true);
    EXPECT_EQ(effects.fogs.back().start, 5.0f);
    EXPECT_EQ(effects.fogs.back().end, 60.0f);
}

// By design the last change wins, so disabling one of two active units
// turns fog off although the other stays active.
TEST_F(FogUnitTest, LastChangeWinsBetweenTwoUnits)
{
    auto* first = Make3D<vlx::VLUnit3DFog>("Fog", "A");
    auto* second = Make3D<vlx::VLUnit3DFog>("Fog", "B");
    Set(second, "FogEnd", "40");
    EXPECT_EQ(effects.fogs.back().end, 40.0f);
    first->SetEnabled(false);
    EXPECT_EQ(effects.fogs.back().end, 0.0f);
    EXPECT_TRUE(second->IsActive());
}

} // namespace
