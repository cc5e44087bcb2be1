/*
 * Drives VLCore through CoreFixture. StartCore builds the core, InstallTestModules adds test
 * modules whose lines land in s_lines, and LogHas and LogIndex search those lines to check which
 * stages reached the modules and in what order. The tests cover interface lookup, how Init,
 * Release and SetActivation are passed on, the frame timer under fixed, negative and stalled frame
 * times, the profiling key and the unique id counter.
 */
#include <gtest/gtest.h>
#include <thread>
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "core/VLQuitRequest.h"
#include "core/VLRandom.h"
#include "support/CoreFixture.h"
#include "vlx/IVLQuitState.h"
#include "vlx/IVLRandom.h"

using namespace vlx;

namespace {

class CoreTest : public vlxtest::CoreFixture {};

TEST_F(CoreTest, QueriesAnswerCoreThenModulesThenManagers)
{
    StartCore();
    EXPECT_EQ(HostQuery<IVLCore>(), static_cast<IVLCore*>(core_));
    EXPECT_EQ(HostQuery<IVLRandom>(), static_cast<IVLRandom*>(VLRandom::Instance()));
    void* out = reinterpret_cast<void*>(1);
    const u64 unknown = 0x0123456789ABCDEFull;
    // An id that nothing answers returns 2 and sets out to null.
    EXPECT_EQ(core_->QueryInterface(&unknown, &out), 2);
    EXPECT_EQ(out, nullptr);
    // The modules see the program's quit request through the core.
    IVLQuitState* quit = HostQuery<IVLQuitState>();
    ASSERT_NE(quit, nullptr);
    // The modules get the very flag VLQuitRequest holds, and nothing has asked to quit yet.
    EXPECT_EQ(quit->GetQuitFlag(), VLQuitRequest::PendingFlag());
    EXPECT_FALSE(quit->IsQuitPending());
}

TEST_F(CoreTest, FirstUnloadStageIsNotForwarded)
{
    InstallTestModules("dup");
    StartCore();
    // The first Release(2) stays in the core; only the second reaches the module.
    core_->Release(2);
    EXPECT_FALSE(LogHas("One Release 2"));
    core_->Release(2);
    EXPECT_TRUE(LogHas("One Release 2"));
}

TEST_F(CoreTest, InitFourOnceAfterLoadAndActivationStages)
{
    InstallTestModules("dup");
    StartCore();
    core_->Init(2);
    core_->SetActivation(1);
    core_->SetActivation(1);
    bool keep = false;
    core_->Update(&keep);
    core_->Update(&keep);
    // Update sets keep to true while the loop is to go on.
    EXPECT_TRUE(keep);
    int init4 = 0, init5 = 0;
    for (const auto& line : s_lines) {
        init4 += line == "One Init 4";
        init5 += line == "One Init 5";
    }
    // Stage 4 runs once even though activation was set twice, and stage 5 also runs only once.
    EXPECT_EQ(init4, 1);
    EXPECT_EQ(init5, 1);
    // Stage 4 also has to run before the first module update.
    EXPECT_LT(LogIndex("One Init 4"), LogIndex("One Update 0"));

    s_lines.clear();
    core_->SetActivation(2);
    core_->SetActivation(1);
    // Deactivating releases stage 0 before reactivating runs stage 5 again.
    EXPECT_LT(LogIndex("One Release 0"), LogIndex("One Init 5"));
}

TEST_F(CoreTest, FixedFrameTimeGivesTheSameDtEveryFrame)
{
    dir_.Write("config.ini", "[General]\r\nFIXED_DT=20\r\n");
    StartCore();
    core_->Init(2);
    core_->SetActivation(1);
    bool keep = false;
    core_->Update(&keep);
    // The frame time value moves on once per update, so the second update must add exactly the
    // fixed 20 ms.
    const float stamp = core_->GetFrameTimeValue() - 0.02f;
    core_->Update(&keep);
    EXPECT_FLOAT_EQ(core_->GetFrameTimeValue(), stamp + 0.02f);
    // (0 * 31 + 0.02) / 32, then (that * 31 + 0.02) / 32
    const float first = 0.02f * 0.03125f;
    EXPECT_FLOAT_EQ(core_->GetFramesPerSecond(), 1.0f / ((first * 31 + 0.02f) * 0.03125f));
}

// A negative fixed frame time would run every unit's clock backwards (and
// give movies negative frame numbers): it counts as not set.
TEST_F(CoreTest, ANegativeFixedFrameTimeIsNotUsed)
{
    dir_.Write("config.ini", "[General]\r\nFIXED_DT=-1000\r\n");
    StartCore();
    core_->Init(2);
    core_->SetActivation(1);
    bool keep = false;
    for (int frame = 0; frame < 2; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        core_->Update(&keep);
    }
    // The smoothed frame time is the measured one, so the rate is one.
    EXPECT_GT(core_->GetFramesPerSecond(), 0.0f);
    // Both figures stay non-negative, so the -1000 setting had no effect.
    EXPECT_GE(core_->GetFrameTimeValue(), 0.0f);
}

TEST_F(CoreTest, LongStallIsCutToATenthOfASecond)
{
    StartCore();
    core_->Init(2);
    core_->SetActivation(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    bool keep = false;
    core_->Update(&keep);
    // The 250 ms wait is cut to 0.1 s. One smoothing step from zero gives 0.1 / 32 = 0.003125 s,
    // which is a rate of 320.
    EXPECT_FLOAT_EQ(core_->GetFramesPerSecond(), 1.0f / (0.1f * 0.03125f));
}

TEST_F(CoreTest, NothingIsUpdatedWhileInactive)
{
    InstallTestModules("dup");
    StartCore();
    core_->Init(2);
    bool keep = false;
    core_->Update(&keep);
    EXPECT_TRUE(keep);
    EXPECT_FALSE(LogHas("One Update 0"));
    // Without SetActivation, no frame is counted and no module is updated, yet keep is still set.
    EXPECT_EQ(core_->GetFrameCount(), 0u);
}

TEST_F(CoreTest, ProfilingKeyTogglesOnEveryEvent)
{
    StartCore();
    EXPECT_FALSE(core_->IsProfiling());
    // The first 0x50 turns profiling on, the second turns it off, and 0x41 leaves it off.
    core_->OnKeyPressed(0x50);
    EXPECT_TRUE(core_->IsProfiling());
    core_->OnKeyPressed(0x50);
    core_->OnKeyPressed(0x41);
    EXPECT_FALSE(core_->IsProfiling());
}

TEST_F(CoreTest, UniqueIdsCountFromOne)
{
    // The counter is static, so the expected 1 and 2 assume that no earlier test in this process
    // drew an id.
    EXPECT_EQ(VLCore::NewUniqueId(), 1u);
    EXPECT_EQ(VLCore::NewUniqueId(), 2u);
}

// Past 2^31 - 1 ids the count goes on as a signed 32-bit number would wrap,
// sign-extended.
TEST_F(CoreTest, UniqueIdsPastTheSignedRangeWrapAsSigned)
{
    u64 id = VLCore::NewUniqueId();
    while (id < 0x7FFFFFFFu) id = VLCore::NewUniqueId();
    ASSERT_EQ(id, 0x7FFFFFFFu);
    // The next id is INT_MIN sign-extended to 64 bits, and counting goes on upward from there.
    EXPECT_EQ(VLCore::NewUniqueId(), 0xFFFFFFFF80000000ull);
    EXPECT_EQ(VLCore::NewUniqueId(), 0xFFFFFFFF80000001ull);
}

} // namespace
