// Decals, mirrors and fog drawn by the real graphic device on the offscreen
// OpenGL backend and compared with reviewed images in golden/ (32-bit TGA,
// top row first); fog is also checked against the linear fog worked out on
// the CPU. A test never writes a golden image: on a mismatch the image drawn
// goes to the temporary folder for review.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "VL3D.h"
#include "VL3DInterface.h"
#include "VLD3D/tests/TextureResourceStub.h"
#include "VL3D/tests/FakeMeshUnit.h"
#include "VL3D/tests/StaticMeshBuilder.h"
#include "resources/VLResources.h"
#include "tests/support/FakeCore.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/NullGraphic.h"
#include "tests/support/OffscreenGLDevice.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/RecordingProperties.h"
#include "tests/support/ShaderSourceHost.h"
#include "tests/support/VL3DObjects.h"
#include "vlx/IVLDecal.h"
#include "vlx/IVLMesh.h"
#include "vlx/IVLMirror.h"

namespace {

using namespace vlx;
using vl3dtest::StaticMeshBuilder;

constexpr int kSize = 64;

// The graphic manager's texture stages, straight to the device.
class DeviceStages : public vlxtest::NullGraphic {
public:
    explicit DeviceStages(IVLGraphicDevice2D* device) : device_(device) {}
    int SetTexture(int stage, IVLResourceTexture* texture) override { return device_->SetTexture(stage, texture); }

private:
    IVLGraphicDevice2D* device_;
};

class EffectsGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        core_.Add(&files_);
        core_.Add(&log_);
        if (!gl_.Open(&core_, std::make_unique<vlxtest::ShaderSourceHost>(&core_), kSize, true))
            GTEST_SKIP() << gl_.WhyNot();
        device_ = gl_.Device();
        gl_.LookAlongZ();
        stages_ = std::make_unique<DeviceStages>(device_);
        core_.Add(stages_.get());
        core_.Add(&properties_);
        core_.Add(gl_.Module());
        resources_.Init(0);
        resources_.Init(1);
        core_.Add(&resources_);
        module_ = vlxtest::MakeVL3DObjects(&core_);
        module_->Init(1);
        resources_.Init(2);
        module_->Init(2);

        StaticMeshBuilder ground;
        ground.Quad({-6, -1, 1}, {-6, -1, 12}, {6, -1, 12}, {6, -1, 1}, {0, 1, 0}, 0xFFC8C8C8u);
        Put("ground.vlmesh", ground.Write());
        StaticMeshBuilder box;
        const float l = -0.5f, h = 0.5f;
        box.Quad({l, l, l}, {l, h, l}, {h, h, l}, {h, l, l}, {0, 0, -1}, 0xFFE04030u);
        box.Quad({l, l, h}, {l, h, h}, {h, h, h}, {h, l, h}, {0, 0, 1}, 0xFF30E040u);
        box.Quad({l, l, l}, {l, l, h}, {l, h, h}, {l, h, l}, {-1, 0, 0}, 0xFF3040E0u);
        box.Quad({h, l, l}, {h, l, h}, {h, h, h}, {h, h, l}, {1, 0, 0}, 0xFFE0E030u);
        box.Quad({l, l, l}, {h, l, l}, {h, l, h}, {l, l, h}, {0, -1, 0}, 0xFF30E0E0u);
        box.Quad({l, h, l}, {h, h, l}, {h, h, h}, {l, h, h}, {0, 1, 0}, 0xFFE030E0u);
        Put("box.vlmesh", box.Write());
    }
    void TearDown() override
    {
        for (IVLMesh* mesh : meshes_) mesh->Release();
        for (IVLTexture* texture : textures_) texture->Release();
        if (module_) {
            resources_.Release(3);
            module_->Release(3);
            vlxtest::DeleteVL3DObjects(module_);
        }
        gl_.Close();
    }

    void Put(const std::string& path, const std::vector<u8>& bytes) { files_.files[path] = std::string(bytes.begin(), bytes.end()); }
    // Drawn with its vertex colours, unlit and untextured.
    IVLMesh* Mesh(const std::string& path)
    {
        IVLMesh* mesh = nullptr;
        EXPECT_EQ(VL3D::Instance()->CreateMesh(path, &mesh, VL_MESH_KEEP_GEOMETRY), 0);
        if (!mesh) return nullptr;
        meshes_.push_back(mesh);
        plain_.setFlags = VL_MATERIAL_TEXTURE_COUNT | VL_MATERIAL_LIGHTING;
        plain_.textureCount = 0;
        plain_.lighting = 0;
        mesh->SetMaterialOverride(&plain_);
        return mesh;
    }
    template <class Texel>
    IVLTexture* MakeTexture(Texel texel)
    {
        IVLTexture* texture = gl_.MakeTexture(16, texel);
        if (texture) textures_.push_back(texture);
        return texture;
    }
    std::vector<u32> Frame()
    {
        return gl_.Capture();
    }
    void ExpectGolden(const std::vector<u32>& pixels, const std::string& name)
    {
        vlxtest::GoldenImage::Expect(pixels, kSize, std::string(VELMORA_SOURCE_DIR) + "/VL3D/render/tests/golden/", name);
    }

    vlxtest::FakeCore core_;
    vlxtest::MemoryFileSystem files_;
    vlxtest::RecordingLog log_;
    vlxtest::RecordingProperties properties_;
    VLResources resources_;
    vlxtest::OffscreenGLDevice gl_;
    std::unique_ptr<DeviceStages> stages_;
    VLD3D* device_ = nullptr;
    VL3DInterface* module_ = nullptr;
    std::vector<IVLMesh*> meshes_;
    std::vector<IVLTexture*> textures_;
    VLMaterial plain_;
};

