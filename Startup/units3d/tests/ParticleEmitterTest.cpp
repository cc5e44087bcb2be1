// The ParticleEmitter unit over a stand-in of the 3D module's particle pool
// and renderer: emission at its rate with the fraction carried between
// frames, the start-time pre-run, the spawn state drawn from the engine's
// seeded generator, emission switched by Autoplay and "SetEmit", the pool
// running dry, the texture, and the export of the image callback by name.
#include <dlfcn.h>
#include <elf.h>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>
#include "Units3DFixture.h"
#include "core/VLRandomGenerator.h"
#include "units3d/VLUnitParticleEmitter.h"
#include "vlx/IVL3D.h"
#include "vlx/IVLParticle.h"
#include "vlx/IVLParticleManager.h"
#include "vlx/IVLParticleRender.h"
#include "vlx/VLRandomSequence.h"

namespace {

using namespace vlx;
using namespace vlxtest;

// A particle that keeps its start state and lives while its age is within its lifetime.
class KeptParticle : public IVLParticle {
public:
    // The emitter fills these through the setters below, and the tests read them back to check
    // each particle's spawn state.
    IVLUnitParticleEmitter* emitter = nullptr;
    float age = 0, lifetime = 0;
    u32 color = 0;
    VLVector3 velocity, position;
    float size[2] = {0, 0};

    // Each setter stores its argument and then returns 0 through the comma operator.
    int SetAge(float seconds) override { return age = seconds, 0; }
    int SetEmitter(IVLUnitParticleEmitter* e) override { return emitter = e, 0; }
    int SetLifetime(float seconds) override { return lifetime = seconds, 0; }
    int SetColor(const u32* c) override { return color = *c, 0; }
    int SetVelocity(const float* v) override { return velocity = {v[0], v[1], v[2]}, 0; }
    int SetPosition(const float* p) override { return position = {p[0], p[1], p[2]}, 0; }
    int SetSize(const float* s) override { return size[0] = s[0], size[1] = s[1], 0; }
    // Ages the particle by dt and keeps it alive while its age is at most its lifetime, so with a
    // lifetime of 1 an age of exactly 1 still counts as alive.
    bool Update(float dt) override
    {
        age += dt;
        return age <= lifetime;
    }
};

// The 3D module as the emitter meets it: a last-in first-out pool of a
// chosen size, and a renderer that keeps what it was asked to draw.
class ParticleModule : public IVL3D, public IVLParticleManager, public IVLParticleRender {
public:
    // Pointers go onto the free list in pool order, so the last entry of the pool is the first
    // handed out. The pool is never resized after this, so the pointers stay valid.
    explicit ParticleModule(int size) : pool(std::size_t(size))
    {
        for (KeptParticle& p : pool) free.push_back(&p);
    }
    // The pool owns every particle and the free list only points into it. A test that shrinks the
    // free list (resize(3)) leaves three particles to hand out.
    std::vector<KeptParticle> pool;
    std::vector<KeptParticle*> free;
    // Counts every request, refused ones too. Tests watch it change to find births, and to see the
    // one refused request that ends a frame's emission.
    int allocations = 0;
    // One entry per Render call: how many particles there were, the eye position, the blend flag
    // and the texture.
    struct Drawn {
        std::size_t count;
        float eye[3];
        bool alphaBlend;
        IVLResourceTexture* texture;
    };
    std::vector<Drawn> drawn;

    // Answers IVL3D and IVLParticleManager only. The renderer is reached through GetParticleRender
    // instead. Any other id gets null and VL_NOINTERFACE.
    int QueryInterface(const u64* id, void** out) override
    {
        if (AnswerInterface<IVL3D>(id, out, this) || AnswerInterface<IVLParticleManager>(id, out, this)) return 0;
        *out = nullptr;
        return VL_NOINTERFACE;
    }
    // Meshes, mirrors and decals are refused: the output is nulled and 1 is returned.
    int CreateMesh(const std::string&, IVLMesh** out, u32) override { return *out = nullptr, 1; }
    int CreateMirror(IVLMirror** out) override { return *out = nullptr, 1; }
    int CreateDecal(IVLDecal** out) override { return *out = nullptr, 1; }
    IVLParticleRender* GetParticleRender() override { return this; }

