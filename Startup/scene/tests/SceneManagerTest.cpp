#include <gtest/gtest.h>
#include <memory>
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "core/VLProfiler.h"
#include "core/VLTimer.h"
#include "tests/support/InputFixtures.h"
#include "scene/VLGraphic.h"
#include "scene/VLSceneManager.h"
#include "tests/support/FakeCore.h"

namespace {

using vlx::VLSceneManager;

TEST(SceneManagerViewport, IsTheDeviceRectangleElseTheScreenMode)
{
    vlxtest::FakeCore core;
    VLSceneManager scene;
    const vlx::VLRect4* none = scene.GetCurrentViewport();
    EXPECT_EQ((*none)[2], 0);

    vlxtest::FakeScreen screen;
    screen.mode.width = 800;
    screen.mode.height = 600;
    core.Add(&screen);
    const vlx::VLRect4* full = scene.GetCurrentViewport();
    EXPECT_EQ((std::vector<int>(*full, *full + 4)), (std::vector<int>{0, 0, 800, 600}));

    screen.hasRect = true;
    const vlx::VLRect4 rect = {10, 20, 330, 260};
    std::copy(rect, rect + 4, screen.rect);
    EXPECT_EQ(scene.GetCurrentViewport(), &screen.rect);
}

TEST(SceneManagerHitTest, AsksTheUnit)
{
    VLSceneManager scene;
    vlxtest::FakeUnit unit(1, 8, "unit");
    const int rect[4] = {10, 10, 20, 20};
    std::copy(rect, rect + 4, unit.rect);
    const int inside[2] = {15, 15}, outside[2] = {25, 15};
    float distance = 0.0f;
    EXPECT_TRUE(scene.HitTestUnit(&unit, inside, false, &distance, nullptr));
    EXPECT_FALSE(scene.HitTestUnit(&unit, outside, false, &distance, nullptr));
    EXPECT_FALSE(scene.HitTestUnit(nullptr, inside, false, &distance, nullptr));
}

TEST(SceneManagerRender, TimesThePresentOnlyWhileProfiling)
{
    std::unique_ptr<vlx::VLCore> engine(vlx::VLCore::CreateCoreSingleton());
    vlxtest::FakeCore core;
    VLSceneManager scene;
    EXPECT_EQ(scene.Render(), 1);

    vlxtest::FakeScreen screen;
    core.Add(&screen);
    vlx::VLTimer timer;
    timer.Init(0);
    vlx::VLProfiler profiler;
    EXPECT_EQ(scene.Render(), 0);
    EXPECT_EQ(screen.presents, 1);
    EXPECT_TRUE(profiler.Samples().empty());

    engine->OnKeyPressed(0x50);
    EXPECT_EQ(scene.Render(), 0);
    ASSERT_EQ(profiler.Samples().size(), 1u);
    EXPECT_EQ(profiler.Samples()[0].category, vlx::VLProfiler::kRender);
    EXPECT_EQ(profiler.Samples()[0].id, vlx::VLProfiler::kRenderPresent);
    EXPECT_GE(profiler.Samples()[0].seconds, 0.0);
}

TEST(GraphicScale, StartsAtOne)
{
    vlx::VLGraphic graphic;
    EXPECT_EQ(graphic.GetScale2D()[0], 1.0f);
    EXPECT_EQ(graphic.GetScale2D()[1], 1.0f);
    EXPECT_EQ(vlx::QueryInterfaceT<vlx::IVLGraphic>(&graphic), &graphic);
}

} // namespace
