// The mesh's geometry for picking and decals: all triangles over one vertex
// list in world space, and which triangles share an edge. The indices and the
// adjacency are built once for each reading of the file; the world vertices
// again whenever the object has moved since they were built.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include "VL3DInterface.h"
#include "VL3DMesh.h"
#include "VL3DMeshData.h"
#include "VL3DMeshProducer.h"
#include "vlx/IVLResourceManager.h"

namespace vlx {

// The stored vertices are freed after load unless something kept them: ask
// the producer to read the file again, this time keeping them.
bool VL3DMesh::EnsurePayload()
{
    if (!meshData_) return false;
    if (!meshData_->payload.empty()) return true;
    VL3DMeshProducer* producer = VL3DMeshProducer::Instance();
    producer->SetKeepGeometry(true);
    IVLResource* again = nullptr;
    if (VL3DInterface::Instance()->Resources()->GetResource(path_, producer, nullptr, &again) == 0 && again)
        again->Release();
    return !meshData_->payload.empty();
}

// A reload that fits keeps the subsets' layout but may move their triangles
// and vertices: what was built from the data before it is built again. A
// caller may hold the lists of the getters it called before the one that read
// the file again, so the lists that were built are refilled at once.
void VL3DMesh::ForgetReplacedGeometry()
{
    if (!meshData_ || meshData_->replacements == geometryReplacements_) return;
    geometryReplacements_ = meshData_->replacements;
    const bool hadIndices = indicesBuilt_, hadVertices = verticesBuilt_;
    indices_.clear();
    worldVertices_.clear();
    adjacency_.clear();
    indicesBuilt_ = verticesBuilt_ = adjacencyBuilt_ = false;
    if (hadIndices) GetIndices();
    if (hadVertices) GetWorldVertices();
}

const std::vector<u32>* VL3DMesh::GetIndices()
{
    ForgetReplacedGeometry();
    if (indicesBuilt_ || !EnsurePayload()) return &indices_;
    ForgetReplacedGeometry();
    indicesBuilt_ = true;
    u32 base = 0;
    for (const VL3DSubset& s : meshData_->subsets) {
        for (u16 index : s.indices) indices_.push_back(base + index);
        base += s.vertexCount;
    }
    return &indices_;
}

// Each subset is read by its own stride: position, normal, colour and the
// first texture coordinates when it has them.
const std::vector<VLVertex>* VL3DMesh::GetWorldVertices()
{
    ForgetReplacedGeometry();
    const VLMatrix4& world = WorldMatrix();
    if (verticesBuilt_ && std::equal(world.m, world.m + 16, verticesWorld_.m)) return &worldVertices_;
    if (!EnsurePayload()) return &worldVertices_;
    ForgetReplacedGeometry();
    verticesBuilt_ = true;
    verticesWorld_ = world;
    worldVertices_.clear();
    for (const VL3DSubset& s : meshData_->subsets) {
        VLMatrix4 toWorld;
        MultiplyMatrix(world, toWorld, s.nodeMatrix);
        const u8* vertices = meshData_->payload.data() + s.vertexOffset;
        for (u32 v = 0; v < s.vertexCount; ++v) {
            const u8* in = vertices + std::size_t(v) * s.stride;
            VLVertex out;
            std::memcpy(&out.x, in, 28);
            if (s.texCoordSets > 0) std::memcpy(&out.u, in + 28, 8);
            VLVector3 p{out.x, out.y, out.z};
            TransformPoint(toWorld, p);
            out.x = p.x;
            out.y = p.y;
            out.z = p.z;
            worldVertices_.push_back(out);
        }
    }
    return &worldVertices_;
}

// For every triangle edge the first other triangle, in order, with an edge
// between the same two positions; found through a map of edges instead of a
// search over all triangles. Moving the object keeps shared corners shared,
// so the answer holds wherever the mesh goes.
const std::vector<u32>* VL3DMesh::GetTriangleAdjacency()
{
    ForgetReplacedGeometry();
    if (adjacencyBuilt_) return &adjacency_;
    const std::vector<u32>& indices = *GetIndices();
    const std::vector<VLVertex>& vertices = *GetWorldVertices();
    if (!indicesBuilt_ || !verticesBuilt_) return &adjacency_;
    adjacencyBuilt_ = true;
    typedef std::array<float, 6> EdgeKey;
    auto key = [&](u32 a, u32 b) {
        const VLVertex& p = vertices[a];
        const VLVertex& q = vertices[b];
        const std::array<float, 3> first{p.x, p.y, p.z}, second{q.x, q.y, q.z};
        const bool swap = second < first;
        const auto& lo = swap ? second : first;
        const auto& hi = swap ? first : second;
        return EdgeKey{lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
    };
    const std::size_t triangles = indices.size() / 3;
    std::map<EdgeKey, std::vector<u32>> edges;
    for (std::size_t t = 0; t < triangles; ++t)
        for (int e = 0; e < 3; ++e) {
            std::vector<u32>& list = edges[key(indices[t * 3 + e], indices[t * 3 + (e + 1) % 3])];
            if (list.empty() || list.back() != t) list.push_back(u32(t));
        }
    adjacency_.assign(triangles * 3, kNoTriangle);
    for (std::size_t t = 0; t < triangles; ++t)
        for (int e = 0; e < 3; ++e)
            for (u32 other : edges[key(indices[t * 3 + e], indices[t * 3 + (e + 1) % 3])])
                if (other != t) {
                    adjacency_[t * 3 + e] = other;
                    break;
                }
    return &adjacency_;
}

} // namespace vlx
