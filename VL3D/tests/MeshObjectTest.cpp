// The mesh object as the host's mesh unit drives it: skinning on the device
// and on the CPU, bounds and nodes, passes and materials, overlays, picking
// geometry, textures, and the factory's answers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include "MeshFixture.h"
#include "VL3DSubset.h"
#include "VL3DTriangleSorter.h"

namespace {

using namespace vl3dtest;
using vlgen::VLGenMesh;
using vlgen::VLGenSamples;

// Drives mesh objects built from generated files through the fixture's recording device, texture
// store and resource cache, and checks what reaches the device. It compares palette skinning
// against CPU skinning, with and without SSE. It also covers bounds and matrices, lookups by name,
// material passes and triangle sorting, overlays, picking geometry and how it comes back after the
// cache unloads data, texture replacement, shadow volumes and the factory's results. Restart sets
// the capabilities, Put and PutCube store files, Make builds a mesh, and device.draws collects
// each Render, so tests clear it before the Render they inspect.
constexpr int kHardware = VL_CAPS_STENCIL_SHADOWS | VL_CAPS_HW_SKINNING | VL_CAPS_ALWAYS;
// Without VL_CAPS_HW_SKINNING the tests expect every skinned draw to come from memory (fromMemory
// true) rather than through a bone palette; kHardware is this set plus hardware skinning.
constexpr int kSoftware = VL_CAPS_STENCIL_SHADOWS | VL_CAPS_ALWAYS;

// Positions the device computes from a palette: each stored vertex through
// the blend of its bones (three weights, the fourth the rest).
std::vector<VLVector3> PalettePositions(const std::vector<u8>& vertices, const std::vector<VLMatrix4>& bones)
{
    std::vector<VLVector3> out;
    // Walks whole 52-byte vertices only: the position via PositionAt, three weight floats at byte
    // 36 and four bone bytes at byte 48; a trailing partial vertex is not read.
    for (std::size_t at = 0; at + 52 <= vertices.size(); at += 52) {
        float w[4];
        std::memcpy(w, vertices.data() + at + 36, 12);
        // The fourth weight is what the three stored ones leave: stored 0.25, 0.25 and 0 give w[3]
        // = 0.5.
        w[3] = 1 - w[0] - w[1] - w[2];
        VLVector3 sum;
        const VLVector3 p = PositionAt(vertices, 52, at / 52);
        for (int k = 0; k < 4; ++k) {
            VLVector3 q;
            // Each bone byte picks a palette matrix; the point through that matrix is scaled by
            // its weight and summed, which is the blend the device is expected to compute.
            TransformPoint(bones[vertices[at + 48 + k]], p, q);
            sum = VectorAdd(sum, VectorScale(q, w[k]));
        }
        out.push_back(sum);
    }
    return out;
}

std::vector<VLVector3> Positions(const std::vector<u8>& vertices, unsigned stride)
{
    std::vector<VLVector3> out;
    // One position per stride step, read from each vertex's start with the given stride.
    for (std::size_t i = 0; i * stride < vertices.size(); ++i) out.push_back(PositionAt(vertices, stride, i));
    return out;
}

void ExpectNear(const std::vector<VLVector3>& a, const std::vector<VLVector3>& b, float tolerance)
{
    // ASSERT_EQ in a helper returns only from the helper, so on a size mismatch the caller's test
    // goes on but no elements are compared.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, tolerance) << "vertex " << i;
        EXPECT_NEAR(a[i].y, b[i].y, tolerance) << "vertex " << i;
        EXPECT_NEAR(a[i].z, b[i].z, tolerance) << "vertex " << i;
    }
}

// Fixture for this file: MeshFixture plus the Bend helper that poses a skinned mesh mid-animation.
class MeshObject : public MeshFixture {
protected:
    // Plays "bend.vlanim" alone at full weight and poses the mesh a quarter
    // second in; gives AddAnimation's result.
    static int Bend(IVLMesh* mesh)
    {
        const int added = mesh->AddAnimation("bend.vlanim");
        // Channel 0 plays animation index 0, so the pose is only the bend animation's when
        // bend.vlanim is the first animation this mesh was given.
        mesh->SetChannelAnimation(0, 0);
        mesh->SetChannelActive(0, true);
        mesh->SetChannelWeight(0, 1, 0);
        mesh->SetChannelSpeed(0, 1, 0);
        mesh->UpdateAnimation(0.25f);
        return added;
    }
};

TEST_F(MeshObject, BindPoseGivesTheStoredVerticesOnBothPaths)
{
    // A copy of the generated bytes, taken before anything is loaded, to compare the draws against
    // byte for byte.
    const std::vector<u8> stored = VLGenSamples::SkinnedCube().subsets[0].vertices;
    PutCube();
    IVLMesh* mesh = Make("cube.vlmesh");
    ASSERT_NE(mesh, nullptr);
    // Under the fixture's starting caps the draw is expected to go through the palette: not from
    // memory, with two bone matrices and the vertices exactly as stored.
    ASSERT_EQ(mesh->Render(false), 0);
    ASSERT_EQ(device.draws.size(), 1u);
    const RecordingDevice::Draw& palette = device.draws[0];
    EXPECT_FALSE(palette.fromMemory);
    ASSERT_EQ(palette.bones.size(), 2u);
    EXPECT_EQ(palette.vertices, stored);
    // At bind pose the palette must give back the stored positions exactly, since EXPECT_EQ allows
    // no rounding.
    const std::vector<VLVector3> positions = PalettePositions(stored, palette.bones);
    EXPECT_EQ(positions.size(), 24u);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const VLVector3 p = PositionAt(stored, 52, i);
        EXPECT_EQ(positions[i].x, p.x);
        EXPECT_EQ(positions[i].y, p.y);
        EXPECT_EQ(positions[i].z, p.z);
    }

    // The CPU path runs once plain and once with SSE; both must hand the device bytes equal to the
    // stored ones at bind pose.
    for (bool sse : {false, true}) {
        Restart(kSoftware, sse);
        PutCube();
        mesh = Make("cube.vlmesh", VL_MESH_SOFTWARE_UPDATE_AT_LOAD);
        // Drops whatever was recorded before, so draws[0] is this Render's.
        device.draws.clear();
        ASSERT_EQ(mesh->Render(false), 0);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_TRUE(device.draws[0].fromMemory);
        EXPECT_EQ(device.draws[0].vertices, stored) << "sse " << sse;
    }
}