    // The count goes up before the empty check, so a refusal from a dry pool is counted as well.
    IVLParticle* AllocateParticle() override
    {
        ++allocations;
        if (free.empty()) return nullptr;
        KeptParticle* p = free.back();
        free.pop_back();
        return p;
    }
    // The freed particle goes back on top of the free list, so the next allocation hands it out
    // again.
    int FreeParticle(IVLParticle* p) override
    {
        free.push_back(static_cast<KeptParticle*>(p));
        return 0;
    }
    // Keeps only the list's size and copies the eye, so the record stays valid after the emitter's
    // list changes.
    int Render(const std::vector<IVLParticle*>& list, const float* eye, bool alphaBlend,
               IVLResourceTexture* texture) override
    {
        drawn.push_back({list.size(), {eye[0], eye[1], eye[2]}, alphaBlend, texture});
        return 0;
    }
    // Multiplies by the upper-left 3x3 of the matrix, reading rows at offsets 0, 4 and 8, with no
    // translation. A direction of (1,0,0) becomes (m[0], m[4], m[8]), which is what the rotation
    // test expects.
    int RotateToView(const VLMatrix4* m, float* v) override
    {
        const float* a = m->m;
        const float x = v[0], y = v[1], z = v[2];
        v[0] = a[0] * x + a[1] * y + a[2] * z;
        v[1] = a[4] * x + a[5] * y + a[6] * z;
        v[2] = a[8] * x + a[9] * y + a[10] * z;
        return 0;
    }
    // Measured against the whole pool, so it matches the emitter's count only while the free list
    // has not been shrunk.
    std::size_t Live() const { return pool.size() - free.size(); }
};

class ParticleEmitterTest : public Units3DFixture {
protected:
    // The module is added before the fixture's own set-up runs. A missing emitter class stops
    // every test here.
    void SetUp() override
    {
        core.Add(&module);
        Units3DFixture::SetUp();
        emitterClass = ClassIndex("ParticleEmitter");
        ASSERT_GE(emitterClass, 0);
    }
    void TearDown() override
    {
        // Reseeds the engine's generator to 1, so a seed a test chose (77, 5) does not reach the
        // next test.
        RandomSeed(1);
        Units3DFixture::TearDown();
    }
    VLUnitParticleEmitter* Emitter(const std::string& name = "E")
    {
        return Make<VLUnitParticleEmitter>(emitterClass, name);
    }
    // The number of particles alive after each of the frames.
    std::vector<std::size_t> Frames(VLUnitParticleEmitter* e, int frames, float dt)
    {
        std::vector<std::size_t> live;
        for (int i = 0; i < frames; ++i) {
            e->Update(dt);
            live.push_back(e->Particles().size());
        }
        return live;
    }

    // As a script sets it: any float, not a number and infinity among them.
    void SetNumber(VLUnitParticleEmitter* e, const std::string& attribute, float value)
    {
        // Writes the raw float into element 0 of the attribute, with no text parsing, so NaN and
        // infinity reach the emitter as they are.
        factory->SetAttributeElement(e->GetIndex(), Attr(e, attribute), 0, &value);
    }

