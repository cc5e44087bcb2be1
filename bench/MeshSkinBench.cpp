// Skinning and drawing 100 animated meshes of 2,025 vertices (a 45 x 45
// skinned grid) every frame, with the device's bone palette and with the
// module's own skinning (scalar and four-lane), against a device that accepts
// the draws and does nothing: the figures are the module's own work. Prints
// the mean frame time and the allocations of a steady-state frame, counted
// through the engine allocator that every allocation of the process goes
// through.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "VL3D.h"
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"
#include "core/VLAllocatorSetup.h"
#include "resources/VLResources.h"
#include "support/FakeCore.h"
#include "support/MemoryFileSystem.h"
#include "support/RecordingGraphicDevice.h"
#include "support/RecordingLog.h"
#include "support/RecordingProperties.h"
#include "support/VL3DObjects.h"
#include "vlx/IVLCPU.h"
#include "vlx/IVLMesh.h"
#include "vlx/IVLVertexBuffer.h"
#include "vlx/IVLVertexDeclaration.h"
#include "vlx/VLCPUInfo.h"

using Clock = std::chrono::steady_clock;
using namespace vlx;

namespace {

// A 45-vertex side gives each mesh 45 x 45 = 2,025 vertices, and the 30 warm-up frames run untimed
// before the 300 measured ones.
constexpr int kMeshes = 100;
constexpr unsigned kGridSide = 45;
constexpr int kWarmUpFrames = 30;
constexpr int kFrames = 300;

// Incremented by both hooks below on every allocation or reallocation; frees are not counted, so
// it tallies requests rather than live blocks.
std::size_t g_allocations = 0;

void* CountingAlloc(std::size_t size)
{
    ++g_allocations;
    return std::malloc(size);
}

void* CountingRealloc(void* p, std::size_t size)
{
    ++g_allocations;
    return std::realloc(p, size);
}

// Fields are allocate, free and reallocate in that order; main installs this before any run and
// removes it at the end.
const VLAllocator kCounting = {&CountingAlloc, &std::free, &CountingRealloc};

// The reference count starts at 1, so the creator holds the first reference and the object deletes
// itself when the last one goes; no interface is ever answered.
template <class Face>
class NullObject : public Face {
public:
    int QueryInterface(const u64*, void** out) override
    {
        *out = nullptr;
        return VL_NOINTERFACE;
    }
    int AddRef() override { return ++count_; }
    int Release() override
    {
        if (--count_ > 0) return count_;
        delete this;
        return 0;
    }

private:
    int count_ = 1;
};

// Makes buffers and declarations and draws nothing.
class NullDevice : public vlxtest::RecordingGraphicDevice {
public:
    int CreateVertexBuffer(int, unsigned, unsigned, const VLVertexFormat*, IVLVertexBuffer** out) override
    {
        *out = new NullObject<IVLVertexBuffer>();
        return 0;
    }
    int ReleaseVertexBuffer(IVLVertexBuffer* vb) override
    {
        vb->Release();
        return 0;
    }
    // The index buffer keeps its count but no data, since nothing is drawn from it.
    int CreateIndexBuffer(int, unsigned count, VLIndexBuffer** out) override
    {
        *out = new VLIndexBuffer{count, nullptr};
        return 0;
    }
    int ReleaseIndexBuffer(VLIndexBuffer* ib) override
    {
        delete ib;
        return 0;
    }
    int CreateVertexDeclaration(const VLVertexFormat*, IVLVertexDeclaration** out) override
    {
        *out = new NullObject<IVLVertexDeclaration>();
        return 0;
    }
};

// Reports the one flag in all three feature fields of the CPU record; the module's skinning takes
// its four-lane path when it is set.
class Cpu : public IVLCPU {
public:
    explicit Cpu(bool sse) : sse_(sse) {}
    int QueryInterface(const u64* id, void** out) override
    {
        if (AnswerInterface<IVLCPU>(id, out, this)) return 0;
        *out = nullptr;
        return VL_NOINTERFACE;
    }
    int GetCPUInfo(VLCPUInfo* out) override
    {
        *out = VLCPUInfo{1, sse_, sse_, sse_};
        return 0;
    }

private:
    bool sse_;
};

// Builds a fresh fake core per configuration, initialising in this order: resources stages 0 and 1
// before it joins the core, then module stage 1, resources stage 2 and module stage 2.
void Run(const char* what, int caps, bool sse)
{
    vlxtest::FakeCore core;
    vlxtest::MemoryFileSystem files;
    vlxtest::RecordingLog log;
    vlxtest::RecordingProperties properties;
    NullDevice device;
    device.caps = caps;
    Cpu cpu(sse);
    VLResources resources;
    for (IVLUnknown* provider : std::initializer_list<IVLUnknown*>{&files, &log, &properties, &device, &cpu})
        core.Add(provider);
    resources.Init(0);
    resources.Init(1);
    core.Add(&resources);
    auto* module = vlxtest::MakeVL3DObjects(&core);
    module->Init(1);
    resources.Init(2);
    module->Init(2);

    // Both files go into the in-memory file system, so creating meshes reads no disk.
    const std::vector<u8> grid = vlgen::VLGenMeshWriter::WriteFlat(vlgen::VLGenSamples::SkinnedGrid(kGridSide));
    const std::vector<u8> bend = vlgen::VLGenAnimationWriter::Write(vlgen::VLGenSamples::BendAnimation(), 0x20000);
    files.files["grid.vlmesh"] = std::string(grid.begin(), grid.end());
    files.files["bend.vlanim"] = std::string(bend.begin(), bend.end());

    std::vector<IVLMesh*> meshes;
    // The printed load count runs from here to after the warm-up, so it also includes the
    // allocations of the 30 warm-up frames.
    const std::size_t allocationsAtLoad = g_allocations;
    for (int i = 0; i < kMeshes; ++i) {
        IVLMesh* mesh = nullptr;
        if (VL3D::Instance()->CreateMesh("grid.vlmesh", &mesh, 0) != 0) {
            std::printf("%s: the grid does not load\n", what);
            return;
        }
        mesh->AddAnimation("bend.vlanim");
        mesh->SetChannelAnimation(0, 0);
        mesh->SetChannelActive(0, true);
        mesh->SetChannelWeight(0, 1, 0);
        // Speeds step by 1% per mesh (mesh 0 at 1.0, mesh 99 at 1.99), so the poses drift apart as
        // frames pass.
        mesh->SetChannelSpeed(0, 1.0f + 0.01f * float(i), 0);
        meshes.push_back(mesh);
    }
    auto frame = [&] {
        for (IVLMesh* mesh : meshes) {
            // Each frame advances a fixed 1/60 s whatever the real time, so every configuration
            // does the same animation work.
            mesh->UpdateAnimation(1.0f / 60);
            mesh->Render(false);
        }
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    const std::size_t allocationsBefore = g_allocations;
    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) frame();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // For example, 600 allocations over the 300 timed frames print as 2.0 per frame.
    const double allocations = double(g_allocations - allocationsBefore) / kFrames;
    std::printf("%-34s %8.3f ms/frame  %7.1f allocations/frame  (%zu to load the meshes)\n", what,
                seconds * 1e3 / kFrames, allocations, allocationsBefore - allocationsAtLoad);

    // Teardown releases the meshes first, then resources stage 3, and deletes the module last.
    for (IVLMesh* mesh : meshes) mesh->Release();
    resources.Release(3);
    vlxtest::DeleteVL3DObjects(module);
}

} // namespace

int main()
{
    InstallAllocator(&kCounting);
    std::printf("%d meshes of %u vertices, updated and drawn each frame\n", kMeshes, kGridSide * kGridSide);
    // Every run gets these caps; only the hardware-skinning cap and the four-lane flag differ
    // between the three.
    const int always = VL_CAPS_STENCIL_SHADOWS | VL_CAPS_ALWAYS;
    Run("bone palette (hardware skinning)", always | VL_CAPS_HW_SKINNING, false);
    Run("software skinning, scalar", always, false);
    Run("software skinning, four lanes", always, true);
    InstallAllocator(nullptr);
    return 0;
}