TEST_F(MeshObject, MidAnimationSoftwareSkinningMatchesThePalette)
{
    // The ASSERT inside the lambda returns only from the lambda; the caller's size check then
    // catches a failed Bend.
    auto play = [&](IVLMesh* mesh) {
        ASSERT_EQ(Bend(mesh), 0);
        const float p[3] = {1, 2, 3};
        // A position of (1, 2, 3) puts a translation into the world matrix, so both paths are
        // compared in world space.
        mesh->SetPosition(&p);
        device.draws.clear();
        mesh->Render(false);
    };
    PutCube();
    PutAnimation("bend.vlanim", VLGenSamples::BendAnimation());
    play(Make("cube.vlmesh"));
    ASSERT_EQ(device.draws.size(), 1u);
    // The palette draw is the reference. The check below compares its blend with the mesh's
    // position, so the palette matrices carry the world translation: vertex 20, stored at x =
    // -0.5, would read -0.5 + 1 = 0.5 if unbent.
    const std::vector<VLVector3> expected = PalettePositions(device.draws[0].vertices, device.draws[0].bones);
    // The tip has turned: the top is no longer where it was stored.
    EXPECT_GT(std::fabs(expected[20].x - (-0.5f + 1)), 0.1f);

    for (bool sse : {false, true}) {
        Restart(kSoftware, sse);
        PutCube();
        PutAnimation("bend.vlanim", VLGenSamples::BendAnimation());
        play(Make("cube.vlmesh"));
        ASSERT_EQ(device.draws.size(), 1u);
        const RecordingDevice::Draw& d = device.draws[0];
        ASSERT_TRUE(d.fromMemory);
        std::vector<VLVector3> world;
        // The CPU draw holds skinned vertices in object space plus a world matrix; taking them
        // through d.world must land within 1e-5 of the palette's world positions, for plain and
        // SSE alike.
        for (const VLVector3& p : Positions(d.vertices, d.stride)) {
            VLVector3 q;
            TransformPoint(d.world, p, q);
            world.push_back(q);
        }
        ExpectNear(world, expected, 1e-5f);
    }
}

// The cube with one stored weight a vertex: the top gives its whole weight to
// the second bone byte through the older files' rule (the last weight is the
// rest), the bottom to the first.
VLGenMesh OneWeightCube()
{
    // Rewrites each 52-byte vertex as 44 bytes: the first 36 bytes unchanged, one weight float,
    // then four bone bytes.
    VLGenMesh mesh = VLGenSamples::SkinnedCube();
    VLGenMesh::Subset& s = mesh.subsets[0];
    std::vector<u8> vertices;
    for (u32 v = 0; v < s.vertexCount; ++v) {
        const u8* in = s.vertices.data() + v * 52;
        // A vertex counts as top when its first bone byte is 1.
        const bool top = in[48] == 1;
        vertices.insert(vertices.end(), in, in + 36);
        // A top vertex stores weight 0 with bones {0, 1}, so the rest, 1 - 0 = 1, goes to bone 1.
        // A bottom vertex stores 1 with bones {0, 0, 0, 0}, so it is wholly bone 0.
        const float weight = top ? 0.0f : 1.0f;
        const u8* w = reinterpret_cast<const u8*>(&weight);
        vertices.insert(vertices.end(), w, w + 4);
        vertices.insert(vertices.end(), {0, u8(top ? 1 : 0), 0, 0});
    }
    s.vertices = vertices;
    // Stride and weight count must match the 44-byte layout, or the writer and loader would read
    // the vertices as 52-byte ones.
    s.stride = 44;
    s.weights = 1;
    return mesh;
}

// A mesh made after a device reset, before any mesh drew the file again,
// still has the vertex copies it skins on the CPU.
TEST_F(MeshObject, AMeshMadeAfterADeviceResetSkinsOnTheCpu)
{
    Restart(kSoftware, false);
    PutCube();
    PutAnimation("bend.vlanim", VLGenSamples::BendAnimation());
    // The first mesh loads the file; unloading the video resources then stands in for a device
    // reset before the second mesh is made.
    Make("cube.vlmesh");
    resources->UnloadResourcesOfType(VL_RESOURCE_VIDEO);
    IVLMesh* mesh = Make("cube.vlmesh");
    ASSERT_EQ(Bend(mesh), 0);
    device.draws.clear();
    mesh->Render(false);
    ASSERT_EQ(device.draws.size(), 1u);
    const RecordingDevice::Draw& d = device.draws[0];
    // The second mesh is expected to skin on the CPU, and vertex 20 must have moved by more than
    // 0.1 in x from its stored place.
    ASSERT_TRUE(d.fromMemory);
    // The tip has turned: the top is no longer where it was stored.
    const VLVector3 stored = PositionAt(VLGenSamples::SkinnedCube().subsets[0].vertices, 52, 20);
    EXPECT_GT(std::fabs(PositionAt(d.vertices, d.stride, 20).x - stored.x), 0.1f);
}

TEST_F(MeshObject, OlderFilesBlendTheirStoredWeightsInSoftware)
{
    // Stores the file, poses the mesh with Bend and returns the one draw's positions; an empty
    // list when nothing was drawn, so nothing indexes an empty draw list.
    auto skinned = [&](const std::vector<u8>& file) {
        Put("skinned.vlmesh", file);
        IVLMesh* mesh = Make("skinned.vlmesh");
        EXPECT_EQ(Bend(mesh), 0);
        device.draws.clear();
        mesh->Render(false);
        EXPECT_EQ(device.draws.size(), 1u);
        return device.draws.empty() ? std::vector<VLVector3>()
                                    : Positions(device.draws[0].vertices, device.draws[0].stride);
    };
    Restart(kSoftware, false);
    PutAnimation("bend.vlanim", VLGenSamples::BendAnimation());
    // Current-format file with full per-vertex weights: the reference positions.
    const std::vector<VLVector3> current = skinned(vlgen::VLGenMeshWriter::WriteFlat(VLGenSamples::SkinnedCube()));
    Restart(kSoftware, false);
    PutAnimation("bend.vlanim", VLGenSamples::BendAnimation());
    // The same pose from the legacy one-weight file must agree within 1e-6, so the rest rule has
    // to give the same blend.
    ExpectNear(skinned(vlgen::VLGenMeshWriter::WriteLegacy(OneWeightCube(), 0x10703)), current, 1e-6f);
}