    // Ten thousand particles, more than any test here asks for.
    ParticleModule module{10000};
    int emitterClass = -1;
};

TEST_F(ParticleEmitterTest, ClassDefaultsAndFaces)
{
    VLUnitParticleEmitter* e = Emitter();
    const u64 uid = VLUnitParticleEmitter::kClassUid;
    EXPECT_EQ(factory->FindClassByUid(&uid), emitterClass);
    // The default text of each scalar attribute.
    for (const auto& [attribute, text] : std::vector<std::pair<std::string, std::string>>{
             {"PartLifetime", "1"}, {"PartsPerSec", "5"}, {"Autoplay", "true"}, {"AlphaBlend", "false"},
             {"PartColor", "ffffffff"}, {"PartColorFinal", "ffffffff"}, {"StartTime", "0"}})
        EXPECT_EQ(Text(e, attribute), text) << attribute;
    // Element 1, the Y of the particle size, defaults to 0.5.
    EXPECT_EQ(Text(e, "PartSize~X~Y", 1), "0.5");
    EXPECT_GE(Attr(e, "Image"), 0);
    // Asking for the emitter interface gives back the same object, and the unit also answers as a
    // 3D display unit.
    EXPECT_EQ(QueryInterfaceT<IVLUnitParticleEmitter>(static_cast<IVLUnit*>(e)),
              static_cast<IVLUnitParticleEmitter*>(e));
    EXPECT_NE(QueryInterfaceT<IVLUnitDisplay3D>(static_cast<IVLUnit*>(e)), nullptr);
}

TEST_F(ParticleEmitterTest, TheParticlesSizeWidensTheAutoClip)
{
    vlx::VLUnitCamera* camera = MakeAutoClipCamera();
    VLUnitParticleEmitter* e = Emitter();
    // The emitter stands at depth 20 with 3 by 4 particles. The fixture's helper checks that the
    // camera's automatic clip takes them in.
    SetValues(e, "PartSize~X~Y", {"3", "4"});
    const vlx::VLVector3 position{0, 0, 20};
    e->SetPosition(&position);
    ExpectAutoClipAround(camera, 20, 10);
}

TEST_F(ParticleEmitterTest, RateCarriesTheFractionBetweenFrames)
{
    VLUnitParticleEmitter* e = Emitter();
    // Five a second at 60 frames a second: one particle every twelve frames,
    // each living one second.
    std::vector<int> births;
    std::size_t live = 0;
    // A frame counts as a birth when the module saw a new allocation request during it. At 5 a
    // second and 1/60 s a frame, 1/12 of a particle is due each frame, so only a carried fraction
    // gives exactly 12 frames between births.
    for (int frame = 0; frame < 120; ++frame) {
        const int before = module.allocations;
        live = Frames(e, 1, 1.0f / 60).back();
        if (module.allocations != before) births.push_back(frame);
    }
    // 120 frames is two seconds, so about ten births.
    ASSERT_GE(births.size(), 9u);
    for (std::size_t i = 1; i < births.size(); ++i) EXPECT_EQ(births[i] - births[i - 1], 12) << i;
    // Only the births of the last second are still alive, with a lifetime of 1: five particles.
    EXPECT_EQ(live, 5u);
    EXPECT_EQ(module.Live(), 5u);
}

TEST_F(ParticleEmitterTest, StartTimeRunsAheadInTenthsOnTheFirstUpdate)
{
    VLUnitParticleEmitter* e = Emitter();
    Set(e, "StartTime", "1");
    // One second at 5 a second is 0.5 of a particle per 0.1 s step. Particles come every second
    // step, so consecutive ones differ in age by 0.2, and the oldest is 0.9 s old.
    e->Update(0);
    // Half a particle a step: the fifth is due only if ten tenths of a float add up to a whole second.
    const std::size_t made = e->Particles().size();
    ASSERT_TRUE(made == 4u || made == 5u) << made;
    for (std::size_t i = 0; i < made; ++i)
        EXPECT_NEAR(static_cast<KeptParticle*>(e->Particles()[i])->age, 0.9f - 0.2f * float(i), 1e-5f) << i;
    // Only once per activation.
    e->Update(0);
    EXPECT_EQ(e->Particles().size(), made);
    // Disabling frees the particles. The next frame of the new activation must come back to the
    // same count as before.
    e->SetEnabled(false);
    e->SetEnabled(true);
    e->Update(0);
    EXPECT_EQ(e->Particles().size(), made);
}

TEST_F(ParticleEmitterTest, EachStepOfTheStartTimeRunsTheWholeUpdate)
{
    VLUnitParticleEmitter* e = Emitter();
    Set(e, "StartTime", "1");
    // Gives the emitter a script state and clears the fixture's missing and calls records, so each
    // OnUpdate the emitter makes is recorded.
    scripts.states.insert(e);
    scripts.missing.clear();
    scripts.calls.clear();
    e->Update(0);
    // Ten steps of a tenth of a second, then the frame itself.
    EXPECT_EQ(scripts.Of("OnUpdate").size(), 11u);
}

TEST_F(ParticleEmitterTest, AScriptThatSwitchesTheEmitterOffDuringTheStartTimeLeavesNoParticles)
{
    VLUnitParticleEmitter* e = Emitter();
    Set(e, "StartTime", "1");
    scripts.states.insert(e);
    scripts.missing.clear();
    int updates = 0;
    // The fifth OnUpdate, during the pre-run, disables the unit. That no sixth call follows shows
    // the pre-run stops there, and the disable frees every particle made so far.
    scripts.onCall = [&](vlx::VLUnit* unit, const std::string& name) {
        if (name == "OnUpdate" && ++updates == 5) unit->SetEnabled(false);
    };
    e->Update(0);
    EXPECT_EQ(updates, 5);
    EXPECT_TRUE(e->Particles().empty());
    EXPECT_EQ(module.Live(), 0u);
}

TEST_F(ParticleEmitterTest, AHugeStartTimeRunsNoLongerThanALife)
{
    VLUnitParticleEmitter* e = Emitter();
    // Particles born more than one lifetime (1 s) before the first frame would already be dead. At
    // 5 a second, about five allocations cover the whole pre-run.
    Set(e, "StartTime", "1e9");
    e->Update(0);
    EXPECT_LE(module.allocations, 6);
    EXPECT_GE(e->Particles().size(), 4u);
}

// Particles that never die (a lifetime that is no number or infinite) or
// live longer than a float step of 0.1 s can lower: the start time runs
// ahead at most 1000 steps, so the first frame ends.
TEST_F(ParticleEmitterTest, TheStartTimeOfLongLivedParticlesRunsAtMostAThousandSteps)
{
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        float lifetime, startTime;
        std::size_t updates; // the steps and the frame itself
    } rows[] = {{nan, 1e30f, 1001}, {inf, inf, 1001}, {1e7f, 1e7f, 1001}, {inf, 1, 11}};
    for (const auto& row : rows) {
        VLUnitParticleEmitter* e = Emitter();
        Set(e, "PartsPerSec", "1");
        SetNumber(e, "PartLifetime", row.lifetime);
        SetNumber(e, "StartTime", row.startTime);
        scripts.states.insert(e);
        scripts.missing.clear();
        scripts.calls.clear();
        e->Update(0);
        EXPECT_EQ(scripts.Of("OnUpdate").size(), row.updates) << row.lifetime << ", " << row.startTime;
        // The script state is removed and the emitter released before the next row, so each row
        // counts only its own calls.
        scripts.states.erase(e);
        e->Release();
    }
}

