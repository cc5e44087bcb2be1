// Loading a mesh file against only reading its bytes: a generated skinned grid
// of 50,176 vertices (224 x 224) written to a file, then read from the disk
// whole (the floor) and read and parsed into the shared mesh record. Prints
// the best of several rounds and the ratio of the two.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include "VL3DMeshData.h"
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"
#include "vlx/IVLGraphicDevice3D.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 20;
constexpr int kAllCaps = vlx::VL_CAPS_STENCIL_SHADOWS | vlx::VL_CAPS_HW_SKINNING | vlx::VL_CAPS_ALWAYS;

std::vector<vlx::u8> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<vlx::u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <typename Work>
double Best(Work work)
{
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        if (!work()) return -1;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    return best;
}

} // namespace

int main()
{
    const fs::path path = fs::temp_directory_path() / "velmora_mesh_bench.vlmesh";
    const std::vector<vlx::u8> bytes = vlgen::VLGenMeshWriter::WriteFlat(vlgen::VLGenSamples::SkinnedGrid(224));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));

    const double read = Best([&] { return ReadFile(path).size() == bytes.size(); });
    const double load = Best([&] {
        const std::vector<vlx::u8> file = ReadFile(path);
        vlx::VL3DMeshData mesh;
        return mesh.Parse(file.data(), file.size(), kAllCaps, false) == nullptr;
    });
    fs::remove(path);
    if (read < 0 || load < 0) {
        std::fprintf(stderr, "mesh_load_bench: the generated mesh did not load\n");
        return 1;
    }
    std::printf("mesh load: %zu bytes, 50176 vertices: read %.3f ms, read+parse %.3f ms, ratio %.2f\n", bytes.size(),
                read * 1e3, load * 1e3, load / read);
    return 0;
}
