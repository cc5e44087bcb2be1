/*
 * Projects a textured rectangle onto a mesh and draws it. Project casts the shot at the target and
 * builds a frame from the shot, up vector and angle. Lay walks the mesh from the hit triangle,
 * clipping each facing triangle to the rectangle and storing the pieces relative to the hit point.
 * Project then sets texture coordinates, and BuildBatches splits the triangles into 16-bit index
 * batches that Render draws.
 */
#include "VL3DDecal.h"
#include <algorithm>
#include <cmath>
#include "VL3D.h"
#include "VL3DInterface.h"
#include "vlx/IVLGraphic.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLMesh.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLUnitMesh.h"

namespace vlx {

namespace {

// A triangle receives the decal only while its facing, the cosine between its
// normal and the shot, is above this; the vertex alpha fades to 0 there.
constexpr float kMinFacing = 0.25f;
// (facing - 0.25) × kFadeScale, clamped, is 0 at facing 0.25 and 1 at facing 1; facing 0.625 gives
// 0.5, alpha byte 127.
constexpr float kFadeScale = 1.3333334f;

// Batch indices are u16 offsets from the batch's first vertex, so a batch spans at most 65536
// vertices.
constexpr u32 kMaxBatchVertices = 65536;

} // namespace

VL3DDecal::~VL3DDecal()
{
    if (texture_) texture_->Release();
    // Nulls this decal's slot, which ReleaseDecals waits for.
    if (VL3D* factory = VL3D::Instance()) factory->ForgetDecal(this);
}

int VL3DDecal::QueryInterface(const u64* id, void** out)
{
    if (!id || !out) return VL_BADARGUMENT;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VL3DDecal::Release()
{
    if (--refCount_ > 0) return refCount_;
    delete this;
    return 0;
}

int VL3DDecal::SetTexture(IVLResourceTexture* texture)
{
    // AddRef before Release, so passing the texture already set does not free it in between.
    if (texture) texture->AddRef();
    if (texture_) texture_->Release();
    texture_ = texture;
    return 0;
}

void VL3DDecal::Clear()
{
    indices_.clear();
    vertices_.clear();
    batches_.clear();
}

int VL3DDecal::Project(IVLUnitMesh* target, const float segment[6], const float up[3], const float size[2],
                       float offset, float angle)
{
    // The texture and old pieces are dropped, so SetTexture must follow Project for Render to
    // draw. Offset and angle are kept even when the call then fails.
    SetTexture(nullptr);
    Clear();
    offset_ = offset;
    angle_ = angle;
    if (!target || !segment || !up || !size) return 1;

    const VLVector3 from{segment[0], segment[1], segment[2]}, to{segment[3], segment[4], segment[5]};
    const VLVector3 direction = VectorSubtract(to, from);
    VLVector3 hit{0, 0, 0};
    s32 triangle = -1;
    const int cast = target->IntersectRay(&from, &direction, &hit, &triangle, true);
    // 1 is returned for a missing argument, a cast result of 1 or a target without IVLMesh; any
    // other nonzero cast gives 4.
    if (cast == 1) return 1;
    if (cast != 0) return 4;
    hitPoint_ = hit;

    // The normal points back toward the shot's start; right is normal × up turned about it by
    // angle, and upAxis is normal × right.
    normal_ = NormalizeVector(VectorSubtract(from, to));
    VLVector3 right = NormalizeVector(VectorCross(normal_, VLVector3{up[0], up[1], up[2]}));
    const float s = std::sin(-angle / 2);
    const VLMatrix4 turn = MatrixFromQuaternion(VLQuaternion{normal_.x * s, normal_.y * s, normal_.z * s, std::cos(-angle / 2)});
    TransformPoint(turn, right);
    const VLVector3 upAxis = VectorCross(normal_, right);

    IVLMesh* mesh = QueryInterfaceT<IVLMesh>(target);
    if (!mesh) return 1;
    if (triangle >= 0) Lay(*mesh, u32(triangle), right, upAxis, size);

    const float w = size[0], h = size[1];
    // Vertices are relative to the hit point, so -w/2..w/2 maps to 0..1; w = 2 and 0.5 along right
    // give u = 0.75.
    for (VLVertex& v : vertices_) {
        const VLVector3 p{v.x, v.y, v.z};
        v.u = VectorDot(right, p) / w + 0.5f;
        v.v = VectorDot(upAxis, p) / h + 0.5f;
    }
    BuildBatches();
    return 0;
}

// Walks the surface from the hit triangle through shared edges, never through
// a triangle that turns away from the shot or lies outside the rectangle, so
// a decal does not leak onto the far side of a wall or onto geometry that
// merely lies in the rectangle, and visits only the triangles it covers.
// The hit triangle and the neighbours index the mesh's triangle list; the
// corners are checked against its vertex list, which the mesh keeps apart
// from the triangles.
void VL3DDecal::Lay(IVLMesh& mesh, u32 hitTriangle, const VLVector3& right, const VLVector3& up, const float size[2])
{
    const std::vector<u32>& indices = *mesh.GetIndices();
    const std::vector<VLVertex>& vertices = *mesh.GetWorldVertices();
    const std::vector<u32>& adjacency = *mesh.GetTriangleAdjacency();
    const std::size_t triangles = indices.size() / 3;

    const float w = size[0], h = size[1];
    const VLVector3& c = hitPoint_;
    // The planes keep right·(p - c) within ±w/2 and up·(p - c) within ±h/2, with c the hit point.
    const VLPlane p0{w / 2 - VectorDot(right, c), right.x, right.y, right.z};
    const VLPlane p1{w / 2 + VectorDot(right, c), -right.x, -right.y, -right.z};
    const VLPlane p2{h / 2 + VectorDot(up, c), -up.x, -up.y, -up.z};
    const VLPlane p3{h / 2 - VectorDot(up, c), up.x, up.y, up.z};
    const VLPlane* planes[4] = {&p0, &p1, &p3, &p2};

    visited_.assign(triangles, 0);
    stack_.clear();
    stack_.push_back(hitTriangle);
    ClipPolygon a, b;
    while (!stack_.empty()) {
        const u32 t = stack_.back();
        stack_.pop_back();
        if (visited_[t]) continue;
        visited_[t] = 1;

        const u32* corner = &indices[std::size_t(t) * 3];
        // A triangle naming a vertex outside the vertex list is skipped, though marked visited.
        if (std::max({corner[0], corner[1], corner[2]}) >= vertices.size()) continue;
        ClipVertex corners[3];
        for (int k = 0; k < 3; ++k) {
            const VLVertex& v = vertices[indices[std::size_t(t) * 3 + k]];
            corners[k] = ClipVertex{{v.x, v.y, v.z}, {v.nx, v.ny, v.nz}};
        }
        const VLVector3 face = TriangleNormal(corners[0].p, corners[1].p, corners[2].p);
        // Comparing with 0.25 × the face length tests the cosine without dividing; a zero-length
        // face fails.
        if (!(VectorDot(face, normal_) > kMinFacing * VectorLength(face))) continue;

        a.count = 3;
        std::copy(corners, corners + 3, a.v);
        ClipPolygon* in = &a;
        ClipPolygon* out = &b;
        for (const VLPlane* plane : planes) {
            ClipAgainst(*plane, *in, *out);
            std::swap(in, out);
            if (in->count == 0) break;
        }
        if (in->count == 0) continue;
        AppendPolygon(*in);

        // Only triangles that kept a piece push neighbours, so the walk stops at the rectangle's
        // edge and at faces turned away.
        for (int e = 0; e < 3; ++e) {
            const u32 next = adjacency[std::size_t(t) * 3 + e];
            if (next != IVLMesh::kNoTriangle && !visited_[next]) stack_.push_back(next);
        }
    }
}

void VL3DDecal::ClipAgainst(const VLPlane& plane, const ClipPolygon& in, ClipPolygon& out)
{
    out.count = 0;
    const VLVector3 n = PlaneNormal(plane);
    // Each plane adds at most one vertex, so 3 corners through 4 planes stay within 7 of these 9.
    float distance[9];
    bool anyInside = false;
    for (int i = 0; i < in.count; ++i) {
        distance[i] = VectorDot(n, in.v[i].p) + plane.d;
        anyInside = anyInside || distance[i] >= 0;
    }
    if (!anyInside) return;
    auto crossing = [&](int from, int to) {
        // The two distances lie on opposite sides, so the denominator is never zero; position and
        // normal share t.
        const float t = distance[from] / (distance[from] - distance[to]);
        const ClipVertex& a = in.v[from];
        const ClipVertex& b = in.v[to];
        out.v[out.count++] = ClipVertex{VectorAdd(a.p, VectorScale(VectorSubtract(b.p, a.p), t)),
                                        VectorAdd(a.n, VectorScale(VectorSubtract(b.n, a.n), t))};
    };
    for (int i = 0; i < in.count; ++i) {
        const int previous = i == 0 ? in.count - 1 : i - 1;
        const bool inside = distance[i] >= 0, previousInside = distance[previous] >= 0;
        if (inside) {
            if (!previousInside) crossing(previous, i);
            out.v[out.count++] = in.v[i];
        } else if (previousInside) {
            crossing(previous, i);
        }
    }
}

void VL3DDecal::AppendPolygon(const ClipPolygon& polygon)
{
    const u32 base = u32(vertices_.size());
    for (int i = 0; i < polygon.count; ++i) {
        const ClipVertex& c = polygon.v[i];
        VLVertex v;
        v.x = c.p.x - hitPoint_.x;
        v.y = c.p.y - hitPoint_.y;
        v.z = c.p.z - hitPoint_.z;
        v.nx = c.n.x;
        v.ny = c.n.y;
        v.nz = c.n.z;
        const float length = VectorLength(c.n);
        const float facing = length > 0 ? VectorDot(c.n, normal_) / length : 0.0f;
        const float fade = std::min(1.0f, std::max(0.0f, (facing - kMinFacing) * kFadeScale));
        v.colour = (u32(255.0f * fade) << 24) | 0x00FFFFFFu;
        vertices_.push_back(v);
    }
    // Fan triangulation: n vertices give n - 2 triangles, e.g. 5 give (0,1,2), (0,2,3), (0,3,4)
    // from base.
    for (int i = 2; i < polygon.count; ++i) {
        indices_.push_back(base);
        indices_.push_back(base + u32(i) - 1);
        indices_.push_back(base + u32(i));
    }
}

// Every polygon's fan uses only its own, consecutive vertices, so a batch can
// start at any triangle.
void VL3DDecal::BuildBatches()
{
    batches_.clear();
    for (std::size_t t = 0; t + 2 < indices_.size(); t += 3) {
        const u32 lo = std::min({indices_[t], indices_[t + 1], indices_[t + 2]});
        const u32 hi = std::max({indices_[t], indices_[t + 1], indices_[t + 2]});
        // A batch starts when a triangle's highest index is 65536 or more past its first vertex.
        // vertexCount covers the highest index: first 100, highest 205 gives 106.
        if (batches_.empty() || hi - batches_.back().firstVertex >= kMaxBatchVertices) {
            batches_.emplace_back();
            batches_.back().firstVertex = lo;
        }
        DrawBatch& batch = batches_.back();
        for (int k = 0; k < 3; ++k) batch.indices.push_back(u16(indices_[t + k] - batch.firstVertex));
        batch.vertexCount = std::max(batch.vertexCount, hi - batch.firstVertex + 1);
    }
}

int VL3DDecal::Render()
{
    // Without a texture nothing is drawn, yet 0 is returned.
    if (!texture_) return 0;
    VL3DInterface* module = VL3DInterface::Instance();
    IVLGraphicDevice3D* device = module->Device3D();
    IVLGraphic* graphic = module->Graphic();
    if (!device || !graphic) return 0;

    VLMaterial material;
    DefaultMaterial(material);
    material.lighting = 0;
    if (texture_->HasAlpha()) {
        material.alphaBlend = 1;
        material.alphaTest = 1;
    }
    VLMatrix4 world;
    // The translation is the hit point lifted by offset along the normal.
    world.m[12] = hitPoint_.x + offset_ * normal_.x;
    world.m[13] = hitPoint_.y + offset_ * normal_.y;
    world.m[14] = hitPoint_.z + offset_ * normal_.z;
    device->SetTransform(VL_TRANSFORM_WORLD, &world.m);
    device->SetRenderStates(&material);
    graphic->SetTexture(0, texture_);
    graphic->ResetTextures();
    for (const DrawBatch& batch : batches_)
        device->DrawIndexedUser(batch.indices.data(), unsigned(batch.indices.size()), &vertices_[batch.firstVertex],
                                batch.vertexCount, sizeof(VLVertex));
    return 0;
}

} // namespace vlx
