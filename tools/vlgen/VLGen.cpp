// vlgen: writes the sample mesh, animation and blendshape files.
//   vlgen samples FOLDER   cube.vlmesh, cube_bend.vlanim, cube_bulge.vlblend
//   vlgen corpus FOLDER    the fuzz seeds: every version of each kind
#include <cstdio>
#include <string>
#include <vector>
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"
#include "platform/os/OsFileRename.h"

namespace {

using namespace vlgen;

// Writes beside the file and then puts it in the file's place, so that a
// failed write (a full disk) leaves no cut file and an older file as it was.
bool Save(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::string beside = path + ".part";
    FILE* f = std::fopen(beside.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "vlgen: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool ok = std::fclose(f) == 0 && written && vlos::FlushFile(beside) && vlos::RenameFile(beside, path);
    if (!ok) {
        std::remove(beside.c_str());
        std::fprintf(stderr, "vlgen: cannot write %s whole\n", path.c_str());
    }
    return ok;
}

bool Samples(const std::string& folder)
{
    return Save(folder + "/cube.vlmesh", VLGenMeshWriter::WriteFlat(VLGenSamples::SkinnedCube())) &&
           Save(folder + "/cube_bend.vlanim", VLGenAnimationWriter::Write(VLGenSamples::BendAnimation(), 0x20000)) &&
           Save(folder + "/cube_bulge.vlblend", VLGenBlendshapeWriter::Write(VLGenSamples::BulgeBlendshape(), 0x10000));
}

bool Corpus(const std::string& folder)
{
    const VLGenMesh cube = VLGenSamples::SkinnedCube();
    bool ok = true;
    char name[64];
    for (std::uint32_t version : {0x20000u, 0x10805u, 0x10701u, 0x10700u, 0x10600u}) {
        std::snprintf(name, sizeof name, "/mesh-reader/cube-%x.vlmesh", version);
        ok = ok && Save(folder + name, version == 0x20000u ? VLGenMeshWriter::WriteFlat(cube)
                                                           : VLGenMeshWriter::WriteLegacy(cube, version));
    }
    // A second, unskinned subset with a shadow volume and a blending material.
    VLGenMesh variants = cube;
    VLGenMesh::Subset still = cube.subsets[0];
    still.name = "Still";
    still.skinned = 0;
    still.weights = 0;
    still.bones.clear();
    still.flags = 0x1 | 0x10;
    still.shadowVertexCount = 3;
    still.shadowIndices = {0, 1, 2};
    still.shadowVertices.assign(3 * 24, 0);
    variants.subsets.push_back(still);
    variants.materials[0].alphaBlend = 1;
    ok = ok && Save(folder + "/mesh-reader/variants-20000.vlmesh", VLGenMeshWriter::WriteFlat(variants));
    for (std::uint32_t version : {0x20000u, 0x10609u, 0x10607u, 0x10606u, 0x10605u}) {
        std::snprintf(name, sizeof name, "/anim-reader/bend-%x.vlanim", version);
        ok = ok && Save(folder + name, VLGenAnimationWriter::Write(VLGenSamples::BendAnimation(), version));
    }
    // A target naming vertex 65535, far past the cube's last, before vertex 0.
    VLGenBlendshape pastEnd = VLGenSamples::BulgeBlendshape();
    pastEnd.targets[0].indices = {65535, 0};
    pastEnd.targets[0].deltas.resize(2);
    return ok &&
           Save(folder + "/blend-reader/bulge.vlblend",
                VLGenBlendshapeWriter::Write(VLGenSamples::BulgeBlendshape(), 0x10000)) &&
           Save(folder + "/blend-reader/past-end.vlblend", VLGenBlendshapeWriter::Write(pastEnd, 0x10000));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc == 3 ? argv[1] : "";
    // An empty folder would put the files at the root of the disk.
    const std::string folder = argc == 3 ? argv[2] : "";
    if (command == "samples" && !folder.empty()) return Samples(folder) ? 0 : 1;
    if (command == "corpus" && !folder.empty()) return Corpus(folder) ? 0 : 1;
    std::fprintf(stderr, "usage: vlgen samples|corpus FOLDER\n");
    return 2;
}
