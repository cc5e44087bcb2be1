#pragma once
#include <vector>
#include "IVLUnknown.h"
#include "VL2DTempl.h"
#include "VLIds.h"

namespace vlx {

// Cuts a simple polygon into triangles; the Area unit's outlines go through it.
class IVLTriangulation : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLTriangulation;

    // `points` is one outline, closed implicitly, running counter-clockwise when
    // y points up (clockwise on the screen). Returns 1 for an outline that is
    // refused (fewer than three points, a repeated point, a fold back, the
    // other orientation), leaving `triangles` as it was. Otherwise returns 0 and,
    // when triangles result, replaces `triangles` with three input points per
    // triangle.
    virtual int Triangulate(const std::vector<VLPos2D>* points, std::vector<VLPos2D>* triangles) = 0;
    virtual ~IVLTriangulation() = default;
};

} // namespace vlx
