// The standard shaders take the viewer from the camera the scene manager is
// drawing through: fog is measured from it and the specular highlight turns
// towards it, wherever it stands. Drawn on the offscreen OpenGL backend by
// the real scene manager with a Camera unit, with the standard shaders and
// with the fixed-function pipeline (the pixel shader setting off).
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>
#include "tests/support/OffscreenGLDevice.h"
#include "tests/support/ShaderSourceHost.h"
#include "units3d/tests/Units3DFixture.h"
#include "vlx/IVLCustomDrawObject.h"
#include "vlx/IVLLight.h"
#include "vlx/VLLightParameters.h"
#include "vlx/VLRenderStates.h"

namespace {

using namespace vlx;

constexpr int kSize = 64;
constexpr u32 kFog = 0xFF2060C0u;
constexpr u32 kQuad = 0xFFE0A020u;

// Drawn by the scene manager after the units of each camera.
class DrawCall final : public IVLCustomDrawObject {
public:
    std::function<void()> draw;
    int Draw() override
    {
        if (draw) draw();
        return 0;
    }
};

// The parameter: whether the device draws through its standard shaders.
class ShaderCameraGLTest : public vlxtest::Units3DFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        const bool shaders = GetParam();
        if (!gl_.Open(&core, std::make_unique<vlxtest::ShaderSourceHost>(&core), kSize, true,
                      [shaders](VLD3D::Settings& s) { s.pixelShader = shaders; }))
            GTEST_SKIP() << gl_.WhyNot();
        device_ = gl_.Device();
        ASSERT_EQ(device_->PixelShadersUsable(), shaders);
        const VLRect4 whole = {0, 0, kSize, kSize};
        device_->SetViewport(&whole);
        // Asked before the fixture's recording device.
        core.Add(gl_.Module());
        Units3DFixture::SetUp();
        scene.AddCustomDrawObject(&draw_, true);
    }
    void TearDown() override
    {
        if (!device_) return;
        scene.RemoveCustomDrawObject(&draw_);
        if (light_) light_->Release();
        Units3DFixture::TearDown();
        gl_.Close();
    }

    // A white light with a white highlight, `at` from the scene's origin.
    void AddLight(VLVector3 at)
    {
        ASSERT_EQ(device_->CreateLight(&light_), 0);
        VLLightParameters p;
        p.specular = 0xFFFFFFFFu;
        p.ambient = 0xFF202020u;
        p.attenuation0 = 100.0f;
        p.attenuation1 = 0.0f;
        light_->SetParameters(&p);
        const VLFloat3 position = {at.x, at.y, at.z};
        light_->SetPosition(&position);
    }

    // One frame through the scene manager: a 16 x 16 quad at z = 8 of the
    // scene, which stands at `origin` in the world, facing the viewer at the
    // scene's origin, lit or in its vertex colour.
    std::vector<u32> Frame(VLVector3 origin, bool lit)
    {
        draw_.draw = [this, origin, lit] {
            struct Vertex {
                float x, y, z, nx, ny, nz;
                u32 colour;
                float u, v;
            };
            constexpr int n = 8;
            std::vector<Vertex> vertices;
            std::vector<u16> indices;
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i)
                    vertices.push_back({-8 + 16.0f * i / n, 8 - 16.0f * j / n, 8, 0, 0, -1, kQuad, 0, 0});
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const u16 a = u16(j * (n + 1) + i), b = u16(a + 1), c = u16(a + n + 1), d = u16(c + 1);
                    indices.insert(indices.end(), {a, b, d, a, d, c});
                }
            const VLMatrix4 world = BuildWorldMatrix({0, 0, 0}, origin, {1, 1, 1});
            device_->SetTransform(VL_TRANSFORM_WORLD, &world.m);
            VLRenderStates states;
            states.textureCount = 0;
            states.lighting = lit ? 1 : 0;
            states.diffuse[0] = states.diffuse[1] = states.diffuse[2] = 0.2f;
            states.ambient[0] = states.ambient[1] = states.ambient[2] = 0.2f;
            for (int c = 0; c < 3; ++c) states.specular[c] = 1;
            states.shininess = 24;
            device_->SetRenderStates(&states);
            device_->SetTexture(0, nullptr);
            const VLFloat3 centre = {origin.x, origin.y, origin.z + 8};
            device_->SelectLights(&centre);
            device_->DrawIndexedUser(indices.data(), unsigned(indices.size()), vertices.data(),
                                     unsigned(vertices.size()), sizeof(Vertex));
        };
        EXPECT_EQ(scene.Render(), 0);
        return gl_.Capture();
    }

    // The camera at the scene's origin looking along +z of the scene.
    void Look(VLVector3 origin)
    {
        if (!camera_) camera_ = MakeCamera("Eye", origin, {origin.x, origin.y, origin.z + 1});
        camera_->SetPosition(&origin);
        const VLVector3 target{origin.x, origin.y, origin.z + 1};
        camera_->SetTarget(&target);
    }

    static int Channel(u32 p, int shift) { return int(p >> shift & 0xFF); }
    static int Difference(u32 a, u32 b)
    {
        int most = 0;
        for (int shift : {0, 8, 16}) most = std::max(most, std::abs(Channel(a, shift) - Channel(b, shift)));
        return most;
    }
    // The colour a pixel of the quad takes at fog factor f (1: no fog).
    static u32 Fogged(float f)
    {
        u32 out = 0xFF000000u;
        for (int shift : {0, 8, 16})
            out |= u32(f * float(Channel(kQuad, shift)) + (1 - f) * float(Channel(kFog, shift)) + 0.5f) << shift;
        return out;
    }

    vlxtest::OffscreenGLDevice gl_;
    VLD3D* device_ = nullptr;
    IVLLight* light_ = nullptr;
    VLUnitCamera* camera_ = nullptr;
    DrawCall draw_;
};