TEST_F(MeshObject, BoneBytesPastThePaletteLeaveTheVerticesAsStored)
{
    VLGenMesh cube = VLGenSamples::SkinnedCube();
    // Vertex 5's second bone byte (offset 49) is set to 9, past a palette of two bones.
    cube.subsets[0].vertices[5 * 52 + 49] = 9;
    for (int caps : {kHardware, kSoftware}) {
        Restart(caps, false);
        Put("broken.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(cube));
        PutAnimation("bend.vlanim", VLGenSamples::BendAnimation());
        IVLMesh* mesh = Make("broken.vlmesh");
        ASSERT_NE(mesh, nullptr);
        Bend(mesh);
        device.draws.clear();
        mesh->Render(false);
        ASSERT_EQ(device.draws.size(), 1u);
        // Under both caps the mesh is still made and drawn, but with no bones and its vertices
        // left exactly as stored, even though Bend posed it.
        EXPECT_TRUE(device.draws[0].bones.empty()) << "caps " << caps;
        EXPECT_EQ(device.draws[0].vertices, cube.subsets[0].vertices) << "caps " << caps;
    }
}

TEST_F(MeshObject, BoundsFollowTheWorldMatrix)
{
    Put("static.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(StaticCube()));
    IVLMesh* mesh = Make("static.vlmesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(mesh->HasSkeleton());
    // The sphere pointer is kept and read again after SetScale and SetPosition, so it must point
    // at values those setters update.
    const float* sphere = mesh->GetWorldBoundingSphere();
    const float radius = std::sqrt(3.0f) / 2;
    EXPECT_FLOAT_EQ(sphere[1], 0.5f);
    // The radius is the half diagonal sqrt(3)/2 ≈ 0.866, and the expected sphere[3] is that times
    // sqrt(3) = 1.5.
    EXPECT_FLOAT_EQ(sphere[3], radius * std::sqrt(3.0f));

    const float position[3] = {10, 0, 0}, scale[3] = {2, 2, 2}, turn[3] = {0, VL_PI / 4, 0};
    mesh->SetScale(&scale);
    mesh->SetPosition(&position);
    EXPECT_FLOAT_EQ(sphere[0], 10);
    EXPECT_FLOAT_EQ(sphere[1], 1);
    // Scale 2 doubles both: the centre y goes from 0.5 to 1, the radius from 1.5 to 3, and the
    // centre x follows the position to 10.
    EXPECT_FLOAT_EQ(sphere[3], 2 * radius * std::sqrt(3.0f));

    // All eight corners turn: the box grows to the turned cube's reach.
    mesh->SetRotation(&turn);
    const VLBox* box = mesh->GetWorldBoundingBox();
    // A corner lies sqrt(0.5) from the vertical axis; scaled by 2 that is about 1.414, and a
    // 45-degree turn puts it on the x and z axes.
    const float reach = 2 * std::sqrt(0.5f);
    EXPECT_NEAR(box->minX, 10 - reach, 1e-5f);
    EXPECT_NEAR(box->maxX, 10 + reach, 1e-5f);
    EXPECT_NEAR(box->minZ, -reach, 1e-5f);
    EXPECT_NEAR(box->maxZ, reach, 1e-5f);
    EXPECT_NEAR(box->minY, 0, 1e-5f);
    EXPECT_NEAR(box->maxY, 2, 1e-5f);

    // A skinned mesh is bounded by its joints.
    PutCube();
    IVLMesh* cube = Make("cube.vlmesh");
    const VLBox* joints = cube->GetWorldBoundingBox();
    EXPECT_FLOAT_EQ(joints->minY, 0);
    EXPECT_FLOAT_EQ(joints->maxY, 0.5f);
    EXPECT_FLOAT_EQ(joints->maxX - joints->minX, 0);
}

VLMatrix4 MatrixOf(IVLMesh* mesh)
{
    VLMatrix4 m;
    // Copies the 16 floats out, so later setters on the mesh do not change the snapshot.
    std::memcpy(m.m, *mesh->GetMatrix(), sizeof m.m);
    return m;
}

void ExpectMatrixNear(const VLFloat16& a, const VLFloat16& b, const char* what)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-5f) << what << ", element " << i;
}

// A matrix handed over whole keeps the scale it holds: turning or scaling the
// object afterwards starts from that scale, as the mirror pass relies on when
// it puts the kept matrix back.
TEST_F(MeshObject, AMatrixSetWholeKeepsItsScale)
{
    Put("static.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(StaticCube()));
    struct Case {
        const char* what;
        VLFloat3 scale, turn;
        bool scaleReadBack;  // a mirror can be read back with another axis mirrored
    } cases[] = {
        {"uniform", {2, 2, 2}, {0, 0.5f, 0}, true},
        {"per axis, turned about all three", {1, 3, 0.5f}, {0.3f, -0.2f, 1}, true},
        {"mirrored in x", {-1, 1, 1}, {0, 0.4f, 0}, false},
        {"mirrored in y and scaled", {2, -3, 1}, {0.2f, 0, 0.1f}, false},
    };
    for (const Case& c : cases) {
        IVLMesh* shaped = Make("static.vlmesh");
        shaped->SetScale(&c.scale);
        shaped->SetRotation(&c.turn);
        VLFloat16 m;
        // Snapshot of the matrix built from scale and turn; the second mesh gets it whole.
        std::memcpy(m, *shaped->GetMatrix(), sizeof m);

        IVLMesh* mesh = Make("static.vlmesh");
        mesh->SetMatrix(&m);
        for (int i = 0; c.scaleReadBack && i < 3; ++i) EXPECT_NEAR((*mesh->GetScale())[i], c.scale[i], 1e-5f) << c.what;
        VLFloat3 turn, scale;
        // Rotation and scale are read back as the mesh decomposed them; setting each again must
        // rebuild the same matrix, mirrored cases included, even where the scale read back
        // differs.
        std::memcpy(turn, *mesh->GetRotation(), sizeof turn);
        std::memcpy(scale, *mesh->GetScale(), sizeof scale);
        mesh->SetRotation(&turn);
        ExpectMatrixNear(*mesh->GetMatrix(), m, c.what);
        mesh->SetScale(&scale);
        ExpectMatrixNear(*mesh->GetMatrix(), m, c.what);
    }

    // The mirror pass: the reflected matrix, then the kept one; the next turn
    // and the next scale of the unit act on scale 2 as before.
    IVLMesh* mesh = Make("static.vlmesh");
    const VLFloat3 two = {2, 2, 2}, turn = {0, 0.7f, 0};
    mesh->SetScale(&two);
    const VLMatrix4 world = MatrixOf(mesh);
    VLMatrix4 reflected;
    // The reflected matrix is set first and the kept world matrix after it, as the mirror pass
    // does.
    MultiplyMatrix(ReflectionMatrix(0, 1, 0, 0), reflected, world);
    mesh->SetMatrix(&reflected.m);
    mesh->SetMatrix(&world.m);
    mesh->SetRotation(&turn);
    // After the turn every axis must still be scaled by 2: the length of (2, 2, 2) is sqrt(12) ≈
    // 3.46.
    EXPECT_NEAR(VectorLength(ScaleFromMatrix(MatrixOf(mesh))), 2 * std::sqrt(3.0f), 1e-5f);
    mesh->SetScale(&two);
    const VLVector3 scale = ScaleFromMatrix(MatrixOf(mesh));
    EXPECT_NEAR(scale.x, 2, 1e-5f);
    EXPECT_NEAR(scale.y, 2, 1e-5f);
    EXPECT_NEAR(scale.z, 2, 1e-5f);
}

TEST_F(MeshObject, JointsAndNodesByName)
{
    VLGenMesh twins = VLGenSamples::SkinnedCube();
    // Joint 1 is renamed Root and a locator named Root is added at x 7, so one name reaches both a
    // joint and a locator.
    twins.joints[1].name = "Root";
    twins.locators.push_back({"Root", vlgen::TranslationMatrix(7, 0, 0)});
    Put("twins.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(twins));
    PutCube();
    IVLMesh* cube = Make("cube.vlmesh");
    IVLMesh* mesh = Make("twins.vlmesh");

    EXPECT_EQ(cube->FindJoint("Tip"), 1);
    // Joint names are matched with case: "tip" finds nothing and gives -1.
    EXPECT_EQ(cube->FindJoint("tip"), -1);
    // The joint lookup by this name is expected to give the renamed joint, index 1.
    EXPECT_EQ(mesh->FindJoint("Root"), 1);

    struct Case {
        IVLMesh* mesh;
        const char* name;
        int result;
        float y, x;
    };
    const Case cases[] = {
        {cube, "Top", 0, 1.2f, 0},     // a locator
        {cube, "Tip", 0, 0.5f, 0},     // a joint's world bind
        {mesh, "Root", 0, 0, 7},       // the locator before the joints
        {cube, "CubeShape", 0, 0, 0},  // a subset's node
        {cube, "Nothing", 4, 0, 0},
    };
    // An unknown name gives 4 and the translation still reads 0 on both axes.
    for (const Case& c : cases) {
        VLTransform t;
        EXPECT_EQ(c.mesh->GetNodeTransform(c.name, &t), c.result) << c.name;
        EXPECT_FLOAT_EQ(t.translation.y, c.y) << c.name;
        EXPECT_FLOAT_EQ(t.translation.x, c.x) << c.name;
    }
    VLTransform bind, pose;
    EXPECT_EQ(cube->GetJointBindTransform(&bind, 1), 0);
    EXPECT_EQ(cube->GetJointTransform(&pose, 1), 0);
    EXPECT_FLOAT_EQ(bind.translation.y, 0.5f);
    EXPECT_FLOAT_EQ(pose.translation.y, 0.5f);
    // Index 2 is past the cube's two joints and gives 1.
    EXPECT_EQ(cube->GetJointTransform(&pose, 2), 1);
}

// A subset of its own for each material case: opaque, blending, and blending
// but marked never transparent.
VLGenMesh ThreeSubsets()
{
    // Material 1 copies material 0 with blending and alpha test on; two copies of the cube's
    // subset use it, one with flags 0x4.
    VLGenMesh mesh = StaticCube();
    VLGenMesh::Material blend = mesh.materials[0];
    blend.name = "Glass";
    blend.alphaBlend = 1;
    blend.alphaTest = 1;
    mesh.materials.push_back(blend);
    VLGenMesh::Subset glass = mesh.subsets[0], marked = mesh.subsets[0];
    glass.name = "Glass";
    glass.materialIndex = 1;
    marked.name = "Marked";
    marked.materialIndex = 1;
    marked.flags = 0x4;
    mesh.subsets.push_back(glass);
    mesh.subsets.push_back(marked);
    return mesh;
}

TEST_F(MeshObject, PassesTakeTheMergedMaterial)
{
    Put("three.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(ThreeSubsets()));
    IVLMesh* mesh = Make("three.vlmesh");
    EXPECT_TRUE(mesh->HasTransparentParts());

    // The opaque pass draws the plain subset and the marked one; the glass subset is left for the
    // blending pass.
    mesh->Render(false);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].states.alphaBlend, 0);
    EXPECT_EQ(device.draws[0].states.depthWrite, 1);
    EXPECT_EQ(device.draws[1].states.alphaBlend, 0) << "never-transparent subsets draw opaque";
    EXPECT_EQ(device.draws[1].states.alphaTest, 0);

    device.draws.clear();
    // The blending pass draws only the glass subset, with depth writes off.
    mesh->Render(true);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].states.alphaBlend, 1);
    EXPECT_EQ(device.draws[0].states.depthWrite, 0);
    // Without an active camera the triangles keep their stored order.
    EXPECT_EQ(device.draws[0].indices, ThreeSubsets().subsets[1].indices);

    // Fields the override marks win; the others come from each subset.
    VLMaterial tint;
    // Only the diffuse and blending fields are marked. Blending 0 makes no subset transparent, so
    // all three draw in the opaque pass, while the unmarked alpha test stays each subset's own.
    tint.setFlags = VL_MATERIAL_DIFFUSE | VL_MATERIAL_ALPHA_BLEND;
    tint.diffuse[0] = 0.25f;
    tint.alphaBlend = 0;
    mesh->SetMaterialOverride(&tint);
    EXPECT_FALSE(mesh->HasTransparentParts());
    device.draws.clear();
    mesh->Render(false);
    ASSERT_EQ(device.draws.size(), 3u);
    for (const RecordingDevice::Draw& d : device.draws) EXPECT_FLOAT_EQ(d.states.diffuse[0], 0.25f);
    EXPECT_EQ(device.draws[1].states.alphaTest, 1) << "the glass keeps its own alpha test";

    // A null override restores the subsets' own materials: two opaque draws again, diffuse 1.
    mesh->SetMaterialOverride(nullptr);
    device.draws.clear();
    mesh->Render(false);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_FLOAT_EQ(device.draws[0].states.diffuse[0], 1);
}

