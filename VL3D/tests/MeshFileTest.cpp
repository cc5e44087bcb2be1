// Mesh files from our generator, in every layout version, read back and
// compared with what was written; damaged variants refused with their message.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "VL3DMeshData.h"
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"
#include "vlx/IVLGraphicDevice3D.h"

namespace {

using namespace vlx;
using vlgen::VLGenMesh;
using vlgen::VLGenMeshWriter;
using vlgen::VLGenSamples;
// Bytes is the raw file image that the writers return and that the damage cases edit in place.
typedef std::vector<u8> Bytes;

// These are the caps Parse passes by default. Tests clear single flags from this set to see what
// the parser reads or keeps without stencil shadows or hardware skinning.
constexpr int kAllCaps = VL_CAPS_STENCIL_SHADOWS | VL_CAPS_HW_SKINNING | VL_CAPS_ALWAYS;

// Version 0x20000 goes to the flat writer. Every other version in these tests goes to the legacy
// writer, which receives that number.
Bytes Write(const VLGenMesh& mesh, u32 version)
{
    return version == 0x20000 ? VLGenMeshWriter::WriteFlat(mesh) : VLGenMeshWriter::WriteLegacy(mesh, version);
}

// Writes v little-endian over four existing bytes and never grows the buffer, so at + 4 must stay
// within b. For example, 0x20001 at offset 4 becomes bytes 01 00 02 00 at offsets 4 to 7.
void PutU32(Bytes& b, std::size_t at, u32 v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

// Reads a little-endian word. The top byte is widened to u32 before the shift by 24, so a byte
// above 0x7F cannot shift into the sign bit of an int.
u32 U32At(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | u32(b[at + 3]) << 24; }

// All sixteen floats are compared within a few units in the last place. A failure names the
// element that differs.
void ExpectMatrix(const VLMatrix4& actual, const vlgen::Matrix& expected)
{
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(actual.m[i], expected[i]) << "element " << i;
}

// A null result means the file was read. Otherwise the result is the refusal message, which the
// tests compare as text. The defaults are the full caps and keep off.
const char* Parse(VL3DMeshData& data, const Bytes& file, int caps = kAllCaps, bool keep = false)
{
    return data.Parse(file.data(), file.size(), caps, keep);
}

// The cube as written comes back in every version.
class MeshVersions : public ::testing::TestWithParam<u32> {};

// Each layout version is parsed back into a fresh VL3DMeshData, and material, subset, locator,
// joint and bounds are each checked against the generator's cube.
TEST_P(MeshVersions, SkinnedCubeReadsBackAsWritten)
{
    VLGenMesh cube = VLGenSamples::SkinnedCube();
    // A non-zero root-motion joint lets the last joint check tell a stored value (1) from one the
    // layout cannot hold (0).
    cube.rootMotionJoint = 1;
    const Bytes file = Write(cube, GetParam());
    VL3DMeshData data;
    ASSERT_EQ(Parse(data, file), nullptr);
    EXPECT_EQ(data.version, GetParam());

    ASSERT_EQ(data.materials.size(), 1u);
    const VL3DMeshMaterial& material = data.materials[0];
    EXPECT_EQ(material.name, "CubeMat");
    EXPECT_EQ(material.textures, std::vector<std::string>{"cube.tga"});
    EXPECT_EQ(material.material.cullMode, 1);
    EXPECT_EQ(material.material.textureCount, 1);
    EXPECT_EQ(material.material.alphaBlend, 0);
    EXPECT_EQ(material.material.emissive[3], 1);

    ASSERT_EQ(data.subsets.size(), 1u);
    const VL3DSubset& s = data.subsets[0];
    const VLGenMesh::Subset& w = cube.subsets[0];
    EXPECT_EQ(s.name, "CubeShape");
    EXPECT_EQ(s.vertexCount, 24u);
    // The 52 bytes are 36 for position, normal, colour and the first coordinate set, plus 3
    // weights of 4 bytes, plus 4 bone bytes.
    EXPECT_EQ(s.stride, 52u);
    EXPECT_EQ(s.texCoordSets, 1u);
    EXPECT_EQ(s.weightCount, 3u);
    EXPECT_EQ(s.skinned, 1);
    EXPECT_EQ(s.materialIndex, 0u);
    EXPECT_EQ(s.indices, w.indices);
    // The size is asserted first so the memcmp below cannot read past the payload when an offset
    // comes back wrong.
    ASSERT_LE(s.vertexOffset + w.vertices.size(), data.payload.size());
    EXPECT_EQ(0, std::memcmp(&data.payload[s.vertexOffset], w.vertices.data(), w.vertices.size()));
    // There is one bone offset per joint, and only the second is compared with what was written.
    ASSERT_EQ(s.boneOffsets.size(), 2u);
    ExpectMatrix(s.boneOffsets[1], w.bones[1].offset);
    EXPECT_EQ(s.boneJoints, (std::vector<u32>{0, 1}));
    EXPECT_EQ(s.format.texCoordSets, 1);
    EXPECT_EQ(s.format.blendWeights, 3);
    EXPECT_EQ(s.format.blendIndices, 1);
    EXPECT_EQ(s.format.normal, 1);
    EXPECT_EQ(s.format.colour, 1);
    EXPECT_FALSE(s.softwareProcessing);

    ASSERT_EQ(data.locators.size(), 1u);
    EXPECT_EQ(data.locators[0].name, "Top");
    ExpectMatrix(data.locators[0].matrix, cube.locators[0].matrix);

    // The expected root-motion joint works out to 0 for 0x20000 and for 0x10600, since 0x10600 is
    // below 0x10604. It works out to 1 for 0x10805, 0x10701 and 0x10700.
    ASSERT_EQ(data.joints.size(), 2u);
    EXPECT_EQ(data.joints[0].name, "Root");
    EXPECT_EQ(data.joints[1].name, "Tip");
    EXPECT_EQ(data.joints[1].parent, 0);
    EXPECT_EQ(data.joints[1].depth, 1u);
    ExpectMatrix(data.joints[1].worldBind, vlgen::TranslationMatrix(0, 0.5f, 0));
    // The flat layout carries no root-motion joint.
    EXPECT_EQ(data.rootMotionJoint, GetParam() == 0x20000 || GetParam() < 0x10604 ? 0u : 1u);

    EXPECT_EQ(data.box.minX, -0.5f);
    EXPECT_EQ(data.box.maxY, 1.0f);
    EXPECT_FLOAT_EQ(data.sphereCentre.y, 0.5f);
    // sqrt(3)/2, about 0.866, is half the diagonal of a cube with unit sides.
    EXPECT_FLOAT_EQ(data.sphereRadius, std::sqrt(3.0f) / 2);
}

// The flat layout and four legacy versions are run. The name printer gives hex names such as
// v20000 and v10805, and 16 bytes hold the "v", up to eight digits and the terminator.
INSTANTIATE_TEST_SUITE_P(EveryLayout, MeshVersions, ::testing::Values(0x20000u, 0x10805u, 0x10701u, 0x10700u, 0x10600u),
                         [](const ::testing::TestParamInfo<u32>& info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "v%x", info.param);
                             return std::string(name);
                         });

// A second, unskinned subset whose record is 12 bytes longer is added. Both layouts must then
// still find it and the locator that follows it, so the roots after the subsets are read from the
// right offsets.
TEST(MeshFile, CountsHeaderReadsEveryRootInTurn)
{
    VLGenMesh mesh = VLGenSamples::SkinnedCube();
    VLGenMesh::Subset still = mesh.subsets[0];
    still.name = "Still";
    still.skinned = 0;
    still.weights = 0;
    still.bones.clear();
    still.extraRecordBytes = 12;  // records are walked by their own size field
    mesh.subsets.push_back(still);
    for (u32 version : {0x10805u, 0x20000u}) {
        VL3DMeshData data;
        // The version is printed in hex so that a failure names the layout as the tests write it.
        ASSERT_EQ(Parse(data, Write(mesh, version)), nullptr) << std::hex << version;
        ASSERT_EQ(data.subsets.size(), 2u);
        EXPECT_EQ(data.subsets[1].name, "Still");
        EXPECT_TRUE(data.subsets[1].boneOffsets.empty());
        EXPECT_EQ(data.subsets[1].indices, still.indices);
        ASSERT_EQ(data.locators.size(), 1u);
        EXPECT_EQ(data.locators[0].name, "Top");
    }
}

// Each row pairs device caps, the keep-geometry argument and a change to the cube with the
// expected software processing and payload keeping. Only the first row leaves the payload unkept,
// and only the no-skinning and unskinned-weights rows process in software.
TEST(MeshFile, WhatIsKeptFollowsTheDeviceAndTheSubsets)
{
    struct Case {
        const char* what;
        int caps;
        bool keepGeometry;
        std::function<void(VLGenMesh&)> change;
        bool software, keep;
    };
    const Case cases[] = {
        {"hardware skinning, kept buffers", kAllCaps, false, [](VLGenMesh&) {}, false, false},
        {"no hardware skinning", VL_CAPS_ALWAYS, false, [](VLGenMesh&) {}, true, true},
        {"no kept vertex buffers", VL_CAPS_HW_SKINNING, false, [](VLGenMesh&) {}, false, true},
        {"keep geometry asked", kAllCaps, true, [](VLGenMesh&) {}, false, true},
        {"morphable", kAllCaps, false, [](VLGenMesh& m) { m.subsets[0].flags |= 0x1; }, false, true},
        {"blending material", kAllCaps, false, [](VLGenMesh& m) { m.materials[0].alphaBlend = 1; }, false, true},
        {"weights without bone bytes", kAllCaps, false, [](VLGenMesh& m) { m.subsets[0].skinned = 0; }, true, true},
    };
    for (const Case& c : cases) {
        VLGenMesh mesh = VLGenSamples::SkinnedCube();
        // The change is made before writing, so it reaches the parser only through the file bytes.
        c.change(mesh);
        VL3DMeshData data;
        ASSERT_EQ(Parse(data, Write(mesh, 0x20000), c.caps, c.keepGeometry), nullptr) << c.what;
        EXPECT_EQ(data.subsets[0].softwareProcessing, c.software) << c.what;
        EXPECT_EQ(data.keepPayload, c.keep) << c.what;
    }
}

// Generator material fields become render states. cullBackFaces 0 gives cull mode 0, per-pixel
// lighting gives the normal-map shader variant, and power becomes shininess.
TEST(MeshFile, MaterialFlagsBecomeRenderStates)
{
    VLGenMesh mesh = VLGenSamples::SkinnedCube();
    VLGenMesh::Material& m = mesh.materials[0];
    m.alphaTest = 1;
    m.alphaBlend = 1;
    m.cullBackFaces = 0;
    m.perPixelLighting = 1;
    m.power = 12;
    m.emissive[0] = 0.25f;
    m.specular[1] = 0.5f;
    m.textures = {"a.tga", "b.tga"};
    VL3DMeshData data;
    ASSERT_EQ(Parse(data, Write(mesh, 0x20000)), nullptr);
    const VLMaterial& r = data.materials[0].material;
    EXPECT_EQ(r.alphaTest, 1);
    EXPECT_EQ(r.alphaBlend, 1);
    EXPECT_EQ(r.cullMode, 0);
    EXPECT_EQ(r.shaderVariant, VL_SHADER_NORMAL_MAP);
    EXPECT_EQ(r.shininess, 12);
    EXPECT_EQ(r.emissive[0], 0.25f);  // the file stores emissive before specular
    EXPECT_EQ(r.specular[1], 0.5f);
    EXPECT_EQ(r.textureCount, 2);
    EXPECT_EQ(data.materials[0].textures[1], "b.tga");
    // Every bit of setFlags is expected to be set.
    EXPECT_EQ(r.setFlags, 0xFFFFFFFFu);
}

// Sets subset flag 0x10 and adds a three-vertex shadow volume of two triangles with opposite
// winding. Its vertex bytes are all zero.
VLGenMesh WithShadowVolume()
{
    VLGenMesh mesh = VLGenSamples::SkinnedCube();
    VLGenMesh::Subset& s = mesh.subsets[0];
    s.flags |= 0x10;
    s.shadowVertexCount = 3;
    s.shadowIndices = {0, 1, 2, 2, 1, 0};
    s.shadowVertices.assign(3 * 40, 0);  // stride 28 + 4 x 3 weights
    return mesh;
}

// The same data object is parsed twice. The second parse, without stencil shadows, must leave no
// shadow volume and no shadow indices, even though the first parse filled them.
TEST(MeshFile, ShadowVolumeIsReadOnlyWithStencilShadows)
{
    const Bytes file = Write(WithShadowVolume(), 0x20000);
    VL3DMeshData data;
    ASSERT_EQ(Parse(data, file), nullptr);
    const VL3DSubset& s = data.subsets[0];
    ASSERT_TRUE(s.hasShadowVolume);
    EXPECT_EQ(s.shadowVertexCount, 3u);
    EXPECT_EQ(s.shadowStride, 40u);
    EXPECT_EQ(s.shadowIndices, (std::vector<u16>{0, 1, 2, 2, 1, 0}));
    // The offset adds 1248 bytes of cube vertices (24 x 52), then the 16-byte block that begins
    // with the shadow vertex count, then 16 more bytes that hold the six 2-byte shadow indices.
    EXPECT_EQ(s.shadowVertexOffset, s.vertexOffset + 24 * 52 + 16 + 16);

    ASSERT_EQ(Parse(data, file, kAllCaps & ~VL_CAPS_STENCIL_SHADOWS), nullptr);
    EXPECT_FALSE(data.subsets[0].hasShadowVolume);
    EXPECT_TRUE(data.subsets[0].shadowIndices.empty());
}

// A vertex carries at most eight texture coordinate sets (as many as a vertex
// declaration holds): a subset storing nine, with a stride that holds them,
// is refused, as the device would take its weights and bone bytes from the
// ninth set.
TEST(MeshFile, MoreThanEightTextureCoordinateSetsAreRefused)
{
    // Eight sets must read back and nine must be refused, each from a cube widened to that many
    // sets.
    for (const u32 sets : {8u, 9u}) {
        VLGenMesh mesh = VLGenSamples::SkinnedCube();
        VLGenMesh::Subset& s = mesh.subsets[0];
        // Each added set takes 8 bytes. Nine sets add 64 bytes (stride 116), and eight sets add 56
        // (stride 108).
        const u32 added = 8 * (sets - 1);
        Bytes wide;
        // Each vertex is rebuilt with the zero bytes of the added sets placed before the weights
        // and bone bytes, so those still follow the last coordinate set.
        for (u32 v = 0; v < s.vertexCount; ++v) {
            const u8* in = s.vertices.data() + std::size_t(v) * s.stride;
            wide.insert(wide.end(), in, in + 36);  // position, normal, colour, the first set
            wide.insert(wide.end(), added, 0);
            wide.insert(wide.end(), in + 36, in + s.stride);  // weights, bone bytes
        }
        s.vertices = wide;
        s.texCoordSets = sets;
        s.stride += added;
        VL3DMeshData data;
        const char* message = Parse(data, Write(mesh, 0x20000));
        if (sets == 8) {
            ASSERT_EQ(message, nullptr);
            EXPECT_EQ(data.subsets[0].format.texCoordSets, 8);
        } else {
            // A null message is replaced by "(read)" so that a file read in error fails the string
            // compare with readable text.
            EXPECT_STREQ(message ? message : "(read)", "Corrupt mesh file");
        }
    }
}

// A 32-byte name fills its field with no room for a terminator, and it must still come back whole.
TEST(MeshFile, NamesFillingTheirFieldAreCutAt32Bytes)
{
    VLGenMesh mesh = VLGenSamples::SkinnedCube();
    mesh.joints[1].name = std::string(32, 'J');
    VL3DMeshData data;
    ASSERT_EQ(Parse(data, Write(mesh, 0x20000)), nullptr);
    EXPECT_EQ(data.joints[1].name, std::string(32, 'J'));
}

// Offsets inside the flat cube's payload (after the 16-byte file header).
constexpr std::size_t kP = 16, kSubset = kP + 192, kJoint1 = kP + 616, kIndices = kP + 736;

// A damage case holds the layout to write, the edit made to the written bytes, and the message
// that Parse must return.
struct Damage {
    const char* what;
    u32 version;
    std::function<void(Bytes&)> change;
    const char* message;
};

// The chunk table's mesh and joint-tree entries of a legacy file.
std::size_t MeshChunk(const Bytes& b) { return U32At(b, 20); }
// Both helpers read chunk-table words of the unedited legacy file, before the edit that uses them.
std::size_t TreeChunk(const Bytes& b) { return U32At(b, 36); }

// Every edit is made on a freshly written cube. For example, resize(3) leaves no room for the
// magic, dropping the last byte leaves the payload short of its stated size, and writing 24 into
// an index leaves it one past the last vertex, 23.
const Damage kDamages[] = {
    {"wrong magic", 0x20000, [](Bytes& b) { b[3] = 'X'; }, "Not a mesh file"},
    {"too short for a magic", 0x20000, [](Bytes& b) { b.resize(3); }, "Not a mesh file"},
    {"version above the flat one", 0x20000, [](Bytes& b) { PutU32(b, 4, 0x20001); }, "File version is too high"},
    {"no mesh chunk", 0x10805, [](Bytes& b) { PutU32(b, 16, 7); }, "No mesh inside vlmesh file"},
    {"header cut short", 0x20000, [](Bytes& b) { b.resize(10); }, "Corrupt mesh file"},
    {"payload size beyond the file", 0x20000, [](Bytes& b) { b.resize(b.size() - 1); }, "Corrupt mesh file"},
    {"chunk beyond the file", 0x10805, [](Bytes& b) { PutU32(b, 24, 0x7FFFFFFF); }, "Corrupt mesh file"},
    {"chunk table beyond the file", 0x10805, [](Bytes& b) { PutU32(b, 8, 0x10000000); }, "Corrupt mesh file"},
    {"huge subset count", 0x20000, [](Bytes& b) { PutU32(b, kP, 0xFFFFFFFF); }, "Corrupt mesh file"},
    {"huge texture count", 0x20000, [](Bytes& b) { PutU32(b, kP + 48 + 64, 0x10000000); }, "Corrupt mesh file"},
    {"index data past the payload", 0x20000, [](Bytes& b) { PutU32(b, kSubset + 16, 0xFFFFFF00); },
     "Corrupt mesh file"},
    {"vertex data past the payload", 0x20000, [](Bytes& b) { PutU32(b, kSubset + 20, 2000); }, "Corrupt mesh file"},
    {"index not below the vertex count", 0x20000, [](Bytes& b) { b[kIndices + 2] = 24; }, "Corrupt mesh file"},
    {"stride shorter than the vertex", 0x20000, [](Bytes& b) { PutU32(b, kSubset + 24, 40); }, "Corrupt mesh file"},
    {"four stored weights", 0x20000, [](Bytes& b) { PutU32(b, kSubset + 12, 4); }, "Corrupt mesh file"},
    {"material index past the materials", 0x20000, [](Bytes& b) { PutU32(b, kSubset + 32, 1); }, "Corrupt mesh file"},
    {"record smaller than its bones", 0x20000, [](Bytes& b) { PutU32(b, kSubset + 36, 100); }, "Corrupt mesh file"},
    {"bone of a missing joint", 0x20000, [](Bytes& b) { PutU32(b, kSubset + 80 + 128 + 4, 2); }, "Corrupt mesh file"},
    {"parent not before its child", 0x20000, [](Bytes& b) { PutU32(b, kJoint1 + 64, 1); }, "Corrupt mesh file"},
    {"huge joint count", 0x20000, [](Bytes& b) { PutU32(b, kP + 40, 0x01000000); }, "Corrupt mesh file"},
    {"group that holds itself", 0x10701,
     [](Bytes& b) {
         // The word at group + 80 is set to the group's own offset from the mesh chunk, so the
         // group names itself.
         const std::size_t group = MeshChunk(b) + 16 + 144;
         PutU32(b, group + 80, static_cast<u32>(group - MeshChunk(b)));
     },
     "Corrupt mesh file"},
    {"subset record past the payload", 0x10805,
     [](Bytes& b) { PutU32(b, MeshChunk(b) + 48 + 144 + 44, 0x00FFFFFF); }, "Corrupt mesh file"},
    {"joint that holds itself", 0x10805, [](Bytes& b) { PutU32(b, TreeChunk(b) + 16 + 112, 0); }, "Corrupt mesh file"},
    {"root-motion joint past the joints", 0x10805, [](Bytes& b) { PutU32(b, TreeChunk(b), 2); }, "Corrupt mesh file"},
    {"old subset material past the payload", 0x10700,
     [](Bytes& b) {
         // The word at chunk + 80 gives the subset record's offset within the chunk. The edit
         // writes 0x00FFFFFF at 96 bytes into that record.
         const std::size_t group = MeshChunk(b);
         PutU32(b, MeshChunk(b) + U32At(b, group + 80) + 96, 0x00FFFFFF);
     },
     "Corrupt mesh file"},
};

// Each case writes a new file, edits it and parses it once. A read that succeeds shows up as
// "(read)" next to the case's description.
TEST(MeshFile, DamagedFilesAreRefusedWithTheirMessage)
{
    for (const Damage& d : kDamages) {
        Bytes file = Write(VLGenSamples::SkinnedCube(), d.version);
        d.change(file);
        VL3DMeshData data;
        const char* message = Parse(data, file);
        EXPECT_STREQ(message ? message : "(read)", d.message) << d.what;
    }
}

// The shadow block sits at 16 + 816 + 1248 = 2080.
TEST(MeshFile, DamagedShadowVolumeIsRefused)
{
    Bytes file = Write(WithShadowVolume(), 0x20000);
    const std::size_t block = kP + 816 + 24 * 52;  // right after the vertices, already aligned
    // Checking that the count 3 is there first keeps a layout change from silently editing the
    // wrong bytes.
    ASSERT_EQ(U32At(file, block), 3u);
    // This writes 3 into the low byte of the second shadow index, and only indices 0 to 2 are
    // valid for three shadow vertices.
    file[block + 16 + 2] = 3;  // a shadow index not below the shadow vertex count
    VL3DMeshData data;
    EXPECT_STREQ(Parse(data, file), "Corrupt mesh file");
    // Without stencil shadows the block is not read at all.
    EXPECT_EQ(Parse(data, file, VL_CAPS_HW_SKINNING | VL_CAPS_ALWAYS), nullptr);
}

} // namespace
