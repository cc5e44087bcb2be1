// 10,000 live particles from 20 ParticleEmitter units, each emitting 500 a
// second for a life of one second, updated and drawn every frame at a fixed
// step of 1/60 s through the 3D module's pool and renderer, against a device
// that accepts the draws and does nothing: the figures are the emitters' and
// the module's own work. 120 warm-up frames fill the pool's steady state,
// then 300 timed frames. Prints the mean and p95 frame time, the mean update
// and draw times, the live particles and the heap allocations per
// steady-state frame (goal: none).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include "BenchTiming.h"
#include "HeapCount.h"
#include "files/VLSerialize.h"
#include "scene/VLSceneManager.h"
#include "tests/support/FakeCore.h"
#include "tests/support/RecordingGraphicDevice.h"
#include "tests/support/RecordingLog.h"
#include "units/VLUnitFactory.h"
#include "units3d/RegisterUnits3D.h"
#include "units3d/VLUnitCamera.h"
#include "units3d/VLUnitParticleEmitter.h"
#include "vlx/VLModuleCreateInfo.h"
#include "vlx/IVLModuleExt.h"

// The module's entry points are linked in directly; the module is created on the fake core and
// closed at the end.
extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

using namespace vlx;

namespace {

// Twenty emitters at 500 particles a second with a one-second life keep about 500 each alive,
// about 10,000 in all.
constexpr int kEmitters = 20;
constexpr int kWarmUpFrames = 120;
constexpr int kFrames = 300;
constexpr float kStep = 1.0f / 60;

// Returns nullptr if creation fails. Marking the parent active and then calling UpdateActive makes
// the unit itself active.
VLUnit* MakeActive(VLUnitFactory* factory, const char* className)
{
    VLUnit* unit = nullptr;
    if (factory->CreateUnitOfClass(factory->FindClassByName(className), &unit, 0, 0, 0) != 0 || !unit) return nullptr;
    unit->SetParentActive(true);
    unit->UpdateActive();
    return unit;
}

// Sets one element of an attribute by name from text; element 1 of "Gravity~X~Y~Z" is Y.
void Set(VLUnitFactory* factory, VLUnit* unit, const char* attribute, int element, const char* text)
{
    factory->SetAttributeFromText(unit->GetIndex(), factory->FindAttribute(unit->GetClassIndex(), attribute), element,
                                  text, false);
}

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

} // namespace

int main()
{
    // Records this thread as the main thread that g_mainAllocations counts for.
    g_mainThread = pthread_self();
    vlxtest::FakeCore core;
    vlxtest::RecordingGraphicDevice device;
    vlxtest::RecordingLog log;
    VLSerialize serialize;
    VLSceneManager scene;
    // Each provider is added to the core before any Init call.
    core.Add(&device);
    core.Add(&log);
    core.Add(&serialize);
    core.Add(&scene);
    serialize.Init(0);
    serialize.Init(1);
    VLModuleCreateInfo info{};
    info.core = &core;
    IVLModuleExt* module = DllCreateModule(&info);
    core.Add(module);
    module->Init(1);
    module->Init(2);
    RegisterUnits3D();
    auto* factory = new VLUnitFactory();
    core.Add(factory);
    factory->Init(0);
    factory->Init(2);
    scene.Init(0);
    scene.Init(3);

    // The camera sits 30 units back on Z, looking at the origin where the emitters are lined up.
    auto* camera = dynamic_cast<VLUnitCamera*>(MakeActive(factory, "Camera"));
    const VLVector3 eye{0, 0, -30}, target{0, 0, 0};
    camera->SetPosition(&eye);
    camera->SetTarget(&target);
    Set(factory, camera, "Active", 0, "true");
    std::vector<VLUnitParticleEmitter*> emitters;
    for (int i = 0; i < kEmitters; ++i) {
        auto* e = dynamic_cast<VLUnitParticleEmitter*>(MakeActive(factory, "ParticleEmitter"));
        // i - 10 puts the emitters at X from -10 to 9.
        const std::string x = std::to_string(i - kEmitters / 2);
        Set(factory, e, "Position~X~Y~Z", 0, x.c_str());
        for (int axis = 0; axis < 3; ++axis) Set(factory, e, "PartDirectionDelta~X~Y~Z", axis, "2");
        Set(factory, e, "Gravity~X~Y~Z", 1, "-2");
        Set(factory, e, "PartsPerSec", 0, "500");
        Set(factory, e, "PartLifetime", 0, "1");
        Set(factory, e, "FadeOutTime", 0, "0.3");
        Set(factory, e, "AlphaBlend", 0, "true");
        emitters.push_back(e);
    }

    std::vector<double> frames;
    double update = 0, draw = 0;
    std::size_t live = 0;
    unsigned long long allocations = 0;
    // Warm-up frames update and draw like timed ones but record nothing, so the pool reaches its
    // steady size before timing starts.
    for (int frame = 0; frame < kWarmUpFrames + kFrames; ++frame) {
        const bool timed = frame >= kWarmUpFrames;
        // The counter is reset each frame and counts only while g_counting is set, which covers
        // the update and draw of timed frames.
        g_mainAllocations = 0;
        g_counting = timed;
        const auto start = Clock::now();
        for (VLUnitParticleEmitter* e : emitters) e->Update(kStep);
        const auto updated = Clock::now();
        for (VLUnitParticleEmitter* e : emitters) e->Draw();
        const auto drawn = Clock::now();
        g_counting = false;
        if (!timed) continue;
        allocations += g_mainAllocations;
        frames.push_back(Seconds(start, drawn));
        update += Seconds(start, updated);
        draw += Seconds(updated, drawn);
        // The live count is recomputed on each timed frame, so the printed figure is the last
        // frame's.
        live = 0;
        for (VLUnitParticleEmitter* e : emitters) live += e->Particles().size();
    }
    std::printf("particle_bench: %d emitters, %zu live particles: frame mean %.3f ms, p95 %.3f ms "
                "(update %.3f ms, draw %.3f ms), %.2f allocations per frame\n",
                kEmitters, live, 1000 * Mean(frames), 1000 * Percentile(frames, 0.95),
                1000 * update / kFrames, 1000 * draw / kFrames, double(allocations) / kFrames);

    // The factory is released before the scene and the module it was set up with.
    factory->Release(3);
    delete factory;
    scene.Release(3);
    module->Release(3);
    DllCloseModule();
    return 0;
}
