#pragma once
#include <vector>
#include "vlx/IVLDecal.h"
#include "vlx/VLMath.h"

namespace vlx {

class IVLMesh;

// A texture laid onto a mesh: the triangles around the hit that face the
// shot, cut to the decal's rectangle, kept in memory relative to the hit
// point and drawn with one call (or one per 65,536 vertices, as the device
// takes 16-bit indices).
class VL3DDecal : public IVLDecal {
public:
    explicit VL3DDecal(int listSlot) : listSlot_(listSlot) {}

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++refCount_; }
    int Release() override;
    int SetTexture(IVLResourceTexture* texture) override;
    int Project(IVLUnitMesh* target, const float segment[6], const float up[3], const float size[2], float offset,
                float angle) override;
    int Render() override;

    int ListSlot() const { return listSlot_; }
    const std::vector<u32>& Indices() const { return indices_; }
    const std::vector<VLVertex>& Vertices() const { return vertices_; }
    const VLVector3& HitPoint() const { return hitPoint_; }

private:
    // One clipped corner: world position and normal.
    struct ClipVertex {
        VLVector3 p, n;
    };
    // A polygon while it is cut: a triangle cut by four planes never has
    // more than 7 corners, 9 leaves room to spare.
    struct ClipPolygon {
        ClipVertex v[9];
        int count = 0;
    };
    // A run of triangles whose vertices fit 16-bit indices.
    struct DrawBatch {
        u32 firstVertex = 0, vertexCount = 0;
        std::vector<u16> indices;
    };

    ~VL3DDecal() override;
    static void ClipAgainst(const VLPlane& plane, const ClipPolygon& in, ClipPolygon& out);
    void Lay(IVLMesh& mesh, u32 hitTriangle, const VLVector3& right, const VLVector3& up, const float size[2]);
    void AppendPolygon(const ClipPolygon& polygon);
    void BuildBatches();
    void Clear();

    int refCount_ = 1;
    VLVector3 normal_{0, 1, 0};
    std::vector<u32> indices_;
    std::vector<VLVertex> vertices_;
    IVLResourceTexture* texture_ = nullptr;
    float offset_ = 0.01f;
    float angle_ = 0;
    VLVector3 hitPoint_{0, 0, 0};
    int listSlot_;
    std::vector<DrawBatch> batches_;
    std::vector<u32> stack_;
    std::vector<u8> visited_;
};

} // namespace vlx