// Rates at the float's ends: one past the int range takes what the pool
// gives, one that is no number or below the range emits nothing, and
// neither leaves a debt for the frames after.
TEST_F(ParticleEmitterTest, RatesAtTheFloatsEndsEmitWhatThePoolGivesOrNothing)
{
    // Only three particles are left to hand out.
    module.free.resize(3);
    const struct {
        float rate;
        std::size_t made;
    } rows[] = {{1e38f, 3}, {INFINITY, 3}, {3e9f, 3}, {-INFINITY, 0}, {-1e38f, 0}, {std::nanf(""), 0}};
    for (const auto& row : rows) {
        VLUnitParticleEmitter* e = Emitter();
        Set(e, "PartLifetime", "10");
        SetNumber(e, "PartsPerSec", row.rate);
        e->Update(1);
        EXPECT_EQ(e->Particles().size(), row.made) << row.rate;
        // Rate 0 followed by half a second: any leftover debt from the first frame would show up
        // as a new allocation.
        Set(e, "PartsPerSec", "0");
        const int allocations = module.allocations;
        e->Update(0.5f);
        EXPECT_EQ(module.allocations, allocations) << row.rate;
        // Releasing the emitter returns its particles, so the free list is back at three.
        e->Release();
        EXPECT_EQ(module.free.size(), 3u) << row.rate;
    }
}