// A checker decal shot down onto the ground, turned a little about the shot.
TEST_F(EffectsGolden, DecalOnTheGround)
{
    IVLMesh* ground = Mesh("ground.vlmesh");
    ASSERT_NE(ground, nullptr);
    IVLTexture* checker = MakeTexture([](int x, int y) -> u32 {
        if ((x - 8) * (x - 8) + (y - 8) * (y - 8) > 56) return 0x00000000u;
        return ((x / 4 + y / 4) % 2) ? 0xFFE03020u : 0xFF2040C0u;
    });
    ASSERT_NE(checker, nullptr);
    vlxtest::TextureResourceStub texture(checker);
    vl3dtest::FakeMeshUnit target(ground);
    IVLDecal* decal = nullptr;
    ASSERT_EQ(VL3D::Instance()->CreateDecal(&decal), 0);
    const float segment[6] = {0.3f, 2, 4.1f, 0.3f, -3, 4.1f}, up[3] = {1, 0, 0}, size[2] = {3, 2};
    ASSERT_EQ(decal->Project(&target, segment, up, size, 0.01f, 0.4f), 0);
    decal->SetTexture(&texture);

    ASSERT_EQ(device_->BeginScene(0), 0);
    ground->Render(false);
    decal->Render();
    device_->SetTexture(0, nullptr);
    device_->EndScene();
    ExpectGolden(Frame(), "decal_on_ground");
    decal->Release();
}

