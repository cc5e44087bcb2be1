/*
 * Builds a new index buffer whose triangles run from the farthest to the nearest for the camera.
 * Each triangle is keyed by the squared distance of its centre from the camera, with the centre
 * moved into world space unless the combined matrix is the identity. The keys are then sorted and
 * read back from the end.
 */
#include "VL3DTriangleSorter.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "VL3DSubset.h"
#include "vlx/IVLGraphicDevice3D.h"

namespace vlx {

namespace {

bool IsIdentity(const VLMatrix4& m)
{
    const VLMatrix4 identity;
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m.m[i] - identity.m[i]) > 0.0000001f) return false;
    return true;
}

VLVector3 Position(const u8* vertices, u32 stride, u16 index)
{
    VLVector3 p;
    // The position is the first sizeof(VLVector3) bytes of each vertex, at index times stride.
    std::memcpy(&p, vertices + std::size_t(index) * stride, sizeof p);
    return p;
}

} // namespace

VLIndexBuffer* VL3DTriangleSorter::SortTriangles(IVLGraphicDevice3D* device, const VLVector3& camera,
                                                 const VLMatrix4& world, const VL3DSubset& subset,
                                                 const u8* vertices)
{
    // With fewer than three indices there is no triangle. Indices past a multiple of three are
    // dropped, so seven indices give two triangles.
    if (!device || !vertices || subset.indices.size() < 3) return nullptr;
    VLMatrix4 toWorld;
    MultiplyMatrix(world, toWorld, subset.nodeMatrix);
    // A matrix within 1e-7 of the identity in every element skips the transform of each centre.
    const bool identity = IsIdentity(toWorld);
    struct Keyed {
        float distance;
        u32 triangle;
    };
    const std::size_t triangles = subset.indices.size() / 3;
    std::vector<Keyed> keys(triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        const u16* tri = &subset.indices[t * 3];
        VLVector3 centre = VectorScale(VectorAdd(VectorAdd(Position(vertices, subset.stride, tri[0]),
                                                           Position(vertices, subset.stride, tri[1])),
                                                 Position(vertices, subset.stride, tri[2])),
                                       0.33333334f);
        if (!identity) TransformPoint(toWorld, centre);
        const VLVector3 d = VectorSubtract(centre, camera);
        // The sort needs a strict order: a distance that is no number (a
        // vertex or camera of not-a-numbers) counts as the nearest rather
        // than letting the sort read outside the list.
        const float squared = VectorDot(d, d);
        keys[t] = {std::isnan(squared) ? -1.0f : squared, u32(t)};
    }
    std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) { return a.distance < b.distance; });
    std::vector<u16> sorted;
    sorted.reserve(triangles * 3);
    // The keys are ascending, so walking back emits the farthest first: distances 4, 9, 1 for
    // triangles 0, 1, 2 give the order 1, 0, 2.
    for (std::size_t k = triangles; k-- > 0;)
        sorted.insert(sorted.end(), &subset.indices[keys[k].triangle * 3], &subset.indices[keys[k].triangle * 3] + 3);
    VLIndexBuffer* buffer = nullptr;
    // If creation fails, the result is null, the same as when nothing can be sorted.
    if (device->CreateIndexBuffer(0, unsigned(sorted.size()), &buffer) != 0 || !buffer) return nullptr;
    device->FillIndexBuffer(sorted.data(), unsigned(sorted.size()), buffer);
    return buffer;
}

} // namespace vlx