TEST_F(ParticleEmitterTest, SpawnStateFromTheSeededGenerator)
{
    VLUnitParticleEmitter* e = Emitter();
    SetValues(e, "PartDirection~X~Y~Z", {"1", "2", "3"});
    SetValues(e, "PartDirectionDelta~X~Y~Z", {"2", "4", "8"});
    SetValues(e, "PositionDelta~X~Y~Z", {"10", "20", "30"});
    // Size Y is 2 with a spread of 1, so h lies between 1.5 and 2.5.
    SetValues(e, "PartSize~X~Y", {"1", "2"});
    SetValues(e, "PartSizeDelta~X~Y", {"0.5", "1"});
    SetValues(e, "Position~X~Y~Z", {"100", "200", "300"});
    Set(e, "PartColor", "80402010");
    Set(e, "PartLifetime", "3");
    Set(e, "PartsPerSec", "1");
    // The emitter's single particle draws its values from this seed.
    RandomSeed(77);
    e->Update(1);
    ASSERT_EQ(e->Particles().size(), 1u);
    auto* p = static_cast<KeptParticle*>(e->Particles()[0]);
    VLRandomSequence same(77);
    // Maps each draw to the range [-0.5, 0.5]. The draws come in order: velocity x, y, z, then
    // position offset x, y, z, then width and height. A draw of 32767 gives 0.5, so vx = 1 + 0.5 *
    // 2 = 2.
    auto r = [&] { return float(same.Next()) / 32767.0f - 0.5f; };
    const float vx = 1 + r() * 2, vy = 2 + r() * 4, vz = 3 + r() * 8;
    const float ox = r() * 10, oy = r() * 20, oz = r() * 30;
    const float w = 1 + r() * 0.5f, h = 2 + r() * 1;
    EXPECT_EQ(p->emitter, static_cast<IVLUnitParticleEmitter*>(e));
    // A particle born in a one-second frame comes out aged by that whole second.
    EXPECT_FLOAT_EQ(p->age, 1.0f);
    EXPECT_FLOAT_EQ(p->lifetime, 3.0f);
    EXPECT_EQ(p->color, 0x80402010u);
    EXPECT_FLOAT_EQ(p->velocity.x, vx);
    EXPECT_FLOAT_EQ(p->velocity.y, vy);
    EXPECT_FLOAT_EQ(p->velocity.z, vz);
    EXPECT_FLOAT_EQ(p->position.x, 100 + ox);
    EXPECT_FLOAT_EQ(p->position.y, 200 + oy);
    EXPECT_FLOAT_EQ(p->position.z, 300 + oz);
    EXPECT_FLOAT_EQ(p->size[0], w);
    EXPECT_FLOAT_EQ(p->size[1], h);
}

TEST_F(ParticleEmitterTest, DirectionAndSpreadTurnWithTheUnit)
{
    VLUnitParticleEmitter* e = Emitter();
    SetValues(e, "PartDirection~X~Y~Z", {"1", "0", "0"});
    SetValues(e, "PositionDelta~X~Y~Z", {"0", "0", "4"});
    Set(e, "PartsPerSec", "1");
    // A quarter turn about y: the rows of the rotation matrix take x to z and z to -x.
    const VLVector3 quarter{0, VL_PI / 2, 0};
    e->SetRotation(&quarter);
    RandomSeed(5);
    e->Update(1);
    ASSERT_EQ(e->Particles().size(), 1u);
    auto* p = static_cast<KeptParticle*>(e->Particles()[0]);
    VLRandomSequence same(5);
    // Skips the three velocity draws and the x and y offset draws, so the next draw is the z
    // offset, the only spread that is not zero.
    for (int i = 0; i < 5; ++i) same.Next();
    const float oz = (float(same.Next()) / 32767.0f - 0.5f) * 4;
    VLMatrix4 m;
    MatrixFromEuler(m, *e->GetRotation());
    // The direction (1,0,0) turned by the unit's rotation is the matrix's first column.
    EXPECT_NEAR(p->velocity.x, m.m[0], 1e-6f);
    EXPECT_NEAR(p->velocity.y, m.m[4], 1e-6f);
    EXPECT_NEAR(p->velocity.z, m.m[8], 1e-6f);
    // A quarter turn about y puts the unit x direction wholly on the z axis.
    EXPECT_NEAR(std::fabs(p->velocity.z), 1.0f, 1e-5f);
    // The offset (0, 0, oz) turns into the third column scaled by oz.
    EXPECT_NEAR(p->position.x, m.m[2] * oz, 1e-5f);
    EXPECT_NEAR(p->position.z, m.m[10] * oz, 1e-5f);
}

