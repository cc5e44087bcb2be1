/*
 * Builds the sample cube, its shadow-volume and grid variants, a bend animation and a bulge
 * blendshape as in-memory VLGen objects. SkinnedCube writes every vertex through a
 * VLGenByteWriter, taking corners from kFaces and fixing each face's winding with PointsOutward.
 * ShadowedCube and SkinnedGrid start from a fresh SkinnedCube and rewrite its single subset, so
 * they keep its material, bones, joints and locator. CubeTopVertices and BulgeBlendshape rely on
 * the vertex order SkinnedCube produces.
 */
#include "VLGenSamples.h"
#include <cstring>
#include "VLGenByteWriter.h"

namespace vlgen {

namespace {

struct Face {
    float normal[3];
    float corners[4][3];
};

// Each face's corners in order around it; the winding is fixed below.
const Face kFaces[6] = {
    {{0, 0, -1}, {{-0.5f, 0, -0.5f}, {-0.5f, 1, -0.5f}, {0.5f, 1, -0.5f}, {0.5f, 0, -0.5f}}},
    {{0, 0, 1}, {{-0.5f, 0, 0.5f}, {-0.5f, 1, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 0, 0.5f}}},
    {{-1, 0, 0}, {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {-0.5f, 1, 0.5f}, {-0.5f, 1, -0.5f}}},
    {{1, 0, 0}, {{0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 1, -0.5f}}},
    {{0, -1, 0}, {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}}},
    {{0, 1, 0}, {{-0.5f, 1, -0.5f}, {0.5f, 1, -0.5f}, {0.5f, 1, 0.5f}, {-0.5f, 1, 0.5f}}},
};

// Clockwise seen from outside in a left-handed space: (b - a) x (c - a)
// points out of the face.
bool PointsOutward(const Face& f)
{
    // Worked: face 0 has u = (0,1,0) and v = (1,1,0), so n = (0,0,-1), which matches its normal
    // and gives true. Face 1 has the same x and y, so the same n, but the opposite normal, so it
    // gives false and gets the reversed winding.
    const float* a = f.corners[0];
    const float* b = f.corners[1];
    const float* c = f.corners[2];
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return n[0] * f.normal[0] + n[1] * f.normal[1] + n[2] * f.normal[2] > 0;
}

} // namespace