TEST_F(MeshObject, BlendingTrianglesGoFarthestFirst)
{
    // Three triangles at depths 5, 9 and 1 before a camera at the origin.
    VL3DSubset s;
    s.stride = 12;
    s.vertexCount = 9;
    std::vector<float> positions;
    for (float z : {5.0f, 9.0f, 1.0f})
        positions.insert(positions.end(), {0, 0, z, 1, 0, z, 0, 1, z});
    for (u16 i = 0; i < 9; ++i) s.indices.push_back(i);
    std::vector<u8> bytes(positions.size() * 4);
    std::memcpy(bytes.data(), positions.data(), bytes.size());
    VLMatrix4 world;
    // The camera sits at the origin with the default world matrix. Depths 5, 9 and 1 put the 9
    // triangle (indices 3-5) first, then 5 (0-2), then 1 (6-8).
    VLIndexBuffer* sorted = VL3DTriangleSorter::SortTriangles(&device, {0, 0, 0}, world, s, bytes.data());
    ASSERT_NE(sorted, nullptr);
    device.DrawIndexedTemp(sorted, bytes.data(), 9, 12, nullptr);
    EXPECT_EQ(device.draws.back().indices, (std::vector<u16>{3, 4, 5, 0, 1, 2, 6, 7, 8}));
    device.ReleaseIndexBuffer(sorted);

    // Moved behind the far triangle, the camera sees the order turn round.
    world.m[14] = -20;
    sorted = VL3DTriangleSorter::SortTriangles(&device, {0, 0, 0}, world, s, bytes.data());
    device.DrawIndexedTemp(sorted, bytes.data(), 9, 12, nullptr);
    EXPECT_EQ(device.draws.back().indices, (std::vector<u16>{6, 7, 8, 0, 1, 2, 3, 4, 5}));
    device.ReleaseIndexBuffer(sorted);
    // Without vertex data there is nothing to sort and the sorter gives null.
    EXPECT_EQ(VL3DTriangleSorter::SortTriangles(&device, {0, 0, 0}, world, s, nullptr), nullptr);
}

