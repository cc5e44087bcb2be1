// Ray picks against a mesh unit: triangles for the scene's ray casts, the
// world box for the pick of the unit under a screen point.
#include "VLUnitMesh.h"
#include "editor/VLEditorContext.h"
#include "vlx/IVLMesh.h"
#include "vlx/IVLUnitCamera.h"

namespace vlx {

int VLUnitMesh::IntersectRay(const VLVector3* origin, const VLVector3* direction, VLVector3* hit, s32* triangle,
                             bool nearest)
{
    // Returns 1 without a mesh object, 0 on a hit and 4 when no triangle is hit.
    if (!mesh_) return 1;
    const std::vector<u32>& indices = *mesh_->GetIndices();
    const std::vector<VLVertex>& vertices = *mesh_->GetWorldVertices();
    auto corner = [&](u32 i) { return VLVector3{vertices[i].x, vertices[i].y, vertices[i].z}; };
    double best = 1e300;
    bool found = false;
    // Walks index triples in world space. Trailing indices short of a full triple, and triples
    // naming a vertex past the list, are skipped.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const u32 ia = indices[t], ib = indices[t + 1], ic = indices[t + 2];
        if (ia >= vertices.size() || ib >= vertices.size() || ic >= vertices.size()) continue;
        const VLVector3 a = corner(ia), b = corner(ib), c = corner(ic);
        VLVector3 p;
        if (!IntersectLineTriangle(a, b, c, *origin, *direction, p)) continue;
        // The three SameSide tests keep a point on the triangle's plane only when it lies inside
        // all three edges.
        if (!SameSide(p, b, a, c) || !SameSide(p, a, b, c) || !SameSide(p, a, c, b)) continue;
        // Without nearest, or with nowhere to store the hit, the first triangle hit ends the walk.
        if (!nearest || !hit) {
            if (hit) *hit = p;
            // Triangles count by triples: indices 6 to 8 are triangle 2.
            if (triangle) *triangle = s32(t / 3);
            return 0;
        }
        const VLVector3 d = VectorSubtract(p, *origin);
        // Squared distance in double, which ranks hits without a square root.
        const double squared = double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z;
        if (squared < best) {
            best = squared;
            found = true;
            *hit = p;
            if (triangle) *triangle = s32(t / 3);
        }
    }
    return found ? 0 : 4;
}

int VLUnitMesh::IntersectRay(const float* origin, const float* direction, float* position, int, int mode)
{
    const VLVector3 from{origin[0], origin[1], origin[2]}, along{direction[0], direction[1], direction[2]};
    VLVector3 hit;
    // The int argument is ignored. A nonzero mode asks for the nearest hit, and a null position
    // takes the first hit.
    const int result = IntersectRay(&from, &along, position ? &hit : nullptr, nullptr, mode != 0);
    if (result == 0 && position) {
        position[0] = hit.x;
        position[1] = hit.y;
        position[2] = hit.z;
    }
    return result;
}

// The distance of a box hit is the one from the ray's start to the box
// centre: enough to keep the nearest of several picked units.
bool VLUnitMesh::Pick(const int* point, float* distance, IVLUnit* camera)
{
    const VLBox box = *UpdateBounds();
    bool hit = false;
    if (IVLUnitCamera* face = EditorCamera(camera)) {
        VLSegment ray;
        if (face->ScreenToRay(point, &ray) == 0 && SegmentIntersectsBox(box, ray)) {
            hit = true;
            if (distance) {
                const VLVector3 centre{(box.minX + box.maxX) * 0.5f, (box.minY + box.maxY) * 0.5f,
                                       (box.minZ + box.maxZ) * 0.5f};
                *distance = VectorDistance({ray.fromX, ray.fromY, ray.fromZ}, centre);
            }
        }
    }
    // Editor handles are tried even after a box hit and are told of that hit; either one counts as
    // a pick.
    const bool handle = PickEditorHandle(point, camera, distance, hit);
    return hit || handle;
}

} // namespace vlx
