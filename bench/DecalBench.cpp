// 100 decals shot straight down onto a generated, gently rolling ground of
// about 50,000 triangles (a 158 x 158 grid of shared vertices), each 3 by 3
// world units at a different place and angle: time per shot (the mesh unit's
// ray cast over every triangle, then the flood and the clipping) and the
// heap allocations of one shot and of one draw. The device accepts the
// draws and does nothing: the figures are the module's own work.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "BenchTiming.h"
#include "HeapCount.h"
#include "VL3D.h"
#include "VL3D/tests/FakeMeshUnit.h"
#include "VLGenByteWriter.h"
#include "VLGenMeshWriter.h"
#include "VLD3D/tests/TextureResourceStub.h"
#include "resources/VLResources.h"
#include "tests/support/FakeCore.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/NullGraphic.h"
#include "tests/support/RecordingGraphicDevice.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/RecordingProperties.h"
#include "tests/support/VL3DObjects.h"
#include "vlx/IVLDecal.h"
#include "vlx/IVLMesh.h"

using namespace vlx;

namespace {

// With 158 cells a side, the ground has 158 * 158 * 2 = 49,928 triangles on 159 * 159 = 25,281
// shared vertices, few enough for the u16 indices built below.
constexpr int kCells = 158;
// The ground spans -40 to 40 on x and z, so each cell is 80 / 158, about 0.506 units wide.
constexpr float kHalf = 40.0f;
constexpr int kShots = 100;

float Height(float x, float z) { return 0.4f * std::sin(x * 0.3f) * std::cos(z * 0.25f); }

// One subset of shared vertices; normals from the height's slope.
std::vector<u8> RollingGround()
{
    vlgen::VLGenMesh mesh;
    vlgen::VLGenMesh::Material material;
    material.name = "Ground";
    mesh.materials.push_back(material);
    vlgen::VLGenMesh::Subset s;
    s.name = "Ground";
    s.texCoordSets = 1;
    // 36 bytes per vertex: a position of 3 floats (12), a normal of 3 floats (12), a u32 (4) and a
    // uv of 2 floats (8), written in that order below.
    s.stride = 36;
    const int side = kCells + 1;
    const float step = 2 * kHalf / kCells;
    vlgen::VLGenByteWriter w;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            const float x = -kHalf + column * step, z = -kHalf + row * step;
            // A central difference with a half-step of 0.01 gives the slopes dh/dx and dh/dz, and
            // the normal is (-dh/dx, 1, -dh/dz) normalised, so flat ground gives (0, 1, 0).
            const VLVector3 n = NormalizeVector({-(Height(x + 0.01f, z) - Height(x - 0.01f, z)) / 0.02f, 1,
                                                 -(Height(x, z + 0.01f) - Height(x, z - 0.01f)) / 0.02f});
            const float p[3] = {x, Height(x, z), z}, normal[3] = {n.x, n.y, n.z}, uv[2] = {0, 0};
            w.Floats(p, 3);
            w.Floats(normal, 3);
            w.U32(0xFFFFFFFFu);
            w.Floats(uv, 2);
            ++s.vertexCount;
        }
    s.vertices = w.Bytes();
    for (int row = 0; row < kCells; ++row)
        for (int column = 0; column < kCells; ++column) {
            // Vertices are numbered row by row. The quad at (row, column) splits into triangles
            // a-b-c and a-c-d. The last quad gives c = 157 * 159 + 157 + 159 + 1 = 25,280, which
            // still fits in a u16.
            const u16 a = u16(row * side + column), b = u16(a + side), c = u16(b + 1), d = u16(a + 1);
            for (u16 i : {a, b, c, a, c, d}) s.indices.push_back(i);
        }
    mesh.subsets.push_back(s);
    const float box[6] = {-kHalf, -0.4f, -kHalf, kHalf, 0.4f, kHalf};
    std::copy(box, box + 6, mesh.box);
    return vlgen::VLGenMeshWriter::WriteFlat(mesh);
}

} // namespace

