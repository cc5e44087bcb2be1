// Sound units placed in 3D against the active camera as listener: the level
// of each channel for a table of source places (inside the radius, ten times
// the radius, either side, through a locator unit), the pitch of a source
// moving away, and no placement without a camera.
#include <cmath>
#include "SoundUnitFixture.h"
#include "sound/VLSoundManager.h"

namespace {

using namespace vlx;
using namespace vlxtest;
using soundtest::Rms;
using soundtest::ZeroCrossings;

constexpr unsigned kSettle = 256;

class SoundUnitPlacementTest : public SoundUnitFixture {
protected:
    // The listener: at the origin, looking along +z, so +x is its right.
    void SetUp() override
    {
        SoundUnitFixture::SetUp();
        camera = MakeCamera("Listener", {0, 0, 0}, {0, 0, 1});
        ASSERT_NE(camera, nullptr);
    }
    void Place(VLUnit* unit, const VLVector3& p)
    {
        SetValues(unit, "Position~X~Y~Z", {std::to_string(p.x), std::to_string(p.y), std::to_string(p.z)});
    }

    VLUnitCamera* camera = nullptr;
};

// The level of each channel: the distance law on both, and the pan law on
// the side away from the source (the buffer pan in hundredths of a decibel).
TEST_F(SoundUnitPlacementTest, ChannelLevelsFollowDistanceAndDirection)
{
    const std::string path = WriteSine("tone.wav", 0.5);
    struct Case {
        const char* what;
        VLVector3 source;
        float panFactor;
        double falloff;   // decibels of distance attenuation
        double panDb;     // the attenuation of the channel away from the source, signed: + attenuates left
    };
    const double side = VLSoundManager::VolumeToAttenuation(1.0f - 0.4f);
    const Case cases[] = {
        {"ahead, inside the radius", {0, 0, 5}, 0.4f, 0, 0},
        {"at the radius", {0, 0, 10}, 0.4f, 0, 0},
        {"ten times the radius", {0, 0, 100}, 0.4f, 20, 0},
        {"to the right", {5, 0, 0}, 0.4f, 0, side},
        {"to the left", {-5, 0, 0}, 0.4f, 0, -side},
        {"right, wholly", {5, 0, 0}, 2.5f, 0, 100},
        {"behind and to the right, far", {60, 0, -80}, 0.4f, 20, VLSoundManager::VolumeToAttenuation(1.0f - 0.24f)},
    };
    for (const Case& c : cases) {
        VLUnitSound* unit = MakeSound({{"Volume", "1"}, {"Sound3D", "true"}, {"PanFactor", std::to_string(c.panFactor)}});
        Place(unit, c.source);
        Set(unit, "Sound", path);
        ASSERT_EQ(unit->Play(), 0) << c.what;
        const std::vector<int16_t> out = Mix(kRate / 4);
        const double pan = std::trunc(c.panDb * 100.0);
        const double full = LevelAt(c.falloff);
        const double left = full * (pan > 0 ? std::pow(10.0, -pan / 2000.0) : 1.0);
        const double right = full * (pan < 0 ? std::pow(10.0, pan / 2000.0) : 1.0);
        const size_t end = out.size() / 2;
        EXPECT_NEAR(Rms(out, 0, kSettle, end), left, left * 0.03 + 2.0) << c.what;
        EXPECT_NEAR(Rms(out, 1, kSettle, end), right, right * 0.03 + 2.0) << c.what;
        unit->Release();
        Mix(kSettle);
    }
}

TEST_F(SoundUnitPlacementTest, LocatorUnitPlacesTheSound)
{
    VLUnit3D* locator = Make3D("Node3D", "Far");
    Place(locator, {0, 0, 100});
    VLUnitSound* unit = MakeSound({{"Volume", "1"}, {"Sound3D", "true"}});
    Place(unit, {0, 0, 1});
    Set(unit, "Locator", std::to_string(locator->GetIndex()));
    Set(unit, "Sound", WriteSine("tone.wav", 0.5));
    unit->Play();
    const std::vector<int16_t> out = Mix(kRate / 4);
    EXPECT_NEAR(Rms(out, 0, kSettle, out.size() / 2), LevelAt(20), LevelAt(20) * 0.03);
}

TEST_F(SoundUnitPlacementTest, SourceMovingAwayIsHeardLower)
{
    VLUnitSound* unit = MakeSound({{"Volume", "1"}, {"Sound3D", "true"}, {"Loop", "true"}, {"Radius", "1000"}});
    Place(unit, {0, 0, 10});
    Set(unit, "Sound", WriteSine("tone.wav", 1.0, 1000.0));
    unit->Play();
    Mix(kSettle);
    const int still = ZeroCrossings(Mix(kRate / 4), 0, 0, kRate / 4);
    // 30 units away in one second: the rate becomes 300 / 330 of the file's.
    Place(unit, {0, 0, 40});
    unit->Update(1.0f);
    Mix(kSettle);
    const int moving = ZeroCrossings(Mix(kRate / 4), 0, 0, kRate / 4);
    EXPECT_NEAR(double(moving) / still, 300.0 / 330.0, 0.01);
}

// A source closing in at the speed of sound or faster has no pitch by the
// Doppler law (a division by zero, then a negative rate): it keeps its pitch.
TEST_F(SoundUnitPlacementTest, SourceClosingAtTheSpeedOfSoundKeepsItsPitch)
{
    for (float closing : {300.0f, 450.0f}) {
        SCOPED_TRACE(closing);
        VLUnitSound* unit = MakeSound({{"Volume", "1"}, {"Sound3D", "true"}, {"Loop", "true"}, {"Radius", "1000"}});
        Place(unit, {0, 0, 500});
        Set(unit, "Sound", WriteSine("tone.wav", 1.0, 1000.0));
        unit->Play();
        Mix(kSettle);
        const int still = ZeroCrossings(Mix(kRate / 4), 0, 0, kRate / 4);
        Place(unit, {0, 0, 500 - closing});
        unit->Update(1.0f);
        Mix(kSettle);
        const int moving = ZeroCrossings(Mix(kRate / 4), 0, 0, kRate / 4);
        EXPECT_NEAR(double(moving) / still, 1.0, 0.01);
        unit->Release();
        Mix(kSettle);
    }
}

// A DopplerFactor at the float's ends: a huge one tends to no change of
// pitch, and infinity or no number gives no pitch at all; each keeps the
// plain pitch (the first was infinity over infinity, a rate of no number).
TEST_F(SoundUnitPlacementTest, ExtremeDopplerFactorsKeepThePlainPitch)
{
    for (float factor : {1e38f, -1e38f, INFINITY, -INFINITY, std::nanf("")}) {
        SCOPED_TRACE(factor);
        VLUnitSound* unit = MakeSound({{"Volume", "1"}, {"Sound3D", "true"}, {"Loop", "true"}, {"Radius", "1000"}});
        factory->SetAttributeElement(unit->GetIndex(), Attr(unit, "DopplerFactor"), 0, &factor);
        Place(unit, {0, 0, 10});
        Set(unit, "Sound", WriteSine("tone.wav", 1.0, 1000.0));
        unit->Play();
        Mix(kSettle);
        const int still = ZeroCrossings(Mix(kRate / 4), 0, 0, kRate / 4);
        Place(unit, {0, 0, 40});
        unit->Update(1.0f);
        Mix(kSettle);
        const int moving = ZeroCrossings(Mix(kRate / 4), 0, 0, kRate / 4);
        EXPECT_NEAR(double(moving) / still, 1.0, 0.01);
        unit->Release();
        Mix(kSettle);
    }
}

// A source on the listener's own place has no direction: it is heard in the middle.
TEST_F(SoundUnitPlacementTest, SourceOnTheListenerIsHeardInTheMiddle)
{
    VLUnitSound* unit = MakeSound({{"Volume", "1"}, {"Sound3D", "true"}});
    Place(unit, {0, 0, 0});
    Set(unit, "Sound", WriteSine("tone.wav", 0.5));
    ASSERT_EQ(unit->Play(), 0);
    EXPECT_FLOAT_EQ(unit->Sound()->GetPan(), 0.0f);
}

// A PanFactor of no number, or an infinite one for a source straight ahead,
// gives no direction either: the middle, not the left side.
TEST_F(SoundUnitPlacementTest, APanFactorOfNoNumberIsHeardInTheMiddle)
{
    const struct {
        float panFactor;
        VLVector3 source;
        float pan;
    } rows[] = {{std::nanf(""), {5, 0, 0}, 0.0f}, {INFINITY, {0, 0, 5}, 0.0f}, {INFINITY, {5, 0, 0}, 1.0f},
                {-INFINITY, {5, 0, 0}, -1.0f}};
    for (const auto& row : rows) {
        VLUnitSound* unit = MakeSound({{"Volume", "1"}, {"Sound3D", "true"}});
        factory->SetAttributeElement(unit->GetIndex(), Attr(unit, "PanFactor"), 0, &row.panFactor);
        Place(unit, row.source);
        Set(unit, "Sound", WriteSine("tone.wav", 0.5));
        ASSERT_EQ(unit->Play(), 0);
        EXPECT_FLOAT_EQ(unit->Sound()->GetPan(), row.pan) << row.panFactor << " at x " << row.source.x;
        unit->Release();
    }
}

TEST_F(SoundUnitPlacementTest, WithoutCameraOrRadiusNothingIsPlaced)
{
    const std::string path = WriteSine("tone.wav", 0.5);
    for (bool keepCamera : {true, false}) {
        if (!keepCamera) Set(camera, "Active", "false");
        VLUnitSound* unit = MakeSound({{"Volume", "1"}, {"Sound3D", "true"}, {"Radius", keepCamera ? "0" : "10"}});
        Place(unit, {0, 0, 1000});
        Set(unit, "Sound", path);
        unit->Play();
        EXPECT_FLOAT_EQ(unit->Sound()->GetPan(), 0.0f);
        EXPECT_FLOAT_EQ(unit->Sound()->GetVolume(), 0.95f) << "the sound's own start value stays";
        unit->Release();
    }
}

} // namespace
