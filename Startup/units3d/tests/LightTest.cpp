// The light: a device light while the unit is active, holding the unit's
// parameter block and following its position; cross and pick in the editor.
#include "Units3DFixture.h"
#include "editor/VLEditorContext.h"
#include "units3d/VLUnitLight.h"

namespace {

using namespace vlxtest;
using vlx::VLUnitLight;

// MakeLight creates a "Light" unit, named "L" by default. Last returns the newest light the device
// created, or null when it has created none.
class LightTest : public Units3DFixture {
protected:
    VLUnitLight* MakeLight(const std::string& name = "L") { return Make3D<VLUnitLight>("Light", name); }
    RecordingLight* Last() { return device3D.lights.empty() ? nullptr : device3D.lights.back(); }
};

TEST_F(LightTest, TheDeviceLightGetsTheBlockOwnerAndPlace)
{
    VLUnitLight* unit = MakeLight();
    // Activation creates exactly one device light.
    ASSERT_EQ(device3D.liveLights, 1);
    RecordingLight* light = Last();
    EXPECT_EQ(unit->Object3D(), light);
    // The owner is compared as the IVLUnknown reached through IVLUnit3D, so the cast path must
    // match the one used to hand the unit to the light.
    EXPECT_EQ(light->owner, static_cast<vlx::IVLUnknown*>(static_cast<vlx::IVLUnit3D*>(unit)));
    // The block lies in the order the device reads it: diffuse, specular, ambient.
    const vlx::VLLightParameters& p = light->parameters;
    // The defaults as they reach the block: white diffuse and specular with zero alpha, no
    // ambient, range 100, constant attenuation 10, linear 1.
    EXPECT_EQ(p.diffuse, 0x00FFFFFFu);
    EXPECT_EQ(p.specular, 0x00FFFFFFu);
    EXPECT_EQ(p.ambient, 0u);
    EXPECT_FLOAT_EQ(p.range, 100.0f);
    EXPECT_FLOAT_EQ(p.attenuation0, 10.0f);
    EXPECT_FLOAT_EQ(p.attenuation1, 1.0f);
    EXPECT_FLOAT_EQ(p.attenuation2, 0.0f);
    EXPECT_EQ(p.castsShadow, 0);
    EXPECT_EQ(p.normalMap, 0);

    // Each attribute reaches its field of the block at once.
    const struct {
        const char* attribute;
        const char* value;
        bool (*check)(const vlx::VLLightParameters&);
    } table[] = {
        {"Color", "ff102030", [](const vlx::VLLightParameters& b) { return b.diffuse == 0xFF102030u; }},
        {"Ambient", "ff010203", [](const vlx::VLLightParameters& b) { return b.ambient == 0xFF010203u; }},
        {"Specular", "ff0a0b0c", [](const vlx::VLLightParameters& b) { return b.specular == 0xFF0A0B0Cu; }},
        {"Range", "42", [](const vlx::VLLightParameters& b) { return b.range == 42.0f; }},
        {"ShadowCaster", "true", [](const vlx::VLLightParameters& b) { return b.castsShadow == 1; }},
        {"AttenuationConstant", "3", [](const vlx::VLLightParameters& b) { return b.attenuation0 == 3.0f; }},
        {"AttenuationDistance", "4", [](const vlx::VLLightParameters& b) { return b.attenuation1 == 4.0f; }},
        {"AttenuationDistanceSquare", "5", [](const vlx::VLLightParameters& b) { return b.attenuation2 == 5.0f; }},
        {"NormalmapCaster", "true", [](const vlx::VLLightParameters& b) { return b.normalMap == 1; }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.attribute);
        // Each Set must send the block exactly once, not merely change the stored copy.
        const int sends = light->parameterSends;
        Set(unit, row.attribute, row.value);
        EXPECT_EQ(light->parameterSends, sends + 1);
        EXPECT_TRUE(row.check(light->parameters));
    }

    // Moving the unit moves the light.
    SetValues(unit, "Position~X~Y~Z", {"1", "2", "3"});
    EXPECT_FLOAT_EQ(light->position.x, 1);
    EXPECT_FLOAT_EQ(light->position.y, 2);
    EXPECT_FLOAT_EQ(light->position.z, 3);
    const vlx::VLVector3 moved{-4, 0, 9};
    // A direct SetPosition reaches the light just as the attribute does.
    unit->SetPosition(&moved);
    EXPECT_FLOAT_EQ(light->position.x, -4);
    EXPECT_FLOAT_EQ(light->position.z, 9);
}

TEST_F(LightTest, DisabledLightsReleaseTheirLightAndSendTheBlockWhenEnabled)
{
    VLUnitLight* unit = MakeLight();
    const vlx::VLVector3 place{5, 6, 7};
    unit->SetPosition(&place);
    // Disabling releases the device light: the live count drops to 0 and both accessors return
    // null.
    unit->SetEnabled(false);
    EXPECT_EQ(device3D.liveLights, 0);
    EXPECT_EQ(unit->Object3D(), nullptr);
    EXPECT_EQ(unit->DeviceLight(), nullptr);
    // Stored while inactive, sent with the new light.
    Set(unit, "Range", "12");
    unit->SetEnabled(true);
    ASSERT_EQ(device3D.liveLights, 1);
    // Two lights in total shows a new light was created, not the old one kept.
    ASSERT_EQ(device3D.lights.size(), 2u);
    RecordingLight* light = Last();
    EXPECT_FLOAT_EQ(light->parameters.range, 12.0f);
    EXPECT_FLOAT_EQ(light->position.x, 5);
    EXPECT_FLOAT_EQ(light->position.z, 7);
    // Closing releases it once.
    unit->Release();
    EXPECT_EQ(device3D.liveLights, 0);
}

TEST_F(LightTest, WithoutADeviceLightTheUnitStaysActiveAndDark)
{
    // The device now declines to create lights, so activation finds none.
    device3D.refuseLights = true;
    VLUnitLight* unit = MakeLight();
    EXPECT_TRUE(unit->IsActive());
    EXPECT_EQ(unit->Object3D(), nullptr);
    EXPECT_EQ(unit->DeviceLight(), nullptr);
    unit->SetEnabled(false);
    // With no light, applying the inactive state still returns 0.
    EXPECT_EQ(unit->ApplyActiveState(), 0);
    unit->SetEnabled(true);
    // Changes are kept for a later light.
    Set(unit, "Range", "3");
    EXPECT_FLOAT_EQ(unit->Parameters().range, 3.0f);
    device3D.refuseLights = false;
    // Only a disable and enable cycle asks the device again; the range stored while dark reaches
    // the new light.
    unit->SetEnabled(false);
    unit->SetEnabled(true);
    ASSERT_NE(Last(), nullptr);
    EXPECT_FLOAT_EQ(Last()->parameters.range, 3.0f);
}

TEST_F(LightTest, LightsShowAndPickOnlyInTheEditor)
{
    VLUnitLight* played = MakeLight("Played");
    // Outside editor mode a light is not drawn: Draw adds no lines and Pick fails.
    EXPECT_FALSE(played->IsDrawn());
    played->Draw();
    EXPECT_TRUE(device3D.lines.empty());
    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 0, -10}, {0, 0, 0});
    const int centre[2] = {400, 300};
    EXPECT_FALSE(played->Pick(centre, nullptr, camera));

    core.SetEditorMode(true);
    VLUnitLight* edited = MakeLight("Edited");
    EXPECT_TRUE(edited->IsDrawn());
    const vlx::VLVector3 place{1, 2, 3};
    edited->SetPosition(&place);
    edited->Draw();
    ASSERT_EQ(device3D.lines.size(), 3u);
    // Three lines of length 2 centred on (1,2,3), one per axis. The first runs along x from
    // (0,2,3) to (2,2,3).
    EXPECT_EQ(device3D.lines[0].first, (std::vector<float>{0, 2, 3, 2, 2, 3}));
    EXPECT_EQ(device3D.lines[1].first, (std::vector<float>{1, 1, 3, 1, 3, 3}));
    EXPECT_EQ(device3D.lines[2].first, (std::vector<float>{1, 2, 2, 1, 2, 4}));
    EXPECT_EQ(device3D.lines[0].second, 0x00FFFFFFu);
    // The lines carry the position in their own coordinates; the world transform's x translation
    // stays 0.
    EXPECT_EQ(device3D.transforms[vlx::VL_TRANSFORM_WORLD].m[12], 0.0f);

    // A box of 2 around the position, through the given or the active camera.
    const vlx::VLVector3 origin{0, 0, 0};
    edited->SetPosition(&origin);
    float distance = -1;
    // The camera sits 10 units in front of the origin, so the box at the origin is hit at the
    // centre pixel at a distance of about 10.
    EXPECT_TRUE(edited->Pick(centre, &distance, camera));
    EXPECT_NEAR(distance, 10.0f, 1e-3f);
    EXPECT_TRUE(edited->Pick(centre, nullptr, nullptr));
    const int corner[2] = {10, 10};
    EXPECT_FALSE(edited->Pick(corner, nullptr, camera));
    // The helper's move handle along x, away from the box, is picked too.
    core.SetUserValue(vlx::EDITOR_TOOL_MOVE);
    const float tip[3] = {4, 0, 0};
    int handle[2];
    // The handle tip at (4,0,0) lies outside the box of 2. Its projected pixel shows that the
    // handle alone is picked.
    camera->ProjectToScreen(tip, handle);
    EXPECT_TRUE(edited->Pick(handle, nullptr, camera));
    // Not while the project plays in the editor: neither the box nor the handles.
    core.SetActivation(1);
    EXPECT_FALSE(edited->Pick(centre, nullptr, camera));
    EXPECT_FALSE(edited->Pick(handle, nullptr, camera));
}

} // namespace
