/*
 * Tests the sound manager's two script functions by calling them straight from its function table,
 * with no Lua state. A fake core serves a recording script binding and a recording sound device.
 * Each test can then check the stored volume, the results pushed and every attenuation the device
 * received.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "tests/support/InputFixtures.h"
#include "tests/support/RecordingSoundDevice.h"
#include "sound/VLSoundManager.h"
#include "tests/support/FakeCore.h"

namespace {

using vlx::VLSoundManager;

class SoundManagerScriptTest : public ::testing::Test {
protected:
    // Both are added before Init, because stage 1 looks up the script binding and stage 2 the
    // device; otherwise the device pointer stays null and receives nothing.
    void SetUp() override
    {
        core.Add(&scripts);
        core.Add(&device);
        manager.Init(1);
        manager.Init(2);
    }
    // Runs the library function with the arguments; returns its result count.
    int Run(const std::string& name, std::vector<double> args)
    {
        scripts.stack.clear();
        for (double arg : args) scripts.PushNumber(nullptr, arg);
        const vlx::LuaFunctionDef* table = nullptr;
        manager.GetFunctions(&table);
        for (; table && table->name; ++table) {
            if (name != table->name) continue;
            const size_t before = scripts.stack.size();
            const int results = table->function(&manager, nullptr);
            // Drops the pushed arguments so that only the function's results remain on the
            // recorded stack.
            scripts.stack.erase(scripts.stack.begin(), scripts.stack.begin() + before);
            return results;
        }
        ADD_FAILURE() << name;
        return -1;
    }

    vlxtest::FakeCore core;
    vlxtest::RecordingScripts scripts;
    vlxtest::RecordingSoundDevice device;
    VLSoundManager manager;
};

TEST_F(SoundManagerScriptTest, SetGlobalVolumeClampsThenDrivesTheDevice)
{
    struct Case {
        double argument;
        float stored;
        float attenuation;
    } cases[] = {{2.0, 1.0f, 0.0f}, {-1.0, 0.0f, 100.0f}, {0.5, 0.5f, 15.0515f}, {0.01, 0.01f, 100.0f}, {1e300, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(Run("SetGlobalVolume", {c.argument}), 0);
        EXPECT_EQ(manager.GetGlobalVolume(), c.stored) << c.argument;
        ASSERT_FALSE(device.attenuations.empty());
        EXPECT_NEAR(device.attenuations.back(), c.attenuation, 1e-3) << c.argument;
    }
    ASSERT_EQ(Run("GetGlobalVolume", {}), 1);
    ASSERT_EQ(scripts.stack.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(scripts.stack[0].number), 1.0f);
}

TEST_F(SoundManagerScriptTest, AWrongArgumentCountOrNotANumberChangesNothing)
{
    Run("SetGlobalVolume", {0.25});
    const size_t sent = device.attenuations.size();
    // With the count check failing, and then with a NaN, the function returns before storing
    // anything, so the volume and the device keep what the 0.25 call left.
    scripts.argCountOk = false;
    Run("SetGlobalVolume", {0.5, 0.5});
    scripts.argCountOk = true;
    Run("SetGlobalVolume", {std::numeric_limits<double>::quiet_NaN()});
    EXPECT_EQ(manager.GetGlobalVolume(), 0.25f);
    EXPECT_EQ(device.attenuations.size(), sent);
}

} // namespace
