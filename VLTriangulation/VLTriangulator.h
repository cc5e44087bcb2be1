#pragma once
// The triangulation behind IVLTriangulation: checks the outline, draws the
// random insertion order of its segments, builds the trapezoid map and cuts
// it into triangles. Its tables are reused by every call, so one call at a
// time.
#include <vector>
#include "VLMonotoneTriangulation.h"
#include "VLTrapezoidation.h"
#include "vlx/VL2DTempl.h"
#include "vlx/VLRandomSequence.h"

namespace vlx {

class VLTriangulator {
public:
    int Triangulate(const std::vector<VLPos2D>* points, std::vector<VLPos2D>* triangles);

    // Makes the insertion orders repeatable: from now on they continue this
    // seed's sequence instead of starting afresh from the processor time the
    // process has used, as every call does otherwise.
    void SetSeed(u32 seed);

    // True for outlines of three or more points without repeated consecutive
    // points or fold-backs whose corner angles add up as those of a simple
    // polygon running counter-clockwise with y up.
    static bool PassesOutlineCheck(const std::vector<VLPos2D>& points);

private:
    void DrawOrder(int n);

    VLRandomSequence random_;
    bool seeded_ = false;
    std::vector<int> order_;
    std::vector<int> vertices_;
    VLTrapezoidation map_;
    VLMonotoneTriangulation monotone_;
};

} // namespace vlx
