/*
 * IsTriangulationOf runs its checks in turn and stops at the first failure with a message. The
 * helpers supply an exact integer cross product, a separating-edge overlap test for
 * counter-clockwise triangles, and an even-odd point test on coordinates scaled by three, so that
 * a centroid stays an integer.
 */
#include "TriangulationChecks.h"
#include <algorithm>
#include <set>
#include <utility>

namespace vlxtest {

namespace {

using vlx::VLPos2D;

long long Cross(const VLPos2D& a, const VLPos2D& b, const VLPos2D& c)
{
    return (static_cast<long long>(b.x) - a.x) * (static_cast<long long>(c.y) - a.y) -
           (static_cast<long long>(b.y) - a.y) * (static_cast<long long>(c.x) - a.x);
}

// Two counter-clockwise triangles overlap when no edge of either separates
// them; touching along an edge or at a corner is not an overlap.
bool Overlap(const VLPos2D* a, const VLPos2D* b)
{
    // For convex shapes: if no edge of either triangle has the other wholly on its outer side, the
    // two overlap.
    for (int pass = 0; pass < 2; ++pass) {
        const VLPos2D* edgeOwner = pass == 0 ? a : b;
        const VLPos2D* other = pass == 0 ? b : a;
        for (int e = 0; e < 3; ++e) {
            const VLPos2D& from = edgeOwner[e];
            const VLPos2D& to = edgeOwner[(e + 1) % 3];
            bool separates = true;
            // Both triangles run counter-clockwise, so an edge's outer side is its right; points
            // on the edge count as outside, which lets shared edges and corners pass.
            for (int k = 0; k < 3 && separates; ++k) separates = Cross(from, to, other[k]) <= 0;
            if (separates) return false;
        }
    }
    return true;
}

// Even-odd test of a point given three times over (so that a centroid stays
// integral) against the outline scaled by three.
bool InsideTimesThree(const Outline& outline, long long px, long long py)
{
    bool inside = false;
    const std::size_t n = outline.size();
    // j trails i, so the pairs (n-1, 0), (0, 1), ... cover every edge, the closing one included.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const long long xi = 3LL * outline[i].x, yi = 3LL * outline[i].y;
        const long long xj = 3LL * outline[j].x, yj = 3LL * outline[j].y;
        // An edge with both ends above py, or neither, cannot meet the horizontal through py.
        if ((yi > py) == (yj > py)) continue;
        // x of the edge at height py, compared without division.
        const long long lhs = (px - xi) * (yj - yi);
        const long long rhs = (xj - xi) * (py - yi);
        // Both sides were multiplied by yj - yi, whose sign flips the comparison when negative;
        // each crossing to the right of the point toggles the result.
        if (yj > yi ? lhs < rhs : lhs > rhs) inside = !inside;
    }
    return inside;
}

} // namespace

long long DoubledArea(const Outline& outline)
{
    long long sum = 0;
    // Shoelace sum; the 80 by 60 square of the module test gives 9600.
    for (std::size_t i = 0, n = outline.size(); i < n; ++i) {
        const VLPos2D& p = outline[i];
        const VLPos2D& q = outline[(i + 1) % n];
        sum += static_cast<long long>(p.x) * q.y - static_cast<long long>(q.x) * p.y;
    }
    return sum;
}

Outline Reversed(Outline outline)
{
    std::reverse(outline.begin(), outline.end());
    return outline;
}

Outline Turned(Outline outline, int quarterTurns)
{
    for (int t = 0; t < quarterTurns; ++t)
        for (VLPos2D& p : outline) p = {-p.y, p.x};
    return outline;
}

::testing::AssertionResult IsTriangulationOf(const Outline& outline, const Outline& triangles,
                                             std::size_t overlapLimit)
{
    const std::size_t count = triangles.size() / 3;
    if (triangles.size() % 3 != 0) return ::testing::AssertionFailure() << triangles.size() << " points";
    // A simple outline of n corners has n - 2 triangles, e.g. 2 for a square.
    if (count != outline.size() - 2)
        return ::testing::AssertionFailure() << count << " triangles for " << outline.size() << " points";

    std::set<std::pair<int, int>> corners;
    for (const VLPos2D& p : outline) corners.insert({p.x, p.y});
    // A copy, so that orientation can be fixed without touching the caller's triangles.
    std::vector<VLPos2D> ccw(triangles);
    long long covered = 0;
    for (std::size_t t = 0; t < count; ++t) {
        VLPos2D* tri = &ccw[3 * t];
        for (int k = 0; k < 3; ++k)
            if (!corners.count({tri[k].x, tri[k].y}))
                return ::testing::AssertionFailure() << "triangle " << t << " has a point off the outline";
        long long doubled = Cross(tri[0], tri[1], tri[2]);
        if (doubled == 0) return ::testing::AssertionFailure() << "triangle " << t << " is flat";
        // Made counter-clockwise here because Overlap relies on it.
        if (doubled < 0) {
            std::swap(tri[1], tri[2]);
            doubled = -doubled;
        }
        covered += doubled;
        // Three times the centroid, which lies strictly inside the triangle: (0,0), (3,0), (0,3)
        // give (3, 3), the centroid (1, 1) scaled by three.
        const long long cx = static_cast<long long>(tri[0].x) + tri[1].x + tri[2].x;
        const long long cy = static_cast<long long>(tri[0].y) + tri[1].y + tri[2].y;
        if (!InsideTimesThree(outline, cx, cy))
            return ::testing::AssertionFailure() << "triangle " << t << " lies outside the outline";
    }
    // Equal area rules out gaps only once overlaps are excluded, which the next step does for
    // small counts.
    if (covered != DoubledArea(outline))
        return ::testing::AssertionFailure() << "triangles cover " << covered << "/2, outline " << DoubledArea(outline)
                                             << "/2";
    // Pairwise testing grows with the square of the count, hence the limit.
    if (count <= overlapLimit)
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t j = i + 1; j < count; ++j)
                if (Overlap(&ccw[3 * i], &ccw[3 * j]))
                    return ::testing::AssertionFailure() << "triangles " << i << " and " << j << " overlap";
    return ::testing::AssertionSuccess();
}

} // namespace vlxtest
