// The skinned cube halfway through its bend, drawn through IVLMesh by the
// real graphic device on the offscreen OpenGL backend, with the device's
// bone palette and with the module's own software skinning: both give the
// reviewed image in golden/ (32-bit TGA, top row first). llvmpipe renders
// deterministically. A test never writes a golden image: on a mismatch the
// image drawn goes to the temporary folder for review.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "VL3D.h"
#include "VL3DInterface.h"
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"
#include "resources/VLResources.h"
#include "tests/support/FakeCore.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/OffscreenGLDevice.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/RecordingProperties.h"
#include "tests/support/ShaderSourceHost.h"
#include "tests/support/VL3DObjects.h"
#include "vlx/IVLLight.h"
#include "vlx/IVLMesh.h"
#include "vlx/VLLightParameters.h"

namespace {

using namespace vlx;

// Side of the square offscreen frame in pixels; the capture below takes kSize * kSize = 4096
// pixels.
constexpr int kSize = 64;

// The parameter picks the skinning path: true asks the device for its bone palette through the
// hardwareSkinning setting, and false leaves skinning to the module. One test body runs for both.
class SkinnedCubeGolden : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        core_.Add(&files_);
        core_.Add(&log_);
        const bool palette = GetParam();
        // The settings hook runs as the device is opened, so the choice is fixed before any mesh
        // exists. A backend that cannot open skips the test with its reason instead of failing it.
        if (!gl_.Open(&core_, std::make_unique<vlxtest::ShaderSourceHost>(&core_), kSize, true,
                      [palette](VLD3D::Settings& settings) { settings.hardwareSkinning = palette; }))
            GTEST_SKIP() << gl_.WhyNot();
        device_ = gl_.Device();
        // Without this check, a device that ignored the setting would let both instances test one
        // path while each passes under its own name.
        ASSERT_EQ((device_->GetCapabilities() & VL_CAPS_HW_SKINNING) != 0, GetParam());
        gl_.LookAlongZ();

        core_.Add(&properties_);
        core_.Add(gl_.Module());
        // The resources reach stages 0 and 1 before the module's stage 1, and stage 2 before the
        // module's stage 2. The module is made only after the resources are in the core.
        resources_.Init(0);
        resources_.Init(1);
        core_.Add(&resources_);
        // The 3D module's objects, made here as its exports would make them.
        module_ = vlxtest::MakeVL3DObjects(&core_);
        module_->Init(1);
        resources_.Init(2);
        module_->Init(2);

        // The generator writes the mesh and the bend into the memory file system under the names
        // that CreateMesh and AddAnimation open; the animation uses layout 0x20000.
        const std::vector<u8> cube = vlgen::VLGenMeshWriter::WriteFlat(vlgen::VLGenSamples::SkinnedCube());
        const std::vector<u8> bend = vlgen::VLGenAnimationWriter::Write(vlgen::VLGenSamples::BendAnimation(), 0x20000);
        files_.files["cube.vlmesh"] = std::string(cube.begin(), cube.end());
        files_.files["bend.vlanim"] = std::string(bend.begin(), bend.end());
    }
    void TearDown() override
    {
        // The light came from the device, so it is released while the device is still open.
        if (light_) light_->Release();
        // module_ stays null when SetUp skipped before making it, and then only the backend is
        // closed.
        if (module_) {
            resources_.Release(3);
            vlxtest::DeleteVL3DObjects(module_);
        }
        gl_.Close();
    }

    void ExpectGolden(const std::vector<u32>& pixels, const std::string& name)
    {
        const std::string golden = std::string(VELMORA_SOURCE_DIR) + "/VL3D/render/tests/golden/";
        // Both paths share the name skinned_cube_bend; the suffix .palette or .cpu is passed
        // according to the parameter.
        vlxtest::GoldenImage::Expect(pixels, kSize, golden, name, GetParam() ? ".palette" : ".cpu");
    }

    vlxtest::FakeCore core_;
    vlxtest::MemoryFileSystem files_;
    vlxtest::RecordingLog log_;
    vlxtest::RecordingProperties properties_;
    VLResources resources_;
    vlxtest::OffscreenGLDevice gl_;
    VLD3D* device_ = nullptr;
    VL3DInterface* module_ = nullptr;
    IVLLight* light_ = nullptr;
};

TEST_P(SkinnedCubeGolden, HalfwayThroughTheBend)
{
    ASSERT_EQ(device_->CreateLight(&light_), 0);
    VLLightParameters p;
    p.diffuse = 0xFFFFE0C0u;
    p.ambient = 0xFF303040u;
    p.attenuation0 = 50.0f;
    p.attenuation1 = 2.0f;
    light_->SetParameters(&p);
    const VLFloat3 lightAt = {-3, 3, -1};
    light_->SetPosition(&lightAt);

    IVLMesh* mesh = nullptr;
    ASSERT_EQ(VL3D::Instance()->CreateMesh("cube.vlmesh", &mesh, 0), 0);
    ASSERT_EQ(mesh->AddAnimation("bend.vlanim"), 0);
    mesh->SetChannelAnimation(0, 0);
    mesh->SetChannelActive(0, true);
    mesh->SetChannelWeight(0, 1, 0);
    mesh->SetChannelSpeed(0, 1, 0);
    // At the sample's 30 frames per second and speed 1, 0.25 s reaches frame 7.5, halfway between
    // the rotation keys at frames 0 and 15.
    mesh->UpdateAnimation(0.25f);
    const VLFloat3 position = {0.1f, -0.55f, 1.9f}, turn = {-0.3f, 0.5f, 0};
    mesh->SetRotation(&turn);
    mesh->SetPosition(&position);
    // Lit vertex colours without the file's texture.
    VLMaterial plain;
    // Only the texture count is flagged, so the override drops the texture while the mesh's own
    // lighting stays on.
    plain.setFlags = VL_MATERIAL_TEXTURE_COUNT;
    plain.textureCount = 0;
    mesh->SetMaterialOverride(&plain);

    ASSERT_EQ(device_->BeginScene(0), 0);
    device_->SetTexture(0, nullptr);
    ASSERT_EQ(mesh->Render(false), 0);
    ASSERT_EQ(mesh->Render(true), 0);
    device_->EndScene();
    std::vector<u32> pixels(kSize * kSize);
    ASSERT_EQ(device_->CaptureScreen(pixels.data(), true), 0);
    mesh->Release();
    ExpectGolden(pixels, "skinned_cube_bend");
}

INSTANTIATE_TEST_SUITE_P(BothSkinningPaths, SkinnedCubeGolden, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Palette") : std::string("Software");
                         });

} // namespace