// The scene manager's mirror pass by hand: a box in front of a mirror, the
// mirror's area marked in the stencil, the box reflected through it, then
// the mirror's tinted mask over the reflection.
TEST_F(EffectsGolden, BoxReflectedInAMirror)
{
    IVLMesh* box = Mesh("box.vlmesh");
    IVLMesh* reflected = Mesh("box.vlmesh");
    ASSERT_TRUE(box && reflected);
    IVLTexture* tint = MakeTexture([](int x, int y) -> u32 { return (x < 2 || y < 2 || x > 13 || y > 13) ? 0xFF808080u : 0x503060A0u; });
    vlxtest::TextureResourceStub mask(tint);

    // Upright at z = 5, its quad's normal (0, 1, 0) turned towards the camera.
    IVLMirror* mirror = nullptr;
    ASSERT_EQ(VL3D::Instance()->CreateMirror(&mirror), 0);
    const VLFloat3 at = {0, 0, 5}, turn = {-VL_HALF_PI, 0, 0};
    mirror->SetRotation(&turn);
    mirror->SetPosition(&at);
    const float size[2] = {4, 3};
    mirror->SetSize(size);
    mirror->SetTexture(&mask);

    const VLFloat3 boxAt = {1.5f, -0.6f, 3.0f}, boxTurn = {0.4f, 0.7f, 0};
    box->SetRotation(&boxTurn);
    box->SetPosition(&boxAt);
    // The plane n.p + d = 0 with n = (0, 0, -1) through z = 5.
    const VLMatrix4 reflection = ReflectionMatrix(0, 0, -1, 5);
    const float* w = *box->GetMatrix();
    VLMatrix4 mirrored;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += w[r * 4 + k] * reflection.m[k * 4 + c];
            mirrored.m[r * 4 + c] = sum;
        }
    reflected->SetMatrix(&mirrored.m);
    VLMaterial through = plain_;
    through.setFlags |= VL_MATERIAL_CULL_MODE | VL_MATERIAL_STENCIL_MODE | VL_MATERIAL_STENCIL_REF;
    through.cullMode = 2;
    through.stencilMode = VL_STENCIL_TEST_EQUAL;
    through.stencilRef = 1;
    reflected->SetMaterialOverride(&through);

    ASSERT_EQ(device_->BeginScene(0), 0);
    box->Render(false);
    mirror->Render(1, false);
    reflected->Render(false);
    mirror->SetMaterial(&plain_);
    mirror->Render(1, true);
    device_->SetTexture(0, nullptr);
    device_->EndScene();
    ExpectGolden(Frame(), "box_in_mirror");
    mirror->Release();
}

// Linear range fog from 2 to 10 in black over white triangles, each with its
// three corners at one distance from the camera so that the whole triangle
// has one fog factor: (end - distance) / (end - start), clamped.
TEST_F(EffectsGolden, FogFactorsFollowTheDistance)
{
    device_->SetFog(0xFF000000u, 2, 10);
    const float distances[5] = {1.5f, 4, 6, 9, 12};
    ASSERT_EQ(device_->BeginScene(0), 0);
    VLMaterial unlit;
    unlit.lighting = 0;
    unlit.textureCount = 0;
    unlit.cullMode = 0;
    const VLMatrix4 world;
    device_->SetTransform(VL_TRANSFORM_WORLD, &world.m);
    device_->SetRenderStates(&unlit);
    device_->SetTexture(0, nullptr);
    const float columns[5] = {-0.6f, -0.3f, 0, 0.3f, 0.6f};
    for (int i = 0; i < 5; ++i) {
        // Three directions around the column's centre ray, all of length distance.
        const VLVector3 ray[3] = {{columns[i] - 0.1f, -0.1f, 1}, {columns[i], 0.12f, 1}, {columns[i] + 0.1f, -0.1f, 1}};
        VLVertex v[3];
        for (int k = 0; k < 3; ++k) {
            const VLVector3 p = VectorScale(NormalizeVector(ray[k]), distances[i]);
            v[k].x = p.x;
            v[k].y = p.y;
            v[k].z = p.z;
            v[k].colour = 0xFFFFFFFFu;
        }
        const u16 indices[3] = {0, 1, 2};
        device_->DrawIndexedUser(indices, 3, v, 3, sizeof(VLVertex));
    }
    device_->EndScene();
    const std::vector<u32> pixels = Frame();
    for (int i = 0; i < 5; ++i) {
        // The centre of the column's triangle on the screen (y grows downwards).
        const int x = int((columns[i] + 1) * 0.5f * kSize);
        const int y = kSize / 2;
        const float f = std::min(1.0f, std::max(0.0f, (10 - distances[i]) / (10 - 2)));
        const u32 pixel = pixels[std::size_t(y) * kSize + std::size_t(x)];
        EXPECT_NEAR(int(pixel & 0xFF), 255 * f, 2) << "distance " << distances[i];
        EXPECT_EQ((pixel >> 8) & 0xFF, pixel & 0xFF) << "grey: white blended into black";
    }
    ExpectGolden(pixels, "fog_by_distance");
    device_->SetFog(0xFF000000u, 0, 0);
}

} // namespace