// A camera far from the world's origin: the quad 8 ahead is clear of fog that
// starts at 20, and half fogged where fog runs from 6 to 10, through shaders
// and fixed-function pipeline alike.
TEST_P(ShaderCameraGLTest, FogIsMeasuredFromTheCamera)
{
    const VLVector3 far{300, -120, 500};
    Look(far);
    struct Case {
        float start, end;
        float factor;  // at the quad's centre, 8 from the camera
    };
    for (const Case& c : {Case{20, 30, 1}, Case{6, 10, 0.5f}}) {
        SCOPED_TRACE(c.start);
        device_->SetFog(kFog, c.start, c.end);
        const std::vector<u32> frame = Frame(far, false);
        EXPECT_LE(Difference(frame[std::size_t(kSize / 2) * kSize + kSize / 2], Fogged(c.factor)), 3);
    }
}

// The highlight of a light beside the camera sits where the quad faces both:
// the whole scene, camera and light with it, moved far from the world's
// origin draws the same frame.
TEST_P(ShaderCameraGLTest, LightingFollowsTheCameraWhereverItStands)
{
    device_->SetFog(0, 0, 0);
    const VLVector3 home{0, 0, 0}, far{-400, 250, 900};
    Look(home);
    AddLight({1, 1, 2});
    const std::vector<u32> near = Frame(home, true);
    // The shaders' highlight is there to be moved: the centre outshines a
    // corner (the fixed-function pipeline draws none).
    const u32 centre = near[std::size_t(kSize / 2) * kSize + kSize / 2];
    if (GetParam()) {
        EXPECT_GT(Channel(centre, 0), Channel(near[std::size_t(4) * kSize + 4], 0) + 40);
    }

    Look(far);
    const VLFloat3 light = {far.x + 1, far.y + 1, far.z + 2};
    light_->SetPosition(&light);
    const std::vector<u32> moved = Frame(far, true);
    int most = 0;
    for (std::size_t i = 0; i < near.size(); ++i) most = std::max(most, Difference(near[i], moved[i]));
    EXPECT_LE(most, 3);
}

// With no camera in the scene the shaders still draw, with a viewer at the origin.
TEST_P(ShaderCameraGLTest, AFrameWithoutACameraStillDraws)
{
    device_->SetFog(0, 0, 0);
    const std::vector<u32> frame = Frame({0, 0, -7.5f}, false);
    EXPECT_EQ(frame[std::size_t(kSize / 2) * kSize + kSize / 2] & 0xFFFFFFu, kQuad & 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Pipelines, ShaderCameraGLTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Shaders" : "FixedFunction";
                         });

} // namespace
