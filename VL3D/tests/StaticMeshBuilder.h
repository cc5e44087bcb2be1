#pragma once
// Static meshes of 36-byte vertices (position, normal, colour, one uv set)
// in one subset, written by the generator's mesh writer, built face by face
// with (b - a) x (c - a) pointing out of each face as the module's files do.
#include <algorithm>
#include <cstdint>
#include <vector>
#include "VLGenByteWriter.h"
#include "VLGenMesh.h"
#include "VLGenMeshWriter.h"
#include "vlx/VLMath.h"

namespace vl3dtest {

struct Corner {
    vlx::VLVector3 p, n;
    vlx::u32 colour = 0xFFFFFFFFu;
};

class StaticMeshBuilder {
public:
    void Quad(vlx::VLVector3 a, vlx::VLVector3 b, vlx::VLVector3 c, vlx::VLVector3 d, vlx::VLVector3 n,
              vlx::u32 colour = 0xFFFFFFFFu)
    {
        Quad({a, n, colour}, {b, n, colour}, {c, n, colour}, {d, n, colour});
    }
    void Quad(Corner a, Corner b, Corner c, Corner d)
    {
        const vlx::u16 base = vlx::u16(corners_.size());
        for (const Corner& k : {a, b, c, d}) corners_.push_back(k);
        const bool outward = vlx::VectorDot(vlx::TriangleNormal(a.p, b.p, c.p), a.n) > 0;
        const vlx::u16 order[6] = {0, 1, 2, 0, 2, 3}, reversed[6] = {0, 2, 1, 0, 3, 2};
        for (vlx::u16 i : outward ? order : reversed) indices_.push_back(vlx::u16(base + i));
    }
    // A flat grid of cells x cells squares over [-half, half] in x and z at height 0.
    void Grid(int cells, float half)
    {
        const float step = 2 * half / float(cells);
        for (int row = 0; row < cells; ++row)
            for (int column = 0; column < cells; ++column) {
                const float x = -half + column * step, z = -half + row * step;
                Quad({x, 0, z}, {x, 0, z + step}, {x + step, 0, z + step}, {x + step, 0, z}, {0, 1, 0});
            }
    }
    std::vector<std::uint8_t> Write() const
    {
        vlgen::VLGenMesh mesh;
        vlgen::VLGenMesh::Material material;
        material.name = "Plain";
        mesh.materials.push_back(material);
        vlgen::VLGenMesh::Subset s;
        s.name = "Surface";
        s.texCoordSets = 1;
        s.stride = 36;
        s.vertexCount = std::uint32_t(corners_.size());
        s.indices = indices_;
        vlgen::VLGenByteWriter w;
        for (const Corner& k : corners_) {
            const float p[3] = {k.p.x, k.p.y, k.p.z}, n[3] = {k.n.x, k.n.y, k.n.z}, uv[2] = {0, 0};
            w.Floats(p, 3);
            w.Floats(n, 3);
            w.U32(k.colour);
            w.Floats(uv, 2);
        }
        s.vertices = w.Bytes();
        mesh.subsets.push_back(s);
        float box[6] = {1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
        for (const Corner& k : corners_) {
            const float p[3] = {k.p.x, k.p.y, k.p.z};
            for (int i = 0; i < 3; ++i) {
                box[i] = std::min(box[i], p[i]);
                box[i + 3] = std::max(box[i + 3], p[i]);
            }
        }
        std::copy(box, box + 6, mesh.box);
        return vlgen::VLGenMeshWriter::WriteFlat(mesh);
    }

private:
    std::vector<Corner> corners_;
    std::vector<vlx::u16> indices_;
};

} // namespace vl3dtest
