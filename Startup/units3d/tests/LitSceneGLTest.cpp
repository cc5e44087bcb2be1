// A lit scene drawn by the real graphic device on the offscreen OpenGL
// backend: a Camera unit sets the view, projection and viewport, a Light unit
// owns the device light, and a white square of the device's own drawing from
// memory is lit by it. The frame is compared with a reviewed image in
// golden/ (llvmpipe renders deterministically) and checked for what the
// units must change in it. A test never writes a golden image: on a mismatch
// the image drawn goes to the temporary folder for review.
#include <memory>
#include "scene/VLGraphic.h"
#include "tests/support/GoldenImage.h"
#include "units3d/RegisterUnits3D.h"
#include "units3d/tests/UnitsGLFixture.h"
#include "units3d/VLUnitCamera.h"
#include "units3d/VLUnitLight.h"
#include "vlx/IVLObject3D.h"
#include "vlx/VLRenderStates.h"

namespace {

using namespace vlxtest;
using vlx::u16;
using vlx::u32;

constexpr int kSize = 64;

class LitSceneGLTest : public UnitsGLFixture {
protected:
    void SetUp() override
    {
        if (!OpenScreen(kSize)) return;
        core.Add(&graphic);
        vlx::RegisterUnits3D();
        UnitsFixture::SetUp();
        for (int stage = 0; stage < 3; ++stage) graphic.Init(stage);
        camera_ = Make<vlx::VLUnitCamera>("Camera", "Eye");
        const vlx::VLVector3 eye{0, 0, -10}, target{0, 0, 0};
        camera_->SetPosition(&eye);
        camera_->SetTarget(&target);
        light_ = Make<vlx::VLUnitLight>("Light", "Lamp");
        ASSERT_NE(light_->DeviceLight(), nullptr);
        Set(light_, "AttenuationConstant", "50");
        Set(light_, "AttenuationDistance", "10");
        Set(light_, "Ambient", "ff101010");
        Place({-2, 1, -1});
    }
    void TearDown() override
    {
        if (factory) UnitsFixture::TearDown();
        graphic.Release(3);
        gl_.Close();
    }

    void Place(vlx::VLVector3 p) { light_->SetPosition(&p); }

    // One frame through the camera: a white 4 x 4 square at z = 0 facing it,
    // lit by the lights next to it, over black.
    std::vector<u32> Frame()
    {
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
                vertices.push_back({-2 + 4.0f * i / n, 2 - 4.0f * j / n, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 0});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const u16 a = u16(j * (n + 1) + i), b = u16(a + 1), c = u16(a + n + 1), d = u16(c + 1);
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
        camera_->InvalidateAll();
        camera_->UpdateMatrices();
        EXPECT_EQ(device_->BeginScene(0), 0);
        device_->Clear();
        const vlx::VLMatrix4 identity;
        device_->SetTransform(vlx::VL_TRANSFORM_WORLD, &identity.m);
        vlx::VLRenderStates states;
        states.textureCount = 0;
        device_->SetRenderStates(&states);
        device_->SetTexture(0, nullptr);
        const vlx::VLFloat3 centre = {0, 0, 0};
        device_->SelectLights(&centre);
        EXPECT_EQ(device_->DrawIndexedUser(indices.data(), unsigned(indices.size()), vertices.data(),
                                           unsigned(vertices.size()), sizeof(Vertex)),
                  0);
        device_->EndScene();
        return gl_.Capture();
    }
    static int Grey(u32 p) { return int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3; }
    // The mean brightness of the columns [x0, x1) over the square's rows.
    static double Mean(const std::vector<u32>& frame, int x0, int x1)
    {
        double sum = 0;
        int count = 0;
        for (int y = 24; y < 40; ++y)
            for (int x = x0; x < x1; ++x, ++count) sum += Grey(frame[std::size_t(y) * kSize + x]);
        return sum / count;
    }

    static void ExpectGolden(const std::vector<u32>& pixels, const std::string& name)
    {
        GoldenImage::Expect(pixels, kSize, std::string(VELMORA_SOURCE_DIR) + "/Startup/units3d/tests/golden/", name);
    }