TEST_F(ParticleEmitterTest, AutoplayAndSetEmit)
{
    VLUnitParticleEmitter* e = Emitter();
    Set(e, "Autoplay", "false");
    Set(e, "PartsPerSec", "1");
    Set(e, "PartLifetime", "10");
    // Re-enabling applies Autoplay false, so no particles come.
    e->SetEnabled(false);
    e->SetEnabled(true);
    EXPECT_EQ(Frames(e, 3, 1).back(), 0u);
    lua_State* L = ScriptFor(e);
    EXPECT_EQ(Run(L, "u.SetEmit(true)"), "");
    // Two one-second frames at one a second give two particles, and the lifetime of 10 keeps both
    // alive.
    EXPECT_EQ(Frames(e, 2, 1).back(), 2u);
    // Live particles live on after emission stops.
    EXPECT_EQ(Run(L, "u.SetEmit(false)"), "");
    EXPECT_EQ(Frames(e, 1, 0.5f).back(), 2u);
    EXPECT_EQ(Run(L, "u.SetEmit(true)"), "");
    EXPECT_TRUE(e->IsEmitting());
    // A call with the wrong number of arguments is reported and leaves emission as it was.
    for (const char* call : {"u.SetEmit()", "u.SetEmit(false, 1)"}) {
        reports.clear();
        Run(L, call);
        EXPECT_TRUE(Reported("Invalid number of arguments")) << call;
        EXPECT_TRUE(e->IsEmitting()) << call;
    }
    // The string is not true, so emission turns off.
    EXPECT_EQ(Run(L, "u.SetEmit('yes')"), "");
    EXPECT_FALSE(e->IsEmitting());
    // Disabling frees every particle; enabling again goes back to Autoplay.
    EXPECT_EQ(Run(L, "u.SetEmit(true)"), "");
    Frames(e, 1, 1);
    EXPECT_GT(module.Live(), 0u);
    e->SetEnabled(false);
    EXPECT_EQ(module.Live(), 0u);
    EXPECT_TRUE(e->Particles().empty());
    e->SetEnabled(true);
    EXPECT_FALSE(e->IsEmitting());
}

TEST_F(ParticleEmitterTest, AnEmptyPoolStopsTheFrameAndKeepsNoDebt)
{
    // Three particles are available, 10 are due in the frame, and the fourth request is refused.
    module.free.resize(3);
    VLUnitParticleEmitter* e = Emitter();
    Set(e, "PartsPerSec", "10");
    Set(e, "PartLifetime", "10");
    e->Update(1);
    EXPECT_EQ(e->Particles().size(), 3u);
    EXPECT_EQ(module.allocations, 4) << "the first refusal ends the frame's emission";
    // Half a particle is due: the seven that found no room are not owed.
    e->Update(0.05f);
    EXPECT_EQ(module.allocations, 4);
    e->SetEnabled(false);
    EXPECT_EQ(module.free.size(), 3u);
}

TEST_F(ParticleEmitterTest, DrawsItsParticlesThroughTheActiveCamera)
{
    VLUnitParticleEmitter* e = Emitter();
    Set(e, "AlphaBlend", "true");
    e->Draw();
    EXPECT_TRUE(module.drawn.empty()) << "nothing to draw yet";
    Frames(e, 1, 1);
    e->Draw();
    // With particles but no active camera, nothing reaches the renderer.
    EXPECT_TRUE(module.drawn.empty()) << "no active camera";
    MakeCamera("Eye", {1, 2, -10}, {0, 0, 0});
    e->Draw();
    ASSERT_EQ(module.drawn.size(), 1u);
    // The defaults, 5 a second for one second, give five particles. The eye is the camera's
    // position, and the null texture follows from setting no Image.
    EXPECT_EQ(module.drawn[0].count, 5u);
    EXPECT_EQ(std::vector<float>(module.drawn[0].eye, module.drawn[0].eye + 3), (std::vector<float>{1, 2, -10}));
    EXPECT_TRUE(module.drawn[0].alphaBlend);
    EXPECT_EQ(module.drawn[0].texture, nullptr);
}

TEST_F(ParticleEmitterTest, ImageLoadsWhileActive)
{
    const std::string path = WriteImage("spark.tga", Filled(4, 4, 0xFFFF8000u));
    VLUnitParticleEmitter* e = Emitter();
    Set(e, "Image", path);
    // The texture loads as soon as Image is set on an active emitter, goes with deactivation and
    // comes back with activation.
    EXPECT_NE(e->Texture(), nullptr);
    e->SetEnabled(false);
    EXPECT_EQ(e->Texture(), nullptr);
    e->SetEnabled(true);
    EXPECT_NE(e->Texture(), nullptr);
    // A path that WriteImage never wrote leaves no texture.
    Set(e, "Image", "ab");
    EXPECT_EQ(e->Texture(), nullptr);
}

