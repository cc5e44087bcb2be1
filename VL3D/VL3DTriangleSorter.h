#pragma once
#include "vlx/VLIndexBuffer.h"
#include "vlx/VLMath.h"

namespace vlx {

class IVLGraphicDevice3D;
struct VL3DSubset;

// Orders the triangles of a blending subset from the farthest to the nearest
// for the camera, so that blending composes them back to front.
class VL3DTriangleSorter {
public:
    // A new index buffer for the device (the caller releases it), or null when
    // there is no camera or the vertices are not at hand. `vertices` are the
    // subset's stored vertices (position first, the subset's stride).
    static VLIndexBuffer* SortTriangles(IVLGraphicDevice3D* device, const VLVector3& camera,
                                        const VLMatrix4& world, const VL3DSubset& subset, const u8* vertices);
};

} // namespace vlx