    vlx::VLGraphic graphic;
    vlx::VLUnitCamera* camera_ = nullptr;
    vlx::VLUnitLight* light_ = nullptr;
};

TEST_F(LitSceneGLTest, CameraAndLightUnitsDriveTheFrame)
{
    const std::vector<u32> left = Frame();
    ExpectGolden(left, "lit_square");

    // The square's corners land where the camera projects them: inside lit,
    // just outside black.
    const vlx::VLVector3 corner{-2, 2, 0};
    vlx::VLProjectedPoint at;
    camera_->ProjectToScreen(&corner, &at);
    EXPECT_GT(Grey(left[std::size_t(at.y + 1) * kSize + at.x + 1]), 0);
    EXPECT_EQ(Grey(left[std::size_t(at.y - 2) * kSize + at.x - 2]), 0);

    // The light to the left lights the left side; moved to the right, the right.
    EXPECT_GT(Mean(left, 18, 26), Mean(left, 38, 46) + 20);
    Place({2, 1, -1});
    const std::vector<u32> right = Frame();
    EXPECT_GT(Mean(right, 38, 46), Mean(right, 18, 26) + 20);

    // Its colour reaches the device light: a red light leaves green and blue to the ambient.
    Set(light_, "Color", "ffff0000");
    const std::vector<u32> red = Frame();
    const u32 lit = red[std::size_t(32) * kSize + 42];
    EXPECT_GT(int(lit >> 16 & 0xFF), 3 * int(lit >> 8 & 0xFF));

    // A disabled light leaves only the ambient of the material.
    light_->SetEnabled(false);
    const std::vector<u32> dark = Frame();
    EXPECT_LT(Mean(dark, 18, 46), Mean(left, 18, 46) / 2);
}

// The device light, moved by whoever holds it rather than through its unit,
// tells the unit: the unit's Position, Rotation and Scale follow, and the
// light lights the side it was moved to.
TEST_F(LitSceneGLTest, ALightMovedOnTheDeviceMovesItsUnit)
{
    vlx::IVLObject3D* object = light_->Object3D();
    ASSERT_NE(object, nullptr);
    const auto expectNear = [](const vlx::VLVector3* got, vlx::VLVector3 want) {
        EXPECT_NEAR(got->x, want.x, 1e-5f);
        EXPECT_NEAR(got->y, want.y, 1e-5f);
        EXPECT_NEAR(got->z, want.z, 1e-5f);
    };
    const vlx::VLFloat3 right = {2, 1, -1}, turn = {0, 0.5f, 0}, scale = {2, 3, 4};
    object->SetPosition(&right);
    expectNear(light_->GetPosition(), {2, 1, -1});
    object->SetRotation(&turn);
    expectNear(light_->GetRotation(), {0, 0.5f, 0});
    object->SetScale(&scale);
    expectNear(light_->GetScale(), {2, 3, 4});
    const std::vector<u32> lit = Frame();
    EXPECT_GT(Mean(lit, 38, 46), Mean(lit, 18, 26) + 20);

    // A whole matrix resets the scale and places the unit at its translation.
    const vlx::VLMatrix4 placed = vlx::BuildWorldMatrix({0, 0, 0}, {-2, 1, -1}, {1, 1, 1});
    object->SetMatrix(&placed.m);
    expectNear(light_->GetPosition(), {-2, 1, -1});
    expectNear(light_->GetScale(), {1, 1, 1});
    // The unit's own moves still reach the light once and come back unchanged.
    const vlx::VLVector3 back{2, 1, -1};
    light_->SetPosition(&back);
    expectNear(light_->GetPosition(), {2, 1, -1});
    EXPECT_FLOAT_EQ((*object->GetPosition())[0], 2.0f);
}

// Through an orthographic camera the square keeps its size whatever the
// camera's distance: 4 world units at 1/8 unit per pixel are 32 pixels.
TEST_F(LitSceneGLTest, OrthographicCameraKeepsTheSizeAtEveryDistance)
{
    Set(camera_, "Orthogonal", "true");
    camera_->SetOrthoScale(0.125f);
    const std::vector<u32> near = Frame();
    ExpectGolden(near, "lit_square_ortho");
    int lit = 0;
    for (int x = 0; x < kSize; ++x) lit += Grey(near[std::size_t(kSize / 2) * kSize + x]) > 0;
    EXPECT_NEAR(lit, 32, 1);

    const vlx::VLVector3 far{0, 0, -30};
    camera_->SetPosition(&far);
    EXPECT_EQ(Frame(), near);
}

} // namespace