VLGenMesh VLGenSamples::SkinnedCube()
{
    VLGenMesh mesh;
    VLGenMesh::Material material;
    material.name = "CubeMat";
    material.textures = {"cube.tga"};
    mesh.materials.push_back(material);

    VLGenMesh::Subset s;
    s.name = "CubeShape";
    s.texCoordSets = 1;
    s.weights = 3;
    // 12 bytes of position, 12 of normal, 4 of colour word, 8 of uv, 12 of weights and 4 bone
    // bytes make this 52-byte stride.
    s.stride = 52;
    s.skinned = 1;
    VLGenByteWriter v;
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (const Face& f : kFaces) {
        // Face k starts at vertex 4k, so the last face, y = 1, holds vertices 20 to 23.
        const std::uint16_t base = static_cast<std::uint16_t>(s.vertexCount);
        for (int c = 0; c < 4; ++c) {
            v.Floats(f.corners[c], 3);
            v.Floats(f.normal, 3);
            v.U32(0xFFFFFFFFu);
            v.Floats(uv[c], 2);
            const float weights[3] = {1, 0, 0};
            v.Floats(weights, 3);
            // Only the first weight is 1, so the first bone byte alone picks the bone: corners at
            // y = 1 get bone 1 and those at y = 0 get bone 0. Three zero bytes pad the vertex to
            // 52.
            v.U8(f.corners[c][1] > 0.5f ? 1 : 0);
            v.Zeros(3);
            ++s.vertexCount;
        }
        // Two triangles fan from corner 0; reversed swaps the last two corners of each triangle to
        // flip the winding.
        const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
        const std::uint16_t reversed[6] = {0, 2, 1, 0, 3, 2};
        for (std::uint16_t i : PointsOutward(f) ? order : reversed)
            s.indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    s.vertices = v.Bytes();
    // Bone 1 undoes Tip's 0.5 bind offset, so the bind pose leaves vertices where they are stored.
    s.bones = {{IdentityMatrix(), 0}, {TranslationMatrix(0, -0.5f, 0), 1}};
    mesh.subsets.push_back(s);

    mesh.locators.push_back({"Top", TranslationMatrix(0, 1.2f, 0)});
    mesh.joints.push_back({"Root", IdentityMatrix(), -1});
    mesh.joints.push_back({"Tip", TranslationMatrix(0, 0.5f, 0), 0});
    const float box[6] = {-0.5f, 0, -0.5f, 0.5f, 1, 0.5f};
    std::memcpy(mesh.box, box, sizeof box);
    return mesh;
}

VLGenMesh VLGenSamples::ShadowedCube()
{
    VLGenMesh mesh = SkinnedCube();
    VLGenMesh::Subset& s = mesh.subsets[0];
    // Position and normal (24 bytes), then the three weights and bone bytes (16).
    for (std::uint32_t v = 0; v < s.vertexCount; ++v) {
        // Each shadow vertex is 40 bytes: bytes 0 to 23 (position, normal) and 36 to 51 (weights,
        // bone bytes), leaving out colour and uv.
        const std::uint8_t* in = s.vertices.data() + std::size_t(v) * s.stride;
        s.shadowVertices.insert(s.shadowVertices.end(), in, in + 24);
        s.shadowVertices.insert(s.shadowVertices.end(), in + 36, in + 52);
    }
    s.shadowVertexCount = s.vertexCount;
    s.shadowIndices = s.indices;
    // Compares only the first 12 bytes, the position, so vertices of different faces at one corner
    // match despite their different normals.
    auto samePlace = [&](std::uint16_t a, std::uint16_t b) {
        return std::memcmp(s.vertices.data() + std::size_t(a) * s.stride,
                           s.vertices.data() + std::size_t(b) * s.stride, 12) == 0;
    };
    // Each directed edge a1 -> b1 of a face meets the other face's b2 -> a2.
    const std::size_t triangles = s.indices.size() / 3;
    for (std::size_t t = 0; t < triangles; ++t)
        for (int e = 0; e < 3; ++e) {
            const std::uint16_t a1 = s.indices[t * 3 + e], b1 = s.indices[t * 3 + (e + 1) % 3];
            for (std::size_t u = t + 1; u < triangles; ++u)
                for (int f = 0; f < 3; ++f) {
                    const std::uint16_t b2 = s.indices[u * 3 + f], a2 = s.indices[u * 3 + (f + 1) % 3];
                    // Skips pairs where both ends are the same vertices, which is the diagonal
                    // shared by a face's two triangles (edge 2->0 of (0,1,2) against 0->2 of
                    // (0,2,3)). The edges left lie between faces. Since every face winds outward,
                    // each of the 12 cube edges is found once, adding 72 indices after the 36.
                    if (!samePlace(a1, a2) || !samePlace(b1, b2) || (a1 == a2 && b1 == b2)) continue;
                    // In the bind pose this quad has zero area, because a1 and a2 share a
                    // position, as do b1 and b2. Its vertices still carry the two faces' normals.
                    for (std::uint16_t i : {b1, a1, a2, a2, b2, b1}) s.shadowIndices.push_back(i);
                }
        }
    s.flags |= 0x10;
    return mesh;
}

VLGenMesh VLGenSamples::SkinnedGrid(std::uint32_t side)
{
    VLGenMesh mesh = SkinnedCube();
    VLGenMesh::Subset& s = mesh.subsets[0];
    s.name = "Grid";
    // 16-bit indices limit side to 256. With side 0, no vertices or indices remain and step stays
    // 0.
    s.vertexCount = side * side;
    s.indices.clear();
    VLGenByteWriter v;
    // Example: side 3 gives step 0.5, so x runs -0.5, 0, 0.5 and y runs 0, 0.5, 1.
    const float step = side > 1 ? 1.0f / static_cast<float>(side - 1) : 0.0f;
    for (std::uint32_t row = 0; row < side; ++row) {
        for (std::uint32_t column = 0; column < side; ++column) {
            const float position[3] = {column * step - 0.5f, row * step, 0};
            const float normal[3] = {0, 0, -1};
            const float uv[2] = {column * step, 1 - row * step};
            const float weights[3] = {1, 0, 0};
            v.Floats(position, 3);
            v.Floats(normal, 3);
            v.U32(0xFFFFFFFFu);
            v.Floats(uv, 2);
            v.Floats(weights, 3);
            // Rows in the upper half, such as rows 2 and 3 when side is 4, follow bone 1.
            v.U8(row * 2 >= side ? 1 : 0);
            v.Zeros(3);
        }
    }
    s.vertices = v.Bytes();
    for (std::uint32_t row = 0; row + 1 < side; ++row) {
        for (std::uint32_t column = 0; column + 1 < side; ++column) {
            const std::uint16_t a = static_cast<std::uint16_t>(row * side + column);
            const std::uint16_t b = static_cast<std::uint16_t>(a + side);
            // Clockwise seen from -z, the side the normal faces.
            for (std::uint16_t i : {a, b, static_cast<std::uint16_t>(b + 1), a, static_cast<std::uint16_t>(b + 1),
                                    static_cast<std::uint16_t>(a + 1)})
                s.indices.push_back(i);
        }
    }
    const float box[6] = {-0.5f, 0, 0, 0.5f, 1, 0};
    std::memcpy(mesh.box, box, sizeof box);
    return mesh;
}

// The y = 1 face is sixth in kFaces, so it fills vertices 20 to 23.
std::vector<std::uint16_t> VLGenSamples::CubeTopVertices() { return {20, 21, 22, 23}; }

VLGenAnimation VLGenSamples::BendAnimation()
{
    VLGenAnimation a;
    VLGenAnimation::JointTrack tip;
    tip.joint = "Tip";
    tip.rotationFrames = {0, 15};
    tip.rotations = {{0, 0, 0, 1}, {0, 0, 0.70710677f, 0.70710677f}};
    a.jointTracks.push_back(tip);
    a.blendTracks.push_back({"Bulge", {0.0f, 1.0f}, {0, 15}});
    return a;
}

VLGenBlendshape VLGenSamples::BulgeBlendshape()
{
    VLGenBlendshape b;
    VLGenBlendshape::Target bulge;
    bulge.name = "Bulge";
    bulge.subset = "CubeShape";
    bulge.indices = CubeTopVertices();
    // Only the second of each vertex's six numbers is set, which lifts the four top vertices by
    // 0.25 in y.
    bulge.deltas.assign(bulge.indices.size(), {0, 0.25f, 0, 0, 0, 0});
    b.targets.push_back(bulge);
    return b;
}

} // namespace vlgen
