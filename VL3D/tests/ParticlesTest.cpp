// The 3D module's particles: the shared pool, one particle's motion and
// colour fade, and the quads the renderer hands to the device.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "MeshFixture.h"
#include "VL3D.h"
#include "VL3DParticle.h"
#include "VL3DParticleManager.h"
#include "VL3DParticleRender.h"
#include "vlx/IVLParticleManager.h"
#include "vlx/IVLParticleRender.h"
#include "vlx/IVLUnitParticleEmitter.h"

namespace {

using namespace vlx;

// The emitter's shared parameters as a particle reads them.
class FakeEmitter : public IVLUnitParticleEmitter {
public:
    // Fields a particle reads through the getters below; the defaults give no gravity, no size
    // change, no fades and a final colour of all ones.
    float gravity[3] = {0, 0, 0};
    float sizeChange[2] = {0, 0};
    float fadeIn = 0, fadeOut = 0;
    u32 finalColor = 0xFFFFFFFFu;

    int QueryInterface(const u64*, void** out) override
    {
        *out = nullptr;
        return VL_NOINTERFACE;
    }
    int StartEmission() override { return 0; }
    int StopEmission() override { return 0; }
    const float* GetGravity() override { return gravity; }
    const float* GetSizeChange() override { return sizeChange; }
    float GetFadeInTime() override { return fadeIn; }
    float GetFadeOutTime() override { return fadeOut; }
    const u32* GetFinalColor() override { return &finalColor; }
};

// A particle of the given life and colours, aged to the given time in one update.
VL3DParticle Aged(FakeEmitter& emitter, float lifetime, u32 start, float age)
{
    // The particle is built outside any pool, and a single Update covers the whole age, which must
    // leave it alive; the caller gets a copy.
    VL3DParticle p(0);
    p.SetEmitter(&emitter);
    p.SetLifetime(lifetime);
    p.SetColor(&start);
    p.SetAge(0);
    EXPECT_TRUE(p.Update(age));
    return p;
}

// The pool hands out from its highest index down, and a freed particle is the next one handed out.
TEST(ParticlePool, HandsOutLastInFirstOutAndRunsDry)
{
    VL3DParticleManager pool;
    auto* first = static_cast<VL3DParticle*>(pool.AllocateParticle());
    auto* second = static_cast<VL3DParticle*>(pool.AllocateParticle());
    EXPECT_EQ(first->PoolIndex(), 9999);
    EXPECT_EQ(second->PoolIndex(), 9998);
    EXPECT_EQ(pool.FreeParticle(first), 0);
    EXPECT_EQ(pool.AllocateParticle(), first);
    // first and second are out, so kPoolSize - 2 more allocations take every entry and the next
    // call gets null.
    for (int i = 2; i < IVLParticleManager::kPoolSize; ++i) ASSERT_NE(pool.AllocateParticle(), nullptr) << i;
    EXPECT_EQ(pool.AllocateParticle(), nullptr);
    EXPECT_EQ(pool.FreeCount(), 0);
    EXPECT_EQ(pool.FreeParticle(second), 0);
    EXPECT_EQ(pool.AllocateParticle(), second);
}

// Each refused free answers 1 and changes nothing: a second free of a, a particle built outside
// the pool, null, and an address a pointer's width into b's record.
TEST(ParticlePool, RefusesSecondFreesAndForeignParticles)
{
    VL3DParticleManager pool;
    IVLParticle* a = pool.AllocateParticle();
    IVLParticle* b = pool.AllocateParticle();
    ASSERT_EQ(pool.FreeParticle(a), 0);
    EXPECT_EQ(pool.FreeParticle(a), 1);
    VL3DParticle stranger(3);
    EXPECT_EQ(pool.FreeParticle(&stranger), 1);
    EXPECT_EQ(pool.FreeParticle(nullptr), 1);
    // An address inside b's record is no particle of its own.
    EXPECT_EQ(pool.FreeParticle(reinterpret_cast<IVLParticle*>(reinterpret_cast<char*>(b) + sizeof(void*))), 1);
    // Of the two particles out, only a's first free counted.
    EXPECT_EQ(pool.FreeCount(), IVLParticleManager::kPoolSize - 1);
    // The refused frees left one entry for a: it is handed out once, then others.
    EXPECT_EQ(pool.AllocateParticle(), a);
    EXPECT_NE(pool.AllocateParticle(), a);
    EXPECT_EQ(pool.FreeParticle(b), 0);
}

TEST(Particle, ColourThroughItsLife)
{
    struct Case {
        const char* what;
        float lifetime, fadeIn, fadeOut, age;
        u32 start, final, expected;
    } cases[] = {
        {"no fades: halfway at half life", 2, 0, 0, 1, 0xFF204060u, 0x80A0C0E0u, 0xC06080A0u},
        {"falling channels truncate toward the start", 2, 0, 0, 1, 0xFFFFFFFFu, 0x00000001u, 0x80808080u},
        {"fade-out of the final alpha", 2, 0, 0.5f, 1.75f, 0xFFFFFFFFu, 0xC8102030u, 0x64102030u},
        {"end of the middle band is the final colour", 2, 0, 0.5f, 1.5f, 0xFF000000u, 0xC8102030u, 0xC8102030u},
        {"fade-in of the start alpha", 2, 1, 0, 0.25f, 0xC8405060u, 0xFF000000u, 0x32405060u},
        {"no middle band left: final colour", 1, 0.5f, 0.5f, 0.5f, 0xFF000000u, 0x80FF00FFu, 0x80FF00FFu},
        // Fade times a script set to the infinities.
        {"fade-in of minus infinity: the band has no share", 2, -INFINITY, 0, 1, 0xFF000000u, 0x80FF00FFu,
         0x80FF00FFu},
        {"endless fade-in starts unseen", 2, INFINITY, 0, 1, 0xC8405060u, 0xFF000000u, 0x00405060u},
        {"endless fade-out is never seen", 2, 0, INFINITY, 1, 0xFF000000u, 0xC8102030u, 0x00102030u},
    };
    // Worked case, no fades: at age 1 of lifetime 2 each channel is halfway, so alpha 0xFF toward
    // 0x80 gives 191.5, kept at 192 (0xC0) because a falling channel truncates toward its start,
    // and red 0x20 toward 0xA0 gives 0x60. With a fade-out of 0.5 the final alpha 0xC8 (200) is
    // halved halfway through it, giving 0x64; with a fade-in of 1 the start alpha 200 reaches a
    // quarter, 0x32, at age 0.25.
    for (const Case& c : cases) {
        FakeEmitter emitter;
        emitter.fadeIn = c.fadeIn;
        emitter.fadeOut = c.fadeOut;
        emitter.finalColor = c.final;
        EXPECT_EQ(Aged(emitter, c.lifetime, c.start, c.age).Color(), c.expected) << c.what;
    }
}

TEST(Particle, MovesUnderGravityAndGrowsOverItsLife)
{
    FakeEmitter emitter;
    emitter.gravity[1] = -10;
    emitter.sizeChange[0] = 4;
    emitter.sizeChange[1] = -2;
    VL3DParticle p(0);
    p.SetEmitter(&emitter);
    p.SetLifetime(2);
    const float at[3] = {1, 2, 3}, v[3] = {2, 0, -1}, size[2] = {1, 1};
    p.SetPosition(at);
    p.SetVelocity(v);
    p.SetSize(size);
    // One update of 0.5 s: velocity y goes from 0 to -5, position y drops by half of 10 times
    // 0.25, that is 1.25, and x and z move by velocity times 0.5. The size change is the whole
    // change over the lifetime of 2, so a quarter of it applies: width 1 + 4/4 = 2, height 1 - 2/4
    // = 0.5.
    ASSERT_TRUE(p.Update(0.5f));
    EXPECT_FLOAT_EQ(p.Position()[0], 2.0f);
    EXPECT_FLOAT_EQ(p.Position()[1], 2.0f - 1.25f);
    EXPECT_FLOAT_EQ(p.Position()[2], 2.5f);
    EXPECT_FLOAT_EQ(p.Velocity()[1], -5.0f);
    EXPECT_FLOAT_EQ(p.Size()[0], 2.0f);
    EXPECT_FLOAT_EQ(p.Size()[1], 0.5f);
}

TEST(Particle, DiesUnchangedPastItsLifetime)
{
    FakeEmitter emitter;
    emitter.gravity[0] = 5;
    emitter.sizeChange[0] = 1;
    VL3DParticle p = Aged(emitter, 1, 0xFF808080u, 0.5f);
    EXPECT_TRUE(p.Update(0.5f)); // age 1.0 is not past 1.0
    const float x = p.Position()[0], w = p.Size()[0];
    const u32 colour = p.Color();
    // Past the lifetime Update answers false and leaves position, size and colour as the last live
    // update set them.
    EXPECT_FALSE(p.Update(0.25f));
    EXPECT_EQ(p.Position()[0], x);
    EXPECT_EQ(p.Size()[0], w);
    EXPECT_EQ(p.Color(), colour);
}

TEST(Particle, ZeroLifetimeKeepsFiniteSizes)
{
    FakeEmitter emitter;
    emitter.sizeChange[0] = 1;
    // A lifetime of 0 still has the size change spread over it; the width must come out finite.
    VL3DParticle p = Aged(emitter, 0, 0xFFFFFFFFu, 0);
    EXPECT_TRUE(std::isfinite(p.Size()[0]));
}

// A device whose view matrix the test chooses.
class ViewDevice : public vl3dtest::RecordingDevice {
public:
    // Identity by default; a test overwrites it in place to turn the view.
    VLFloat16 view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const VLFloat16* GetTransform(int kind) override
    {
        return kind == VL_TRANSFORM_VIEW ? &view : RecordingDevice::GetTransform(kind);
    }
};

class ParticleRenderTest : public ::testing::Test {
protected:
    // The device and graphic go on the core before the module is created, and the module then runs
    // Init 1 and 2 before the renderer and pool are taken from it.
    void SetUp() override
    {
        core.Add(&device);
        core.Add(&graphic);
        info.core = &core;
        module = DllCreateModule(&info);
        core.Add(module);
        module->Init(1);
        module->Init(2);
        render = QueryInterfaceT<IVL3D>(module)->GetParticleRender();
        manager = QueryInterfaceT<IVLParticleManager>(module);
    }
    void TearDown() override
    {
        module->Release(3);
        DllCloseModule();
    }
    // Takes a particle from the module's pool, gives it the fake emitter and a lifetime of 10, and
    // runs Update(0) so its state is computed before drawing without ageing it.
    IVLParticle* Make(const float* at, float width, float height, u32 colour)
    {
        IVLParticle* p = manager->AllocateParticle();
        p->SetEmitter(&emitter);
        p->SetLifetime(10);
        p->SetColor(&colour);
        p->SetPosition(at);
        const float size[2] = {width, height};
        p->SetSize(size);
        p->Update(0);
        return p;
    }

