// Small scenes drawn through the module with the standard shader set on the
// OpenGL backend, compared exactly with reviewed images in golden/ (32-bit
// TGA, top row first). llvmpipe renders deterministically. A test never
// writes a golden image: on a mismatch the image drawn goes to the temporary
// folder for review.
#include <SDL.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "TextureResourceStub.h"
#include "support/FakeCore.h"
#include "support/GoldenImage.h"
#include "support/OffscreenGLDevice.h"
#include "support/ShaderSourceHost.h"
#include "vlx/IVLLight.h"
#include "vlx/IVLTexture.h"
#include "vlx/VLLightParameters.h"
#include "vlx/VLMath.h"
#include "vlx/VLRenderStates.h"

namespace {

using namespace vlx;

constexpr int kSize = 64;

// The standard shader set, a start folder and a camera at the origin looking along +z.
class GoldenSceneHost : public vlxtest::ShaderSourceHost {
public:
    using ShaderSourceHost::ShaderSourceHost;
    std::string StartDirectory() override { return "C:\\game\\"; }
    bool GetCamera(float position[3], float target[3]) override
    {
        for (int i = 0; i < 3; ++i) position[i] = target[i] = 0;
        target[2] = 1;
        return true;
    }
};

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    u32 colour;
    float u, v;
};

struct ShadowVertex {
    float x, y, z;
    float nx, ny, nz;
};

class VLD3DGoldenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gl_.Open(&core_, std::make_unique<GoldenSceneHost>(&core_), kSize, true)) GTEST_SKIP() << gl_.WhyNot();
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
        device_ = gl_.Device();
        ASSERT_TRUE(device_->VertexShadersUsable() && device_->PixelShadersUsable());
        gl_.LookAlongZ();
        const VLMatrix4 world;
        device_->SetTransform(VL_TRANSFORM_WORLD, &world.m);
    }
    void TearDown() override
    {
        for (IVLLight* light : lights_) light->Release();
        gl_.Close();
    }

    IVLLight* AddLight(float x, float y, float z, u32 diffuse, u32 ambient, bool castsShadow = false)
    {
        IVLLight* light = nullptr;
        EXPECT_EQ(device_->CreateLight(&light), 0);
        VLLightParameters p;
        p.diffuse = diffuse;
        p.ambient = ambient;
        p.attenuation0 = 50.0f;
        p.attenuation1 = 2.0f;
        p.castsShadow = castsShadow;
        light->SetParameters(&p);
        const VLFloat3 position = {x, y, z};
        light->SetPosition(&position);
        lights_.push_back(light);
        return light;
    }

    // An n x n grid over [-half, half]^2 at depth z, facing the camera, with
    // colours that vary over it and texture coordinates 0..repeat.
    void DrawGrid(int n, float half, float z, float tilt, float repeat)
    {
        std::vector<Vertex> vertices;
        std::vector<u16> indices;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const float x = -half + 2 * half * float(i) / float(n), y = half - 2 * half * float(j) / float(n);
                const u32 r = u32(255 * i / n), g = u32(255 * j / n);
                vertices.push_back({x, y, z + tilt * y, 0, tilt, -1, 0xFF000000u | r << 16 | g << 8 | 0x80u,
                                    repeat * float(i) / float(n), repeat * float(j) / float(n)});
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const u16 a = u16(j * (n + 1) + i), b = u16(a + 1), c = u16(a + n + 1), d = u16(c + 1);
                // Clockwise on screen, the front faces of the default culling.
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
        ASSERT_EQ(device_->DrawIndexedUser(indices.data(), unsigned(indices.size()), vertices.data(),
                                           unsigned(vertices.size()), sizeof(Vertex)),
                  0);
    }

    std::vector<u32> Capture() { return gl_.Capture(); }

    static void ExpectGolden(const std::vector<u32>& pixels, const std::string& name)
    {
        vlxtest::GoldenImage::Expect(pixels, kSize, std::string(VELMORA_SOURCE_DIR) + "/VLD3D/tests/golden/", name);
    }

    vlxtest::FakeCore core_;
    vlxtest::OffscreenGLDevice gl_;
    VLD3D* device_ = nullptr;
    std::vector<IVLLight*> lights_;
};

TEST_F(VLD3DGoldenTest, VertexLitColoursWithFog)
{
    AddLight(-4, 3, 4, 0xFFFFC080u, 0xFF202020u);
    AddLight(5, -4, 6, 0xFF4080FFu, 0xFF000000u);
    device_->SetFog(0xFF306090u, 6.0f, 14.0f);
    const VLFloat3 centre = {0, 0, 8};
    ASSERT_EQ(device_->BeginScene(0), 0);
    VLRenderStates rs;
    rs.textureCount = 0;
    ASSERT_EQ(device_->SetRenderStates(&rs), 0);
    device_->SetTexture(0, nullptr);
    device_->SelectLights(&centre);
    DrawGrid(8, 8, 8, 0.5f, 1);
    device_->EndScene();
    ExpectGolden(Capture(), "vsstd_psnotext");
}