// A triangle whose vertices are no numbers (a hostile file) sorts as the
// nearest and is drawn last; the others keep their order, farthest first.
TEST_F(MeshObject, BlendingTrianglesOfNoNumberAreDrawnLast)
{
    VL3DSubset s;
    s.stride = 12;
    std::vector<float> positions;
    std::vector<u16> unplaced;
    for (int t = 0; t < 40; ++t) {
        // Triangles where t % 3 == 0 (14 of 40) get z NaN; the rest get depths 1 to 7 from t % 7 +
        // 1.
        const float z = t % 3 == 0 ? NAN : float(t % 7 + 1);
        positions.insert(positions.end(), {0, 0, z, 1, 0, z, 0, 1, z});
        for (int k = 0; k < 3; ++k) {
            s.indices.push_back(u16(t * 3 + k));
            if (t % 3 == 0) unplaced.push_back(u16(t * 3 + k));
        }
    }
    s.vertexCount = 120;
    std::vector<u8> bytes(positions.size() * 4);
    std::memcpy(bytes.data(), positions.data(), bytes.size());
    VLIndexBuffer* sorted = VL3DTriangleSorter::SortTriangles(&device, {0, 0, 0}, VLMatrix4(), s, bytes.data());
    ASSERT_NE(sorted, nullptr);
    device.DrawIndexedTemp(sorted, bytes.data(), 120, 12, nullptr);
    device.ReleaseIndexBuffer(sorted);
    const std::vector<u16>& drawn = device.draws.back().indices;
    ASSERT_EQ(drawn.size(), s.indices.size());
    // The last entries must be exactly the NaN triangles' indices, in any order.
    const std::vector<u16> last(drawn.end() - std::ptrdiff_t(unplaced.size()), drawn.end());
    EXPECT_TRUE(std::is_permutation(last.begin(), last.end(), unplaced.begin()));
    // Across the numbered triangles, depth taken at each triangle's first vertex (z at drawn * 3 +
    // 2) must never rise from one triangle to the next.
    for (std::size_t i = 3; i < drawn.size() - unplaced.size(); i += 3)
        EXPECT_GE(positions[drawn[i - 3] * 3 + 2], positions[drawn[i] * 3 + 2]) << i;
}

