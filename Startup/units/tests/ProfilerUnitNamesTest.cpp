// The profiler's default name source is the host's unit table, reached
// through the core: statistics.log names the unit whose script call took the
// time.
#include <gtest/gtest.h>
#include "UnitsFixture.h"
#include "core/VLProfiler.h"

namespace {

using vlx::VLProfiler;

class ProfilerUnitNamesTest : public vlxtest::UnitsFixture {};

TEST_F(ProfilerUnitNamesTest, ScriptCallsAreNamedAfterTheirUnits)
{
    core.Add(factory);
    vlx::VLUnit* hero = MakeUnit(unitClass, "Hero");
    ASSERT_NE(hero, nullptr);
    VLProfiler profiler;
    profiler.AddNamedSample(VLProfiler::kScriptCall, "OnUpdate", hero->GetIndex(), 0.1);
    profiler.AddNamedSample(VLProfiler::kScriptCall, "OnUpdate", hero->GetIndex() + 1, 0.1);
    profiler.AddNamedSample(VLProfiler::kScriptCall, "OnUpdate", -1, 0.1);
    ASSERT_EQ(profiler.NamedSamples().size(), 3u);
    EXPECT_EQ(profiler.NamedSamples()[0].unitName, "Hero");
    EXPECT_EQ(profiler.NamedSamples()[1].unitName, "");
    EXPECT_EQ(profiler.NamedSamples()[2].unitName, "");
}

} // namespace
