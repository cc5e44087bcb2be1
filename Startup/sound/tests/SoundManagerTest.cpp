/*
 * Tests how VLSoundManager turns a global volume into an attenuation and spreads a volume change.
 * The fixture registers a recording Lua with a fake core, then runs Init stages 0 and 1 on the
 * manager. Each test then sets volumes and reads what a recording device and recording listeners
 * were given. A listener notified by SetGlobalVolume reads the volume back through
 * VLSoundManager::Instance(), so these tests expect that instance to be the fixture's manager.
 */
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "tests/support/FakeCore.h"
#include "tests/support/RecordingLua.h"
#include "tests/support/RecordingSoundDevice.h"
#include "sound/VLSoundManager.h"
#include "vlx/IVLSoundManagerListener.h"

namespace {

using vlx::VLSoundManager;

// Records the volume the manager holds at each notification, not a value passed in. The onChange
// hook lets a test act from inside the notification pass.
class RecordingListener : public vlx::IVLSoundManagerListener {
public:
    explicit RecordingListener(std::vector<float>* heard) : heard_(heard) {}
    void OnGlobalVolumeChanged() override
    {
        heard_->push_back(VLSoundManager::Instance()->GetGlobalVolume());
        if (onChange) onChange();
    }
    std::function<void()> onChange;

private:
    // Not owned. Two listeners in one test usually share one vector, so its size counts
    // notifications across both.
    std::vector<float>* heard_;
};

class SoundManagerTest : public ::testing::Test {
protected:
    // The Lua is added before the Init stages, and the first fixture test checks that the manager
    // registered its library exactly once by then.
    void SetUp() override
    {
        core.Add(&lua);
        manager.Init(0);
        manager.Init(1);
    }
    vlxtest::FakeCore core;
    vlxtest::RecordingLua lua;
    vlxtest::RecordingSoundDevice device;
    VLSoundManager manager;
};

TEST(SoundManagerAttenuation, FollowsMinusFiftyLogTen)
{
    struct Case {
        float volume;
        float attenuation;
    } cases[] = {{1.0f, 0.0f}, {0.5f, 15.0515f}, {0.1f, 50.0f}, {0.02f, 84.9485f},
                 {0.01f, 100.0f}, {0.0f, 100.0f}, {-1.0f, 100.0f}};
    // The expected values follow -50·log10(volume), capped at 100 from 0.01 down. For example, 0.5
    // gives -50·(-0.30103) = 15.0515 and 0.02 gives 84.9485. Zero and negative volumes take the
    // cap rather than a logarithm.
    for (const Case& c : cases) EXPECT_NEAR(VLSoundManager::VolumeToAttenuation(c.volume), c.attenuation, 1e-3) << c.volume;
    // For 0.0101 the formula gives about 99.78. This shows the cap starts only at 0.01 and leaves
    // values just above it alone.
    const float justAbove = VLSoundManager::VolumeToAttenuation(0.0101f);
    EXPECT_LT(justAbove, 100.0f);
    EXPECT_GT(justAbove, 99.7f);
}

TEST_F(SoundManagerTest, VolumeReachesTheDeviceAndEveryListenerOnce)
{
    EXPECT_EQ(lua.libraries.count("VLSoundManager"), 1u);
    EXPECT_EQ(manager.GetGlobalVolume(), 1.0f);
    core.Add(&device);
    // The device is added after the earlier Init stages, and the empty check below shows that
    // Init(2) sends it no attenuation.
    manager.Init(2);
    EXPECT_TRUE(device.attenuations.empty());

    std::vector<float> heard;
    RecordingListener first(&heard), second(&heard);
    manager.AddListener(&first);
    manager.AddListener(&second);
    // Adding the same listener twice still yields two notifications in all, not three, so a
    // duplicate add has no effect.
    manager.AddListener(&first);
    manager.SetGlobalVolume(0.1f);
    EXPECT_EQ(heard, (std::vector<float>{0.1f, 0.1f}));
    ASSERT_EQ(device.attenuations.size(), 1u);
    // A volume of 0.1 gives -50·(-1) = 50.
    EXPECT_NEAR(device.attenuations[0], 50.0f, 1e-4);

    manager.RemoveListener(&first);
    manager.SetGlobalVolume(0.0f);
    // Only the second listener hears this change, so the count grows from 2 to 3; a volume of 0
    // reaches the device as the cap of 100.
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(device.attenuations.back(), 100.0f);
}

TEST_F(SoundManagerTest, WithoutADeviceOnlyListenersAreTold)
{
    manager.Init(2);
    std::vector<float> heard;
    RecordingListener listener(&heard);
    manager.AddListener(&listener);
    manager.SetGlobalVolume(0.5f);
    EXPECT_EQ(manager.GetGlobalVolume(), 0.5f);
    // With no device registered, the change still reaches the listener and is kept as the global
    // volume.
    EXPECT_EQ(heard.size(), 1u);
    // The volume survives project loads; only Init stage 1 resets it.
    manager.Init(2);
    EXPECT_EQ(manager.GetGlobalVolume(), 0.5f);
    manager.Init(1);
    EXPECT_EQ(manager.GetGlobalVolume(), 1.0f);
}

TEST_F(SoundManagerTest, AListenerMayRemoveAnotherWhileBeingTold)
{
    std::vector<float> heard;
    RecordingListener first(&heard), second(&heard);
    first.onChange = [&] { manager.RemoveListener(&second); };
    manager.AddListener(&first);
    manager.AddListener(&second);
    manager.SetGlobalVolume(0.3f);
    // Only the first listener is told. The removal it makes mid-pass takes effect before the
    // second listener's turn.
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(SoundManagerTest, AnswersOnlyItsInterface)
{
    EXPECT_EQ(vlx::QueryInterfaceT<vlx::IVLSoundManager>(&manager), &manager);
    // The output is seeded with a non-null value so the test can show that the failed query
    // overwrites it with null.
    void* out = reinterpret_cast<void*>(1);
    const vlx::u64 other = vlx::VLID_IVLSoundDevice;
    EXPECT_EQ(manager.QueryInterface(&other, &out), 2);
    EXPECT_EQ(out, nullptr);
}

} // namespace