TEST_F(MeshObject, SkeletonAndEdgeOverlays)
{
    PutCube();
    IVLMesh* mesh = Make("cube.vlmesh");
    mesh->SetDebugFlags(VL_MESH_DEBUG_SKELETON | VL_MESH_DEBUG_EDGES);
    mesh->Render(false);
    // Twelve cube edges per joint and one bone from the tip to the root.
    ASSERT_EQ(device.lines.size(), 25u);
    for (u32 colour : device.lineColours) EXPECT_EQ(colour, 0xFF0000FFu);
    const std::array<float, 6> bone = {0, 0.5f, 0, 0, 0, 0};
    // The last line is the bone, from the tip at (0, 0.5, 0) to the root at the origin.
    EXPECT_EQ(device.lines.back(), bone);
    ASSERT_EQ(device.draws.size(), 2u);
    // The second draw is the edge overlay: wireframe, no textures and a small negative depth bias,
    // while the mesh's own draw stays solid.
    const VLRenderStates& edges = device.draws[1].states;
    EXPECT_EQ(edges.wireframe, 1);
    EXPECT_EQ(edges.textureCount, 0);
    EXPECT_FLOAT_EQ(edges.specular[0], 0.2509804f);
    EXPECT_FLOAT_EQ(edges.depthBias, -0.0005f);
    EXPECT_EQ(device.draws[0].states.wireframe, 0);

    device.lines.clear();
    device.draws.clear();
    // The blending pass draws neither overlay nor the cube, which has no blending material.
    mesh->Render(true);
    EXPECT_TRUE(device.lines.empty());
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(MeshObject, PickingGeometryOverAllSubsets)
{
    // Two subsets; the second a quad of two triangles sharing an edge.
    VLGenMesh mesh = StaticCube();
    // The quad takes the first four 36-byte vertices of the static cube with two triangles over
    // them.
    VLGenMesh::Subset quad = mesh.subsets[0];
    quad.name = "Quad";
    quad.vertexCount = 4;
    quad.vertices.assign(quad.vertices.begin(), quad.vertices.begin() + 4 * 36);
    quad.indices = {0, 1, 2, 0, 2, 3};
    mesh.subsets.push_back(quad);
    Put("picked.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(mesh));
    IVLMesh* picked = Make("picked.vlmesh");
    const float position[3] = {0, 0, 5};
    picked->SetPosition(&position);

    const std::vector<u32>& indices = *picked->GetIndices();
    // 42 indices: the cube's 36 plus the quad's 6, offset by the cube's 24 vertices, so quad index
    // 0 becomes 24.
    ASSERT_EQ(indices.size(), 42u);
    EXPECT_EQ(std::vector<u32>(indices.end() - 6, indices.end()), (std::vector<u32>{24, 25, 26, 24, 26, 27}));
    const std::vector<VLVertex>& vertices = *picked->GetWorldVertices();
    // 28 vertices: the cube's 24 and the quad's 4, placed in world space, so z includes the
    // position's 5.
    ASSERT_EQ(vertices.size(), 28u);
    EXPECT_FLOAT_EQ(vertices[24].z, -0.5f + 5);
    EXPECT_FLOAT_EQ(vertices[24].nz, -1);
    EXPECT_EQ(vertices[24].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(vertices[24].v, 1);

    const std::vector<u32>& adjacency = *picked->GetTriangleAdjacency();
    ASSERT_EQ(adjacency.size(), 42u);
    const std::vector<u32> adjacencyAt5 = adjacency;
    const float y24 = vertices[24].y;
    // The quad's diagonal 0-2 joins its triangles (12 and 13); the cube's own
    // face 0 lies on the same corners, so its triangles come first.
    EXPECT_EQ(adjacency[12 * 3 + 2], 0u);
    EXPECT_EQ(adjacency[13 * 3 + 0], 0u);
    EXPECT_EQ(adjacency[0 * 3 + 2], 1u) << "the first other triangle in order";
    // Every entry names a triangle; kNoTriangle would mark an open edge.
    for (u32 other : adjacency) EXPECT_NE(other, IVLMesh::kNoTriangle) << "the cube is closed";

    // Moved, turned or set whole, the vertices follow; the shared edges stay.
    const float further[3] = {0, 0, 20};
    picked->SetPosition(&further);
    EXPECT_FLOAT_EQ((*picked->GetWorldVertices())[24].z, -0.5f + 20);
    const float halfTurn[3] = {0, VL_PI, 0};
    picked->SetRotation(&halfTurn);
    EXPECT_NEAR((*picked->GetWorldVertices())[24].z, 0.5f + 20, 1e-5f);
    VLMatrix4 lifted;
    lifted.m[13] = 3;
    picked->SetMatrix(&lifted.m);
    // A matrix set whole replaces the earlier position and turn: z is back to -0.5 and y gains the
    // matrix's 3.
    EXPECT_FLOAT_EQ((*picked->GetWorldVertices())[24].z, -0.5f);
    EXPECT_FLOAT_EQ((*picked->GetWorldVertices())[24].y, y24 + 3);
    // Adjacency is expected to stay the same through moves, turns and whole matrices.
    EXPECT_EQ(*picked->GetTriangleAdjacency(), adjacencyAt5);
}

TEST_F(MeshObject, PickingIndicesGoPastSixteenBits)
{
    // The expectations below take 40000 vertices per grid subset; the copy's indices are offset by
    // 40000, and the 80000 vertices in all are past what 16-bit indices reach.
    VLGenMesh grids = VLGenSamples::SkinnedGrid(200);
    grids.subsets.push_back(grids.subsets[0]);
    Put("grids.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(grids));
    IVLMesh* mesh = Make("grids.vlmesh");
    const std::vector<u32>& indices = *mesh->GetIndices();
    ASSERT_EQ(indices.size(), 2 * grids.subsets[0].indices.size());
    EXPECT_EQ(indices.back(), 40000u + grids.subsets[0].indices.back());
    EXPECT_EQ(mesh->GetWorldVertices()->size(), 80000u);
}

// The resource manager gives a mesh's data back when the device is reset
// (all of it) or when video memory runs short (what was not drawn this
// frame); a mesh asked for its picking geometry afterwards, drawn or not in
// between, reads its file again.
TEST_F(MeshObject, PickingGeometryComesBackAfterTheCacheUnloadedTheData)
{
    struct Case {
        const char* what;
        int caps;
        std::function<void(VLGenMesh&)> change;
    };
    // Five setups, each run with three kinds of unload and with or without a pick before it: 30
    // runs.
    const Case cases[] = {
        {"payload freed at load", kHardware, [](VLGenMesh&) {}},
        {"skinned on the CPU", kSoftware, [](VLGenMesh&) {}},
        {"no kept vertex buffers", VL_CAPS_HW_SKINNING, [](VLGenMesh&) {}},
        {"blending material", kHardware, [](VLGenMesh& m) { m.materials[0].alphaBlend = 1; }},
        {"morphable", kHardware, [](VLGenMesh& m) { m.subsets[0].flags |= 0x1; }},
    };
    const struct {
        const char* what;
        std::function<void(VLResources&)> unload;
    } unloads[] = {
        {"device reset", [](VLResources& r) { r.UnloadResourcesOfType(VL_RESOURCE_VIDEO); }},
        {"memory short", [](VLResources& r) { r.FreeResourcesOfType(VL_RESOURCE_VIDEO); }},
        {"least recently used", [](VLResources& r) { EXPECT_EQ(r.FreeLeastRecentlyUsed(VL_RESOURCE_VIDEO), 0); }},
    };
    auto check = [&](const Case& c, const std::function<void(VLResources&)>& unload, bool pickedBefore) {
        Restart(c.caps, false);
        VLGenMesh cube = VLGenSamples::SkinnedCube();
        c.change(cube);
        Put("cube.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(cube));
        IVLMesh* mesh = Make("cube.vlmesh");
        ASSERT_NE(mesh, nullptr);
        if (pickedBefore) {
            ASSERT_EQ(mesh->GetWorldVertices()->size(), 24u);
        }
        // The unload comes after the optional pick, so any geometry the mesh built earlier must
        // not be what answers below.
        unload(*resources);
        const float moved[3] = {0, 0, 7};
        // Moving the mesh after the unload means stored vertex 0's z plus 7 can only come from
        // geometry read again and placed anew.
        mesh->SetPosition(&moved);
        EXPECT_EQ(mesh->GetIndices()->size(), 36u);
        const std::vector<VLVertex>& vertices = *mesh->GetWorldVertices();
        ASSERT_EQ(vertices.size(), 24u);
        EXPECT_FLOAT_EQ(vertices[0].z, PositionAt(cube.subsets[0].vertices, 52, 0).z + 7);
        device.draws.clear();
        // The blending case only draws in the blending pass, so the pass is chosen from the
        // material.
        mesh->Render(cube.materials[0].alphaBlend != 0);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].indices.size(), 36u);
        EXPECT_FALSE(device.draws[0].vertices.empty());
    };
    for (const Case& c : cases)
        for (const auto& u : unloads)
            for (bool pickedBefore : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", " + u.what + (pickedBefore ? ", picked before" : ""));
                check(c, u.unload, pickedBefore);
            }
}

// The cache reads a mesh file again for picking (its geometry was freed at
// load) or after a device reset (its device data went with the device). A
// file changed since then takes the mesh's place only when it is whole and
// has the layout every mesh using it was sized by; otherwise the mesh stays
// as it was: drawn where its device data remains, its joints and bounds kept.
TEST_F(MeshObject, AFileChangedWhileInUseReplacesTheMeshOnlyWhenItFits)
{
    const VLGenMesh cube = VLGenSamples::SkinnedCube();
    VLGenMesh twoParts = cube, raised = cube;
    twoParts.subsets.push_back(cube.subsets[0]);
    twoParts.subsets[1].name = "Second";
    // Adds 1 to each vertex's z, the third position float at byte offset 8 of the 52-byte vertex.
    for (std::size_t v = 0; v < raised.subsets[0].vertexCount; ++v) {
        float z;
        std::memcpy(&z, raised.subsets[0].vertices.data() + v * 52 + 8, 4);
        z += 1;
        std::memcpy(raised.subsets[0].vertices.data() + v * 52 + 8, &z, 4);
    }
    std::vector<u8> damaged = vlgen::VLGenMeshWriter::WriteFlat(cube);
    // The first half of a valid file: a file that cannot be read whole.
    damaged.resize(damaged.size() / 2);
    const float storedZ = PositionAt(cube.subsets[0].vertices, 52, 0).z;
    const struct {
        const char* what;
        std::vector<u8> file;
        bool replaced;
        bool otherLayout;
    } files[] = {
        {"cut short", damaged, false, false},
        {"a second subset", vlgen::VLGenMeshWriter::WriteFlat(twoParts), false, true},
        {"the same subsets raised", vlgen::VLGenMeshWriter::WriteFlat(raised), true, false},
    };
    for (const auto& f : files)
        for (bool deviceReset : {false, true}) {
            SCOPED_TRACE(std::string(f.what) + (deviceReset ? ", device reset" : ", picking"));
            Restart(kHardware, false);
            Put("cube.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(cube));
            IVLMesh* mesh = Make("cube.vlmesh");
            ASSERT_NE(mesh, nullptr);
            ASSERT_EQ(mesh->LoadTextures(), 0);
            const VLBox box = *mesh->GetWorldBoundingBox();
            Put("cube.vlmesh", f.file);
            // The log count before this run's reload, so only refusals from this run are counted.
            const std::size_t refusals = log.CountStarting("Mesh file no longer fits the meshes that use it");
            if (deviceReset) resources->UnloadResourcesOfType(VL_RESOURCE_VIDEO);
            else mesh->GetIndices();
            device.draws.clear();
            mesh->Render(false);
            EXPECT_EQ(log.CountStarting("Mesh file no longer fits the meshes that use it") - refusals,
                      f.otherLayout ? 1u : 0u);
            // Joints and bounds are kept in every case, replaced or not.
            EXPECT_EQ(mesh->FindJoint("Tip"), 1);
            EXPECT_EQ(mesh->GetWorldBoundingBox()->maxX, box.maxX);
            // After a device reset a mesh whose file no longer fits has nothing left to draw.
            if (deviceReset && !f.replaced) {
                EXPECT_TRUE(device.draws.empty());
                continue;
            }
            ASSERT_EQ(device.draws.size(), 1u);
            EXPECT_EQ(device.draws[0].indices.size(), 36u);
            // Drawn vertices show which file won: stored z, or z + 1 when the raised file replaced
            // the mesh.
            EXPECT_FLOAT_EQ(PositionAt(device.draws[0].vertices, 52, 0).z, storedZ + (f.replaced ? 1 : 0));
        }
}

// A file replaced by one of the same layout whose triangles lie elsewhere (its
// vertices moved 10 along x, its index list only the two z faces): once the
// cache has read it, picks meet the new triangles and miss the old ones.
TEST_F(MeshObject, AFittingReloadMovesThePickingTriangles)
{
    const VLGenMesh cube = VLGenSamples::SkinnedCube();
    VLGenMesh moved = cube;
    VLGenMesh::Subset& s = moved.subsets[0];
    for (std::size_t v = 0; v < s.vertexCount; ++v) {
        float x;
        std::memcpy(&x, s.vertices.data() + v * 52, 4);
        x += 10;
        std::memcpy(s.vertices.data() + v * 52, &x, 4);
    }
    // The first 12 indices, the two z faces, are repeated to 36 so the index count, and with it
    // the layout, still fits.
    s.indices.assign(cube.subsets[0].indices.begin(), cube.subsets[0].indices.begin() + 12);
    for (int copy = 0; copy < 2; ++copy) s.indices.insert(s.indices.end(), s.indices.begin(), s.indices.begin() + 12);
    ASSERT_EQ(s.indices.size(), cube.subsets[0].indices.size());

    Restart(kHardware, false);
    Put("cube.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(cube));
    IVLMesh* mesh = Make("cube.vlmesh");
    ASSERT_NE(mesh, nullptr);
    // A ray meets a triangle when IntersectLineTriangle finds a point and SameSide places it
    // inside each of the three edges.
    auto hits = [&](VLVector3 origin, VLVector3 direction) {
        const std::vector<u32>& indices = *mesh->GetIndices();
        const std::vector<VLVertex>& vertices = *mesh->GetWorldVertices();
        auto corner = [&](u32 i) { return VLVector3{vertices.at(i).x, vertices.at(i).y, vertices.at(i).z}; };
        // Walks whole triangles; t + 2 < size leaves out a trailing partial one.
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            const VLVector3 a = corner(indices[t]), b = corner(indices[t + 1]), c = corner(indices[t + 2]);
            VLVector3 p;
            if (IntersectLineTriangle(a, b, c, origin, direction, p) && SameSide(p, b, a, c) && SameSide(p, a, b, c) &&
                SameSide(p, a, c, b))
                return true;
        }
        return false;
    };
    const struct {
        const char* what;
        VLVector3 origin, direction;
        bool before, after;
    } rays[] = {
        {"down z through the first cube", {0, 0.5f, 5}, {0, 0, -1}, true, false},
        {"down z through the moved cube", {10, 0.5f, 5}, {0, 0, -1}, false, true},
        {"along x through both, where the moved cube has no face", {20, 0.5f, 0}, {-1, 0, 0}, true, false},
    };
    for (const auto& r : rays) EXPECT_EQ(hits(r.origin, r.direction), r.before) << r.what << ", before";

    Put("cube.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(moved));
    // The reset makes the cache read the changed file when the mesh next draws.
    resources->UnloadResourcesOfType(VL_RESOURCE_VIDEO);
    device.draws.clear();
    mesh->Render(false);
    ASSERT_EQ(device.draws.size(), 1u);
    // The drawn vertices show the moved file: stored vertex 0's x plus 10.
    EXPECT_FLOAT_EQ(PositionAt(device.draws[0].vertices, 52, 0).x, PositionAt(cube.subsets[0].vertices, 52, 0).x + 10);
    for (const auto& r : rays) EXPECT_EQ(hits(r.origin, r.direction), r.after) << r.what << ", after";
}

TEST_F(MeshObject, TexturesReplacedByTitleWithoutCase)
{
    PutCube();
    IVLMesh* mesh = Make("cube.vlmesh");
    ASSERT_EQ(mesh->LoadTextures(), 0);
    mesh->Render(false);
    ASSERT_FALSE(graphic.bound.empty());
    // bound.back() holds the texture names bound for the last draw.
    EXPECT_EQ(graphic.bound.back(), std::vector<std::string>{"cube.tga"});

    // The title is matched without case: "CUBE" finds the texture loaded from cube.tga.
    EXPECT_EQ(mesh->ReplaceTexture("CUBE", "c:\\skins\\red.tga"), 0);
    mesh->Render(false);
    EXPECT_EQ(graphic.bound.back(), std::vector<std::string>{"c:\\skins\\red.tga"});
    EXPECT_EQ(mesh->ReplaceTexture("Cube", "c:\\skins\\blue.tga"), 0) << "the first title still finds it";
    // An empty path drops the replacement and binds the file's own texture again.
    EXPECT_EQ(mesh->ReplaceTexture("cube", ""), 0);
    mesh->Render(false);
    EXPECT_EQ(graphic.bound.back(), std::vector<std::string>{"cube.tga"});
    // A path that cannot be loaded gives 1 and leaves one texture live.
    EXPECT_EQ(mesh->ReplaceTexture("cube", "missing.tga"), 1);
    EXPECT_EQ(graphic.live, 1);

    // Textures handed over by the host take every stage; a replacement wins.
    PathTexture given("c:\\any\\folder\\Skin.tga", &graphic.live);
    std::vector<IVLResourceTexture*> list = {&given};
    // The host's list takes every stage, yet a replacement found by the host texture's title
    // ("skin" for Skin.tga) is bound instead.
    mesh->SetTextures(&list);
    EXPECT_EQ(mesh->ReplaceTexture("skin", "c:\\skins\\green.tga"), 0);
    mesh->Render(false);
    EXPECT_EQ(graphic.bound.back(), std::vector<std::string>{"c:\\skins\\green.tga"});
    // A null list goes back to the file's own texture.
    mesh->SetTextures(nullptr);
    mesh->Render(false);
    EXPECT_EQ(graphic.bound.back(), std::vector<std::string>{"cube.tga"});
    EXPECT_EQ(mesh->ReleaseTextures(), 0);
    EXPECT_EQ(graphic.live, 1) << "only the host's own texture is left";
}

TEST_F(MeshObject, ShadowVolumesFollowThePathOfTheirSubset)
{
    VLGenMesh cube = VLGenSamples::SkinnedCube();
    VLGenMesh::Subset& s = cube.subsets[0];
    // Each shadow vertex is 40 bytes: nine floats, one byte of 1 and three zero bytes; three
    // vertices make one triangle.
    s.flags = 0x10;
    s.shadowVertexCount = 3;
    s.shadowIndices = {0, 1, 2};
    vlgen::VLGenByteWriter shadow;
    for (int v = 0; v < 3; ++v) {
        const float values[9] = {float(v), 1, 0, 0, 0, -1, 1, 0, 0};
        shadow.Floats(values, 9);
        shadow.U8(1);
        shadow.Zeros(3);
    }
    s.shadowVertices = shadow.Bytes();
    Put("shadowed.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(cube));
    for (int caps : {kHardware, kSoftware}) {
        Restart(caps, false);
        device.shadowDraws = 0;
        Put("shadowed.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(cube));
        IVLMesh* mesh = Make("shadowed.vlmesh", VL_MESH_VOLUMETRIC_SHADOW);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->RenderShadow(), 0);
        // Hardware and software caps alike must draw the shadow volume once.
        EXPECT_EQ(device.shadowDraws, 1) << "caps " << caps;
    }
}

TEST_F(MeshObject, FactoryAnswersMeshesOnly)
{
    ASSERT_NE(factory, nullptr);
    // Set to a non-null value first, so the test can see that a failed CreateMesh writes null.
    IVLMesh* mesh = reinterpret_cast<IVLMesh*>(&info);
    // A four-byte file that is not a whole mesh must be refused, as must a file that does not
    // exist.
    files.files["bad.vlmesh"] = "VLMX";
    EXPECT_NE(factory->CreateMesh("bad.vlmesh", &mesh, 0), 0);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_NE(factory->CreateMesh("absent.vlmesh", &mesh, 0), 0);

    PutCube();
    ASSERT_EQ(factory->CreateMesh("cube.vlmesh", &mesh, 0), 0);
    void* face = nullptr;
    const u64 id = VLID_IVLMesh;
    // The mesh's own interface id gives back the same pointer.
    EXPECT_EQ(mesh->QueryInterface(&id, &face), 0);
    EXPECT_EQ(face, mesh);
    mesh->AddRef();
    // References from CreateMesh, QueryInterface and AddRef must come to two, so the two releases
    // give 1 and then 0.
    EXPECT_EQ(mesh->Release(), 1);
    EXPECT_EQ(mesh->Release(), 0);
}

} // namespace