int main()
{
    g_mainThread = pthread_self();
    vlxtest::FakeCore core;
    vlxtest::MemoryFileSystem files;
    vlxtest::RecordingLog log;
    vlxtest::RecordingProperties properties;
    vlxtest::RecordingGraphicDevice device;
    vlxtest::NullGraphic graphic;
    VLResources resources;
    for (IVLUnknown* provider : std::initializer_list<IVLUnknown*>{&files, &log, &properties, &device, &graphic})
        core.Add(provider);
    resources.Init(0);
    resources.Init(1);
    core.Add(&resources);
    auto* module = vlxtest::MakeVL3DObjects(&core);
    module->Init(1);
    resources.Init(2);
    module->Init(2);

    const std::vector<u8> ground = RollingGround();
    files.files["ground.vlmesh"] = std::string(ground.begin(), ground.end());
    IVLMesh* mesh = nullptr;
    if (VL3D::Instance()->CreateMesh("ground.vlmesh", &mesh, VL_MESH_KEEP_GEOMETRY) != 0) {
        std::printf("the ground does not load\n");
        return 1;
    }
    vl3dtest::FakeMeshUnit target(mesh);
    vlxtest::TextureResourceStub texture(nullptr);
    // Every shot shares the same up vector and 3 by 3 size; only the position and angle change.
    const float up[3] = {1, 0, 0}, size[2] = {3, 3};
    std::vector<IVLDecal*> decals(kShots, nullptr);
    for (IVLDecal*& decal : decals) VL3D::Instance()->CreateDecal(&decal);
    // The mesh builds its world geometry and adjacency on the first demand.
    const float first[6] = {0.1f, 5, 0.2f, 0.1f, -5, 0.2f};
    // This projection runs before counting and timing begin, so the one-time build is kept out of
    // the figures. decals[0] is projected again in the timed loop.
    decals[0]->Project(&target, first, up, size, 0.01f, 0);

    std::uint32_t seed = 2024;
    // A 32-bit linear congruential step that wraps modulo 2^32. Its top 24 bits divided by 2^24
    // give a float in [0, 1), and the fixed seed repeats the same shots on every run.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    std::vector<std::array<float, 7>> shots;
    for (int i = 0; i < kShots; ++i) {
        // Positions stay within ±36, keeping each decal (half-diagonal about 2.1) at least 4 units
        // from the ground's edge at ±40.
        const float x = (next() * 2 - 1) * (kHalf - 4), z = (next() * 2 - 1) * (kHalf - 4);
        // Each ray starts at y 5 and ends at y -5, across the whole ±0.4 height range. The seventh
        // entry is an angle in [0, 2π).
        shots.push_back({x, 5, z, x, -5, z, next() * VL_TWO_PI});
    }
    g_counting = true;
    const unsigned long long before = g_mainAllocations;
    const auto start = Clock::now();
    // SetTexture falls inside the timed span, so its allocations are counted with each shot's.
    for (int i = 0; i < kShots; ++i) {
        decals[i]->Project(&target, shots[i].data(), up, size, 0.01f, shots[i][6]);
        decals[i]->SetTexture(&texture);
    }
    const double seconds = Seconds(start);
    const unsigned long long shotAllocations = g_mainAllocations - before;
    const unsigned long long drawBefore = g_mainAllocations;
    // The draws reach a device that records them and does nothing, so only the module's own
    // allocations per draw are counted.
    for (IVLDecal* decal : decals) decal->Render();
    const unsigned long long drawAllocations = g_mainAllocations - drawBefore;
    g_counting = false;

    // The ray casts alone, as the mesh unit makes them for each shot.
    const auto castStart = Clock::now();
    for (const std::array<float, 7>& shot : shots) {
        // The direction has length 10, which matches each shot's path from y 5 to y -5.
        const VLVector3 from{shot[0], shot[1], shot[2]}, direction{0, -10, 0};
        VLVector3 hit;
        s32 triangle = -1;
        target.IntersectRay(&from, &direction, &hit, &triangle, true);
    }
    const double castSeconds = Seconds(castStart);

    // 158 * 158 * 2 prints 49928.
    std::printf("%d decals of 3 x 3 shot onto %d triangles\n", kShots, kCells * kCells * 2);
    std::printf("ray cast alone               %8.3f ms/shot\n", castSeconds * 1e3 / kShots);
    // Each figure is a total divided by the 100 shots.
    std::printf("project (cast, flood, clip)  %8.3f ms/shot  %6.1f allocations/shot  %6.1f allocations/draw\n",
                seconds * 1e3 / kShots, double(shotAllocations) / kShots, double(drawAllocations) / kShots);

    // Decals and the mesh are released before the module and resources, and the objects are
    // deleted last.
    for (IVLDecal* decal : decals) decal->Release();
    mesh->Release();
    module->Release(3);
    resources.Release(3);
    vlxtest::DeleteVL3DObjects(module);
    return 0;
}
