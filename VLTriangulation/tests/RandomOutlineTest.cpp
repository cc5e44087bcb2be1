// Many random simple outlines from fixed seeds: small grids make many corners
// share a height or lie on a line, stars make long reflex chains.
#include <gtest/gtest.h>
#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>
#include "TestOutlines.h"
#include "TriangulationChecks.h"
#include "VLMonotoneTriangulation.h"
#include "VLTrapezoidation.h"
#include "VLTriangulator.h"
#include "vlx/VLRandomSequence.h"

namespace vlxtest {
namespace {

using vlx::VLPos2D;

// Sign of the cross product of a->b and a->c: 1 when c is left of a->b, -1 when right, 0 when
// collinear.
long long Orientation(const VLPos2D& a, const VLPos2D& b, const VLPos2D& c)
{
    const long long v = (static_cast<long long>(b.x) - a.x) * (static_cast<long long>(c.y) - a.y) -
                        (static_cast<long long>(b.y) - a.y) * (static_cast<long long>(c.x) - a.x);
    return (v > 0) - (v < 0);
}

// Only a bounding-box test, so it means "on the segment" just for a point already known to be
// collinear.
bool OnSegment(const VLPos2D& a, const VLPos2D& b, const VLPos2D& p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Closed segments ab and cd share at least one point.
bool Touch(const VLPos2D& a, const VLPos2D& b, const VLPos2D& c, const VLPos2D& d)
{
    const long long o1 = Orientation(a, b, c), o2 = Orientation(a, b, d);
    const long long o3 = Orientation(c, d, a), o4 = Orientation(c, d, b);
    // The ends of each segment straddle the other's line: a crossing, or a touch when one of the
    // signs is zero.
    if (o1 != o2 && o3 != o4) return true;
    return (o1 == 0 && OnSegment(a, b, c)) || (o2 == 0 && OnSegment(a, b, d)) || (o3 == 0 && OnSegment(c, d, a)) ||
           (o4 == 0 && OnSegment(c, d, b));
}

bool IsSimple(const Outline& outline)
{
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        const VLPos2D& a = outline[i];
        const VLPos2D& b = outline[(i + 1) % n];
        const VLPos2D& c = outline[(i + 2) % n];
        // Adjacent edges may only meet at their shared corner.
        const long long dot = (static_cast<long long>(b.x) - a.x) * (static_cast<long long>(b.x) - c.x) +
                              (static_cast<long long>(b.y) - a.y) * (static_cast<long long>(b.y) - c.y);
        // Collinear, with a and c on the same side of b: the outline folds back along edge a->b.
        if (Orientation(a, b, c) == 0 && dot > 0) return false;
        // Edge i is tested against every later edge that shares no corner with it; the wrap pair 0
        // and n - 1 shares the first point.
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            if (Touch(a, b, outline[j], outline[(j + 1) % n])) return false;
        }
    }
    return true;
}

// Distinct random grid points, untangled by reversing the stretch between
// two crossing edges until no edges cross; empty when that does not settle.
Outline RandomSimpleOutline(std::mt19937& random, int n, int grid)
{
    // Needs grid * grid >= n or the loop below never ends; the test's smallest grid, 6, gives 36
    // points for at most 28 corners.
    std::uniform_int_distribution<int> coordinate(0, grid - 1);
    std::set<std::pair<int, int>> taken;
    Outline outline;
    while (static_cast<int>(outline.size()) < n) {
        const VLPos2D p{coordinate(random), coordinate(random)};
        if (taken.insert({p.x, p.y}).second) outline.push_back(p);
    }
    for (int round = 0; round < 200; ++round) {
        bool changed = false;
        for (int i = 0; i < n; ++i)
            for (int j = i + 2; j < n; ++j) {
                if (i == 0 && j == n - 1) continue;
                if (!Touch(outline[i], outline[i + 1], outline[j], outline[(j + 1) % n])) continue;
                // Reversing points i + 1 .. j replaces the crossing edges (i, i+1) and (j, j+1) by
                // (i, j) and (i+1, j+1).
                std::reverse(outline.begin() + i + 1, outline.begin() + j + 1);
                changed = true;
            }
        if (!changed) break;
    }
    // Still tangled after 200 rounds, or all points on one line: no outline.
    if (!IsSimple(outline) || DoubledArea(outline) == 0) return {};
    // Flips clockwise results so that every outline runs counter-clockwise, as the outline check
    // demands.
    if (DoubledArea(outline) < 0) std::reverse(outline.begin(), outline.end());
    return outline;
}

TEST(RandomOutlineTest, RandomSimpleOutlinesAreTiledAndTheirMirrorsRefused)
{
    std::mt19937 random(20261214);
    vlx::VLTriangulator triangulator;
    // Seeding the triangulator makes its insertion orders repeat from run to run.
    triangulator.SetSeed(4242);
    std::uniform_int_distribution<int> size(3, 28);
    std::uniform_int_distribution<int> grid(6, 40);
    int tried = 0;
    while (tried < 1500) {
        const Outline outline = RandomSimpleOutline(random, size(random), grid(random));
        // Rejected outlines do not count towards the 1500.
        if (outline.empty()) continue;
        ++tried;
        Outline triangles;
        ASSERT_EQ(triangulator.Triangulate(&outline, &triangles), 0) << "outline " << tried;
        ASSERT_TRUE(IsTriangulationOf(outline, triangles)) << "outline " << tried;
        const Outline mirror = Reversed(outline);
        Outline untouched;
        // The mirror runs clockwise, so it is refused before anything is written.
        EXPECT_EQ(triangulator.Triangulate(&mirror, &untouched), 1) << "outline " << tried;
        EXPECT_TRUE(untouched.empty());
    }
    for (int i = 0; i < 300; ++i) {
        // Star sizes cycle through 3 .. 122 corners.
        const Outline outline = StarOutline(3 + i % 120, random);
        Outline triangles;
        ASSERT_EQ(triangulator.Triangulate(&outline, &triangles), 0) << "star " << i;
        ASSERT_TRUE(IsTriangulationOf(outline, triangles)) << "star " << i;
    }
}

// Some insertion orders of a 199-point outline need more than 800 trapezoids
// or 1600 query nodes; the tables grow and the result is still right.
TEST(RandomOutlineTest, OrdersNeedingMoreThanTheStartingTablesStillSucceed)
{
    std::mt19937 random(5);
    vlx::VLRandomSequence sequence(1);
    int large = 0;
    for (int run = 0; run < 400 && large < 3; ++run) {
        const Outline outline = StarOutline(199, random);
        std::vector<int> order(outline.size());
        std::iota(order.begin(), order.end(), 1);
        for (std::size_t i = 0; i < order.size(); ++i)
            std::swap(order[i], order[i + sequence.Next() % (order.size() - i)]);
        vlx::VLTrapezoidation map;
        // Built directly rather than through VLTriangulator, so that the table sizes can be read
        // afterwards.
        map.Build(outline, order);
        // Only orders that reached 800 trapezoids or 1600 query nodes are checked.
        if (map.TrapezoidCount() < 800 && map.QueryNodeCount() < 1600) continue;
        ++large;
        std::vector<int> vertices;
        vlx::VLMonotoneTriangulation().Run(map, &vertices);
        Outline triangles;
        for (const int v : vertices) triangles.push_back(outline[static_cast<std::size_t>(v - 1)]);
        // An overlap limit of 0 skips the pairwise overlap test for these 197 triangles.
        EXPECT_TRUE(IsTriangulationOf(outline, triangles, 0)) << "run " << run;
    }
    // Three such orders must turn up within the 400 runs.
    EXPECT_EQ(large, 3);
}

} // namespace
} // namespace vlxtest
