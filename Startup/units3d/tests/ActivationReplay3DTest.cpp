// The order in which the factory runs the hooks of each 3D class again when a
// unit becomes active and inactive: by activation group, then in
// registration order (reversed when becoming inactive).
#include "Units3DFixture.h"
#include "tests/support/HookNotes.h"
#include "units3d/VLUnitDisplay3D.h"
#include "units3d/VLUnitLight.h"
#include "units3d/VLUnitNode3D.h"
#include "units3d/VLUnitShader.h"
#include "units3d/VLUnitShadowSpot.h"

namespace {

using namespace vlxtest;

// Wraps the three transform hooks. Each call records its name through HookNotes and then runs the
// base hook, so the unit behaves as usual.
template <class Base>
class Recording3D : public Base, protected HookNotes {
public:
    int ApplyPosition() override { return Note("Position", [this] { return Base::ApplyPosition(); }); }
    int ApplyRotation() override { return Note("Rotation", [this] { return Base::ApplyRotation(); }); }
    int ApplyScale() override { return Note("Scale", [this] { return Base::ApplyScale(); }); }
};

class RecordingUnit3D : public Recording3D<vlx::VLUnit3D> {
public:
    static vlx::VLUnit* Create() { return new RecordingUnit3D(); }
};

class RecordingDisplay3D : public Recording3D<vlx::VLUnitDisplay3D> {
public:
    static vlx::VLUnit* Create() { return new RecordingDisplay3D(); }
    // Records "Shader" but skips the base hook and returns 0.
    int OnShaderChanged() override { return Note("Shader", [] { return 0; }); }
};

class RecordingNode3D : public Recording3D<vlx::VLUnitNode3D> {
public:
    static vlx::VLUnit* Create() { return new RecordingNode3D(); }
};

class RecordingCamera : public Recording3D<vlx::VLUnitCamera> {
public:
    static vlx::VLUnit* Create() { return new RecordingCamera(); }
    using Camera = vlx::VLUnitCamera;
    int OnActiveChanged() override { return Note("Active", [this] { return Camera::OnActiveChanged(); }); }
    int OnTargetChanged() override { return Note("Target", [this] { return Camera::OnTargetChanged(); }); }
    int OnFovChanged() override { return Note("FOV", [this] { return Camera::OnFovChanged(); }); }
    int OnNearClipChanged() override { return Note("Near", [this] { return Camera::OnNearClipChanged(); }); }
    int OnFarClipChanged() override { return Note("Far", [this] { return Camera::OnFarClipChanged(); }); }
    int OnOrthogonalChanged() override { return Note("Ortho", [this] { return Camera::OnOrthogonalChanged(); }); }
    int OnViewportChanged() override { return Note("Viewport", [this] { return Camera::OnViewportChanged(); }); }
    int OnAutoClipChanged() override { return Note("AutoClip", [this] { return Camera::OnAutoClipChanged(); }); }
    int OnUpChanged() override { return Note("Up", [this] { return Camera::OnUpChanged(); }); }
};

class RecordingLightUnit : public Recording3D<vlx::VLUnitLight> {
public:
    static vlx::VLUnit* Create() { return new RecordingLightUnit(); }
    // Records one "Light" note per call; the table below expects nine of them on each activation.
    int ApplyParameters() override { return Note("Light", [this] { return VLUnitLight::ApplyParameters(); }); }
};

// Derives straight from VLUnitShader rather than from Recording3D, so no transform hooks are
// recorded. The Shader row therefore starts with "Colours" and has no Position, Rotation or Scale.
class RecordingShaderUnit : public vlx::VLUnitShader, protected HookNotes {
public:
    static vlx::VLUnit* Create() { return new RecordingShaderUnit(); }
    int ApplyColours() override { return Note("Colours", [this] { return VLUnitShader::ApplyColours(); }); }
    int ReloadPixelShader() override { return Note("Pixel", [this] { return VLUnitShader::ReloadPixelShader(); }); }
    int ReloadVertexShader() override { return Note("Vertex", [this] { return VLUnitShader::ReloadVertexShader(); }); }
    int ApplyCulling() override { return Note("Culling", [this] { return VLUnitShader::ApplyCulling(); }); }
    int ApplyFlags() override { return Note("Flags", [this] { return VLUnitShader::ApplyFlags(); }); }
};

// Like the shader recorder, this one records only its texture reload and no transform hooks.
class RecordingShadowSpot : public vlx::VLUnitShadowSpot, protected HookNotes {
public:
    static vlx::VLUnit* Create() { return new RecordingShadowSpot(); }
    int ReloadTexture() override { return Note("Texture", [this] { return VLUnitShadowSpot::ReloadTexture(); }); }
};

class ActivationReplay3DTest : public Units3DFixture {};

TEST_F(ActivationReplay3DTest, HooksRunAgainByGroupInRegistrationOrder)
{
    // The transform hooks form the first group, so every class built on Unit3D expects them before
    // its own hooks.
    const std::vector<std::string> transform = {"Position", "Rotation", "Scale"};
    // Returns the transform names followed by the given names, matching the order in which the
    // groups run when a unit is enabled.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = transform;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Each row gives the registered parent class, the factory function of its recorder, and the
    // hook names expected when the unit is enabled.
    const struct {
        const char* parent;
        vlx::CreateUnitFunction create;
        std::vector<std::string> on;
    } table[] = {
        {"Unit3D", &RecordingUnit3D::Create, transform},
        {"Display3D", &RecordingDisplay3D::Create, with({"Shader"})},
        {"Node3D", &RecordingNode3D::Create, transform},
        // Target, FOV, the clips, Orthogonal and Viewport come in the second group.
        {"Camera", &RecordingCamera::Create,
         with({"Active", "AutoClip", "Up", "Target", "FOV", "Near", "Far", "Ortho", "Viewport"})},
        {"Light", &RecordingLightUnit::Create,
         with({"Light", "Light", "Light", "Light", "Light", "Light", "Light", "Light", "Light"})},
        {"Shader", &RecordingShaderUnit::Create,
         {"Colours", "Colours", "Colours", "Culling", "Pixel", "Vertex", "Flags"}},
        {"ShadowSpot", &RecordingShadowSpot::Create, {"Texture"}},
    };
    // Each row registers under the next uid, so no two recording classes share one.
    vlx::u64 uid = 0xD301;
    for (const auto& c : table) {
        SCOPED_TRACE(c.parent);
        vlx::SUnitClassInfos infos;
        // For example, the parent "Camera" gives the class name "RecordingCamera".
        infos.name = std::string("Recording") + c.parent;
        infos.uid = uid++;
        // at() throws when the fixture has not declared the parent, and that fails the test.
        infos.parentIndex = classes.at(c.parent);
        infos.createUnit = c.create;
        int classIndex = -1;
        // An ASSERT failure here ends the whole test, not just this row.
        ASSERT_EQ(factory->RegisterClass(&infos, &classIndex), 0);
        vlx::VLUnit* unit = Make<vlx::VLUnit>(classIndex, infos.name);
        ASSERT_NE(unit, nullptr);
        // Disabling gives the expected list reversed. For "Shader" that is Flags, Vertex, Pixel,
        // Culling and then three Colours.
        EXPECT_EQ(HookNotes::Noted([unit] { unit->SetEnabled(false); }),
                  std::vector<std::string>(c.on.rbegin(), c.on.rend()));
        // Enabling again replays the hooks in the table's order.
        EXPECT_EQ(HookNotes::Noted([unit] { unit->SetEnabled(true); }), c.on);
    }
}

} // namespace