    vlxtest::FakeCore core;
    ViewDevice device;
    vl3dtest::TextureGraphic graphic;
    FakeEmitter emitter;
    VLModuleCreateInfo info{};
    IVLModuleExt* module = nullptr;
    IVLParticleRender* render = nullptr;
    IVLParticleManager* manager = nullptr;
};

TEST_F(ParticleRenderTest, ModuleAnswersThePoolAndOneRendererPerProject)
{
    void* out = nullptr;
    const u64 id = VLID_IVLParticleManager;
    ASSERT_EQ(module->QueryInterface(&id, &out), 0);
    // The pool the module answers is the VL3DParticleManager singleton, and the factory gives back
    // the same renderer on each call.
    EXPECT_EQ(out, static_cast<IVLParticleManager*>(VL3DParticleManager::Instance()));
    IVL3D* factory = QueryInterfaceT<IVL3D>(module);
    EXPECT_EQ(factory->GetParticleRender(), render);
    const float at[3] = {5, 5, 5};
    render->Render({Make(at, 1, 1, 0xFFFFFFFFu)}, at, false, nullptr);
    module->Release(2);
    module->Init(2);
    // A new renderer: its vertex room starts empty again.
    auto* fresh = static_cast<VL3DParticleRender*>(factory->GetParticleRender());
    EXPECT_EQ(fresh->Vertices()[0].x, 0.0f);
}

TEST_F(ParticleRenderTest, QuadsFaceTheViewInListOrder)
{
    const float a[3] = {1, 2, 3}, b[3] = {-4, 0, 8};
    // Two particles in one list make one draw of eight vertices, four per particle in list order.
    render->Render({Make(a, 2, 4, 0x80112233u), Make(b, 1, 1, 0xFF445566u)}, nullptr, true, nullptr);
    ASSERT_EQ(device.userDraws.size(), 1u);
    const auto& draw = device.userDraws[0];
    ASSERT_EQ(draw.vertices.size(), 8u);
    EXPECT_EQ(draw.stride, 36u);
    // Under the identity view the quad's horizontal axis runs toward -x.
    const float corners[4][3] = {{2, 4, 3}, {0, 4, 3}, {2, 0, 3}, {0, 0, 3}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        const VLVertex& v = draw.vertices[i];
        EXPECT_EQ(std::vector<float>({v.x, v.y, v.z}), std::vector<float>(corners[i], corners[i] + 3)) << i;
        EXPECT_EQ(std::vector<float>({v.nx, v.ny, v.nz}), std::vector<float>({0, 0, -1})) << i;
        EXPECT_EQ(std::vector<float>({v.u, v.v}), std::vector<float>(uv[i], uv[i] + 2)) << i;
        EXPECT_EQ(v.colour, 0x80112233u);
        EXPECT_EQ(draw.vertices[4 + i].colour, 0xFF445566u);
    }
    EXPECT_FLOAT_EQ(draw.vertices[4].x, -3.5f);
    // Each quad's indices are 2, 1, 0 then 2, 3, 1, moved on by 4 for the next particle.
    EXPECT_EQ(draw.indices, (std::vector<u16>{2, 1, 0, 2, 3, 1, 6, 5, 4, 6, 7, 5}));
    // With the flag true and no texture the particles are depth tested but write no depth, blend,
    // and are unlit with no texture stage.
    EXPECT_EQ(draw.states.depthTest, 1);
    EXPECT_EQ(draw.states.depthWrite, 0);
    EXPECT_EQ(draw.states.alphaBlend, 1);
    EXPECT_EQ(draw.states.lighting, 0);
    EXPECT_EQ(draw.states.textureCount, 0);
    EXPECT_EQ(std::memcmp(draw.world.m, VLMatrix4().m, sizeof draw.world.m), 0);
}

TEST_F(ParticleRenderTest, TexturedOpaqueParticlesWriteDepthAndBindTheTexture)
{
    IVLResourceTexture* texture = nullptr;
    ASSERT_EQ(graphic.LoadTexture("spark.tga", nullptr, &texture, false), 0);
    const float at[3] = {0, 0, 0};
    // With the flag false and a texture, the draw writes depth, does not blend and binds the
    // texture at stage 0.
    render->Render({Make(at, 1, 1, 0xFFFFFFFFu)}, at, false, texture);
    ASSERT_EQ(device.userDraws.size(), 1u);
    EXPECT_EQ(device.userDraws[0].states.depthWrite, 1);
    EXPECT_EQ(device.userDraws[0].states.alphaBlend, 0);
    EXPECT_EQ(device.userDraws[0].states.textureCount, 1);
    // The standard shaders: the per-pixel lighting ones would light the quads
    // by the normal-map lights near them, with lighting off and no tangents.
    EXPECT_EQ(device.userDraws[0].states.shaderVariant, VL_SHADER_STANDARD);
    ASSERT_FALSE(graphic.bound.empty());
    EXPECT_EQ(graphic.bound.back().at(0), "spark.tga");
    texture->Release();
}

TEST_F(ParticleRenderTest, AxesComeFromTheViewColumns)
{
    // A view turned a quarter about y, its columns holding the camera's axes.
    const VLFloat16 turned = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
    std::memcpy(device.view, turned, sizeof turned);
    const float at[3] = {0, 0, 0};
    render->Render({Make(at, 2, 2, 0xFFFFFFFFu)}, at, false, nullptr);
    const VLVertex& v0 = device.userDraws.at(0).vertices.at(0);
    // R = -(V0, V4, V8) = (0, 0, 1); U = (V1, V5, V9) = (0, 1, 0); N = -(V2, V6, V10) = (-1, 0, 0).
    EXPECT_EQ(std::vector<float>({v0.x, v0.y, v0.z}), std::vector<float>({0, 1, -1}));
    EXPECT_EQ(std::vector<float>({v0.nx, v0.ny, v0.nz}), std::vector<float>({-1, 0, 0}));
}

TEST_F(ParticleRenderTest, RotateToViewUsesTheRows)
{
    VLMatrix4 m;
    const float rows[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    std::memcpy(m.m, rows, sizeof rows);
    float v[3] = {1, 10, 100};
    EXPECT_EQ(render->RotateToView(&m, v), 0);
    // Each result is the dot of v with one row of the upper 3x3: 1 + 20 + 300 = 321, 4 + 50 + 600
    // = 654, 7 + 80 + 900 = 987; the last row, 10, 11, 12, adds nothing.
    EXPECT_EQ(std::vector<float>(v, v + 3), std::vector<float>({321, 654, 987}));
}

TEST_F(ParticleRenderTest, AListLongerThanThePoolDrawsOnlyThePoolsRoom)
{
    const float at[3] = {0, 0, 0};
    IVLParticle* p = Make(at, 1, 1, 0xFFFFFFFFu);
    // The same particle repeated kPoolSize + 5 times: the renderer stops at the pool's room, four
    // vertices and six indices per particle, and still makes one draw.
    const std::vector<IVLParticle*> list(IVLParticleManager::kPoolSize + 5, p);
    render->Render(list, at, false, nullptr);
    ASSERT_EQ(device.userDraws.size(), 1u);
    EXPECT_EQ(device.userDraws[0].vertices.size(), std::size_t(4 * IVLParticleManager::kPoolSize));
    EXPECT_EQ(device.userDraws[0].indices.size(), std::size_t(6 * IVLParticleManager::kPoolSize));
}

} // namespace
