/*
 * Tests the random generator, VLRandom, which draws from it, and VLTimer. RandomSeed and
 * RandomNext share a per-thread state: seeding one thread does not move another, and a new thread
 * starts as if seeded with 1. Once added to a FakeCore, VLRandom is found through HostQuery and
 * Instance, and VLTimer's Init(1) registers its VLTime functions with a RecordingLua. Both classes
 * answer 2 to QueryInterface for the ids tried. The timer tests check that stage 0 starts the
 * clock, that elapsed stamps only move forward, and the Gregorian day-of-year count.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "tests/support/RecordingLua.h"
#include "core/HostCore.h"
#include "core/VLRandom.h"
#include "core/VLRandomGenerator.h"
#include "core/VLTimer.h"
#include "platform/os/OsClock.h"
#include "tests/support/FakeCore.h"

namespace {

using vlx::u32;
using vlx::VLLocalTime;
using vlx::VLRandom;
using vlx::VLTimer;

// --- generator ---

TEST(RandomGenerator, DrawsFromStateOneFollowTheKnownSequence)
{
    vlx::RandomSeed(1);
    // The first five draws after seed 1 are pinned, so any change to the generator's formula fails
    // here.
    const u32 expected[] = {41, 18467, 6334, 26500, 19169};
    for (u32 value : expected) EXPECT_EQ(vlx::RandomNext(), value);
}

TEST(RandomGenerator, DrawsStayBelow32768AndRepeatForOneSeed)
{
    vlx::RandomSeed(0xDEADBEEF);
    std::vector<u32> first;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(vlx::RandomNext());
        // Every draw fits in 15 bits, from 0 to 0x7FFF.
        EXPECT_LE(first.back(), 0x7FFFu);
    }
    vlx::RandomSeed(0xDEADBEEF);
    for (u32 value : first) EXPECT_EQ(vlx::RandomNext(), value);
}

TEST(RandomGenerator, EachThreadHasItsOwnStateStartingAtOne)
{
    vlx::RandomSeed(777);
    const u32 mainFirst = vlx::RandomNext();
    u32 otherFirst = 0;
    // A fresh thread draws 41, the first value after seed 1, without being seeded.
    std::thread([&otherFirst] { otherFirst = vlx::RandomNext(); }).join();
    EXPECT_EQ(otherFirst, 41u);

    vlx::RandomSeed(777);
    EXPECT_EQ(vlx::RandomNext(), mainFirst); // the other thread did not move this one
}

// --- VLRandom ---

TEST(Random, ResultsAreTheDrawModuloTheBound)
{
    VLRandom random;
    vlx::RandomSeed(1);
    EXPECT_EQ(random.Random(100), 41u);         // 41 % 100
    EXPECT_EQ(random.Random(100), 67u);         // 18467 % 100
    EXPECT_EQ(random.Random(32768), 6334u);
    // A bound of 0 must give 0.
    EXPECT_EQ(random.Random(0), 0u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(random.Random(1), 0u);
    for (int i = 0; i < 1000; ++i) EXPECT_LT(random.Random(100), 100u);
    // A bound above 32768 never lifts the result past the 15-bit draw.
    for (int i = 0; i < 100000; ++i) EXPECT_LT(random.Random(70000), 32768u);
}

TEST(Random, StageZeroSeedsWithTheProcessMilliseconds)
{
    VLRandom random;
    const unsigned before = vlos::GetProcessMilliseconds();
    // Init(0) seeds with the process milliseconds at that moment. The clock may tick during the
    // call, so every value from before to after is tried against the first draw.
    random.Init(0);
    const unsigned after = vlos::GetProcessMilliseconds();
    const u32 draw = vlx::RandomNext();

    bool matched = false;
    for (unsigned ms = before; ms <= after && !matched; ++ms) {
        vlx::RandomSeed(ms);
        matched = vlx::RandomNext() == draw;
    }
    EXPECT_TRUE(matched);
}

TEST(Random, AnswersIVLRandomThroughTheCore)
{
    vlxtest::FakeCore core;
    VLRandom random;
    core.Add(&random);
    EXPECT_EQ(vlx::HostQuery<vlx::IVLRandom>(), static_cast<vlx::IVLRandom*>(&random));
    EXPECT_EQ(VLRandom::Instance(), &random);

    void* out = &out;
    const vlx::u64 other = vlx::VLID_IVLLog;
    // Refused with 2 and a null out, because VLRandom does not serve this id.
    EXPECT_EQ(random.QueryInterface(&other, &out), 2);
    EXPECT_EQ(out, nullptr);
}

// --- VLTimer ---

TEST(Timer, TimeStartsAtStageZeroAndNeverGoesBack)
{
    VLTimer timer;
    // Before Init(0) the time reads exactly 0.
    EXPECT_EQ(timer.GetTime(), 0.0);
    timer.Init(0);
    double last = timer.GetTime();
    EXPECT_GE(last, 0.0);
    for (int i = 0; i < 1000; ++i) {
        const double now = timer.GetTime();
        EXPECT_GE(now, last);
        last = now;
    }
}

TEST(Timer, ElapsedMovesTheStampToNow)
{
    VLTimer timer;
    timer.Init(0);
    float stamp = 0.0f;
    // GetElapsed returns the time since the stamp and moves the stamp to now, so from a stamp of 0
    // both equal the time since start.
    const float sinceStart = timer.GetElapsed(&stamp);
    EXPECT_GE(sinceStart, 0.0f);
    EXPECT_EQ(stamp, sinceStart);
    const float again = timer.GetElapsed(&stamp);
    EXPECT_GE(again, 0.0f);
    EXPECT_GE(stamp, sinceStart);

    double wide = 0.0;
    // The double overload follows the same rule.
    const double wideSinceStart = timer.GetElapsed(&wide);
    EXPECT_EQ(wide, wideSinceStart);
    EXPECT_GE(timer.GetElapsed(&wide), 0.0);
}

TEST(Timer, DayOfYearFollowsTheGregorianRule)
{
    struct Case {
        u32 year, month, day, dayOfYear;
    };
    // The count starts at 0 for 1 January, so 1 March is 59 in a common year and 60 in a leap
    // year. 1900 is not a leap year (divisible by 100), and 2000 is (divisible by 400).
    const Case cases[] = {
        {2026, 1, 1, 0},   {2024, 12, 31, 365}, {2023, 12, 31, 364}, {2023, 3, 1, 59},
        {2024, 3, 1, 60},  {1900, 3, 1, 59},    {2000, 3, 1, 60},    {2024, 2, 29, 59},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VLTimer::DayOfYear(c.year, c.month, c.day), c.dayOfYear)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(Timer, LocalTimeCopiesTheSystemFields)
{
    vlos::OsSystemTime system{};
    system.year = 2024;
    system.month = 1;
    system.dayOfWeek = 3;
    system.day = 17;
    system.hour = 23;
    system.minute = 59;
    system.second = 58;
    system.milliseconds = 999;
    VLLocalTime local;
    // dayOfYear is derived rather than copied: 17 January gives 16.
    VLTimer::FromSystemTime(system, &local);
    EXPECT_EQ(local.year, 2024u);
    EXPECT_EQ(local.month, 1);
    EXPECT_EQ(local.day, 17);
    EXPECT_EQ(local.hour, 23);
    EXPECT_EQ(local.minute, 59);
    EXPECT_EQ(local.second, 58);
    EXPECT_EQ(local.millisecond, 999u);
    EXPECT_EQ(local.dayOfYear, 16u);
}

TEST(Timer, LocalTimeOfTheSystemIsConsistent)
{
    VLTimer timer;
    VLLocalTime local;
    EXPECT_EQ(timer.GetLocalTime(&local), 0);
    EXPECT_GE(local.year, 2000u);
    EXPECT_GE(local.month, 1);
    EXPECT_LE(local.month, 12);
    EXPECT_GE(local.day, 1);
    EXPECT_LE(local.day, 31);
    EXPECT_LE(local.hour, 23);
    EXPECT_LE(local.millisecond, 999u);
    // The derived day of year must agree with DayOfYear for the same date.
    EXPECT_EQ(local.dayOfYear, VLTimer::DayOfYear(local.year, local.month, local.day));
}

TEST(Timer, StageOneRegistersVLTimeAndNoInterfaceIsAnswered)
{
    vlxtest::FakeCore core;
    vlxtest::RecordingLua lua;
    core.Add(&lua);
    VLTimer timer;
    timer.Init(1);
    // Init(1) adds exactly one VLTime library, holding GetTime and GetLocalTime in that order and
    // no constants.
    ASSERT_EQ(lua.libraries.count("VLTime"), 1u);
    EXPECT_EQ(vlxtest::RecordingLua::FunctionNames(lua.libraries["VLTime"]),
              (std::vector<std::string>{"GetTime", "GetLocalTime"}));
    EXPECT_EQ(vlxtest::RecordingLua::ConstantCount(lua.libraries["VLTime"]), 0u);

    void* out = &out;
    const vlx::u64 id = vlx::VLID_IVLCore;
    EXPECT_EQ(timer.QueryInterface(&id, &out), 2);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(VLTimer::Instance(), &timer);
}

} // namespace