TEST_F(VLD3DGoldenTest, VertexLitTexturedGrid)
{
    AddLight(0, 0, 3, 0xFFFFFFFFu, 0xFF303030u);
    VLTextureDesc desc;
    desc.width = 8;
    desc.height = 8;
    IVLTexture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(&desc, &texture), 0);
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(texture->Lock(nullptr, &bits, &pitch), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const u32 texel = ((x ^ y) & 1) ? 0xFFF0F0F0u : 0xFF20A040u | u32(x * 30) << 16;
            std::memcpy(static_cast<char*>(bits) + y * pitch + x * 4, &texel, 4);
        }
    ASSERT_EQ(texture->Unlock(), 0);
    vlxtest::TextureResourceStub resource(texture);
    const VLFloat3 centre = {0, 0, 8};
    ASSERT_EQ(device_->BeginScene(0), 0);
    device_->SetTexture(0, &resource);
    VLRenderStates rs;
    ASSERT_EQ(device_->SetRenderStates(&rs), 0);
    device_->SelectLights(&centre);
    DrawGrid(4, 8, 8, 0, 1);
    device_->EndScene();
    device_->SetTexture(0, nullptr);
    ExpectGolden(Capture(), "vsstd_psstd");
    texture->Release();
}

// A texture resource that has no device texture (not made yet, or lost with
// the device) binds none: the untextured shader draws the vertex colours.
TEST_F(VLD3DGoldenTest, AResourceWithoutADeviceTextureDrawsTheVertexColour)
{
    vlxtest::TextureResourceStub empty(nullptr);
    ASSERT_EQ(device_->BeginScene(0), 0);
    device_->SetTexture(0, &empty);
    VLRenderStates rs;
    rs.lighting = 0;
    ASSERT_EQ(device_->SetRenderStates(&rs), 0);
    DrawGrid(4, 8, 8, 0, 1);
    device_->EndScene();
    device_->SetTexture(0, nullptr);
    const std::vector<u32> frame = Capture();
    // The grid's colour runs from red on the right to green at the bottom.
    const u32 corner = frame[std::size_t(kSize - 2) * kSize + kSize - 2];
    EXPECT_GT(corner >> 16 & 0xFF, 200u);
    EXPECT_GT(corner >> 8 & 0xFF, 200u);
    EXPECT_EQ(corner & 0xFF, 0x80u);
}

TEST_F(VLD3DGoldenTest, ShadowVolumeDarkensTheFloorBehindAnOccluder)
{
    AddLight(0, 0, 1, 0xFFFFFFFFu, 0xFF404040u, true);
    const VLFloat3 centre = {0, 0, 8};
    ASSERT_EQ(device_->BeginScene(0), 0);
    // The floor marks the stencil as a shadow receiver.
    VLRenderStates floor;
    floor.textureCount = 0;
    floor.shadowReceiver = 1;
    device_->SetTexture(0, nullptr);
    ASSERT_EQ(device_->SetRenderStates(&floor), 0);
    device_->SelectLights(&centre);
    DrawGrid(8, 10, 10, 0, 1);

    // A closed volume around a square occluder between the light and the
    // floor: a cap facing the light, a cap facing away (pushed away by the
    // shader) and four sides joining them.
    const float s = 1.2f, z = 4.0f, x0 = 1.0f, y0 = 0.5f;
    const ShadowVertex v[8] = {{x0 - s, y0 + s, z, 0, 0, -1}, {x0 + s, y0 + s, z, 0, 0, -1},
                               {x0 + s, y0 - s, z, 0, 0, -1}, {x0 - s, y0 - s, z, 0, 0, -1},
                               {x0 - s, y0 + s, z, 0, 0, 1},  {x0 + s, y0 + s, z, 0, 0, 1},
                               {x0 + s, y0 - s, z, 0, 0, 1},  {x0 - s, y0 - s, z, 0, 0, 1}};
    const u16 indices[] = {0, 1, 2, 0, 2, 3,  4, 6, 5, 4, 7, 6,  0, 4, 5, 0, 5, 1,
                           1, 5, 6, 1, 6, 2,  2, 6, 7, 2, 7, 3,  3, 7, 4, 3, 4, 0};
    VLIndexBuffer* ib = nullptr;
    ASSERT_EQ(device_->CreateIndexBuffer(0, 36, &ib), 0);
    ASSERT_EQ(device_->FillIndexBuffer(indices, 36, ib), 0);
    ASSERT_EQ(device_->DrawShadowVolume(ib, v, 8, sizeof(ShadowVertex)), 0);
    ASSERT_EQ(device_->FillScreen(0x80000000u), 0);
    device_->EndScene();
    device_->ReleaseIndexBuffer(ib);
    ExpectGolden(Capture(), "shadow_volume");
}

} // namespace