TEST_F(ParticleEmitterTest, CrossAndPickOnlyInTheEditor)
{
    VLUnitParticleEmitter* played = Emitter("Played");
    played->Draw();
    EXPECT_TRUE(device3D.lines.empty());
    EXPECT_EQ(played->Editor(), nullptr);
    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 0, -10}, {0, 0, 0});
    const int centre[2] = {400, 300};
    // Outside the editor there is no cross, no editor and no pick.
    EXPECT_FALSE(played->Pick(centre, nullptr, camera));

    core.SetEditorMode(true);
    VLUnitParticleEmitter* edited = Emitter("Edited");
    EXPECT_NE(edited->Editor(), nullptr);
    const VLVector3 place{1, 2, 3};
    edited->SetPosition(&place);
    edited->Draw();
    ASSERT_EQ(device3D.lines.size(), 3u);
    // Each line of the cross runs one unit either side of the position along one axis, in x, then
    // y, then z.
    EXPECT_EQ(device3D.lines[0].first, (std::vector<float>{0, 2, 3, 2, 2, 3}));
    EXPECT_EQ(device3D.lines[1].first, (std::vector<float>{1, 1, 3, 1, 3, 3}));
    EXPECT_EQ(device3D.lines[2].first, (std::vector<float>{1, 2, 2, 1, 2, 4}));
    for (const auto& line : device3D.lines) EXPECT_EQ(line.second, 0xFFC0C0FFu);
    const VLVector3 origin{0, 0, 0};
    edited->SetPosition(&origin);
    float distance = -1;
    // The camera at z = -10 looks at the origin, so the centre pixel hits the emitter 10 away, and
    // a corner pixel misses it.
    EXPECT_TRUE(edited->Pick(centre, &distance, camera));
    EXPECT_NEAR(distance, 10.0f, 1e-3f);
    const int corner[2] = {10, 10};
    EXPECT_FALSE(edited->Pick(corner, nullptr, camera));
    // Playing in the editor does not stop the emitter's pick.
    core.SetActivation(1);
    EXPECT_TRUE(edited->Pick(centre, nullptr, camera));
    core.SetActivation(0);
}

// The symbols of the program's dynamic symbol table.
std::vector<std::string> DynamicSymbols(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(in ? std::size_t(in.tellg()) : 0);
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    std::vector<std::string> names;
    // The offset is checked first, then the size against what is left, so offset plus size cannot
    // overflow.
    auto fits = [&](std::size_t offset, std::size_t size) { return offset <= bytes.size() && size <= bytes.size() - offset; };
    if (!fits(0, sizeof(Elf64_Ehdr))) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    for (int i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section, strings;
        const std::size_t at = header.e_shoff + std::size_t(i) * header.e_shentsize;
        if (!fits(at, sizeof section)) break;
        std::memcpy(&section, bytes.data() + at, sizeof section);
        if (section.sh_type != SHT_DYNSYM) continue;
        const std::size_t stringsAt = header.e_shoff + std::size_t(section.sh_link) * header.e_shentsize;
        if (!fits(stringsAt, sizeof strings)) break;
        std::memcpy(&strings, bytes.data() + stringsAt, sizeof strings);
        for (std::size_t s = 0; s + 1 <= section.sh_size / sizeof(Elf64_Sym); ++s) {
            Elf64_Sym symbol;
            if (!fits(section.sh_offset + s * sizeof symbol, sizeof symbol)) break;
            std::memcpy(&symbol, bytes.data() + section.sh_offset + s * sizeof symbol, sizeof symbol);
            const std::size_t name = strings.sh_offset + symbol.st_name;
            // Undefined entries are imports, not exports, so they are skipped.
            if (symbol.st_shndx == SHN_UNDEF || !fits(name, 1)) continue;
            // strnlen stops at the end of the file when a name has no terminator.
            names.emplace_back(bytes.data() + name, strnlen(bytes.data() + name, bytes.size() - name));
        }
    }
    return names;
}

TEST(ParticleEmitterExport, ImageCallbackIsFoundByNameInTheProgram)
{
    // The callback's mangled name, looked up exactly as written.
    const char* mangled = "_ZN3vlx21VLUnitParticleEmitter18SetUpdatePathImageEPNS_10IVLUnknownE";
    // A program linked as the host is finds it by name at run time...
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(dlsym(self, mangled), reinterpret_cast<void*>(&VLUnitParticleEmitter::SetUpdatePathImage));
    dlclose(self);
    // ...and the host program defines it among its exports.
    const std::string program = std::string(VELMORA_BIN_DIR) + "/Startup";
    ASSERT_TRUE(std::ifstream(program).good()) << program;
    const std::vector<std::string> symbols = DynamicSymbols(program);
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), mangled), symbols.end());
}

} // namespace
