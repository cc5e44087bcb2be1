// The triangulation seen from its caller: simple outlines of every kind give
// n - 2 triangles that tile them; refused outlines leave the output alone.
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include "TestOutlines.h"
#include "TriangulationChecks.h"
#include "VLTriangulator.h"

namespace vlxtest {
namespace {

using vlx::VLPos2D;

// A named outline, so SCOPED_TRACE can report which shape failed.
struct ShapeCase {
    std::string name;
    Outline outline;
};

// The accepted outlines: convex, concave, spiral, comb in four turns, and outlines with collinear
// runs of points, all counter-clockwise.
std::vector<ShapeCase> Shapes()
{
    // A fixed seed makes mt19937 draw the same sequence on every run; both star outlines draw from
    // it in list order, so star 40 depends on what star 10 took.
    std::mt19937 random(7);
    return {
        {"triangle", {{0, 0}, {10, 0}, {0, 10}}},
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"convex 12", ConvexOutline(12, 1000.0)},
        {"convex 60", ConvexOutline(60, 100000.0)},
        {"L shape", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}},
        {"arrow", {{0, 0}, {10, 5}, {20, 0}, {10, 20}}},
        {"star 10", StarOutline(10, random)},
        {"star 40", StarOutline(40, random)},
        {"spiral", SpiralOutline(16, 2.5)},
        {"comb", CombOutline(8)},
        {"comb turned", Turned(CombOutline(8), 1)},
        {"comb upside down", Turned(CombOutline(8), 2)},
        {"comb turned back", Turned(CombOutline(8), 3)},
        {"square with edge midpoints", {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}}},
        {"triangle with collinear runs", {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {6, 3}, {3, 6}, {0, 9}, {0, 6}, {0, 3}}},
        {"slanted collinear", {{0, 0}, {3, 7}, {6, 14}, {9, 21}, {-5, 21}}},
        {"staircase", {{0, 0}, {40, 0}, {40, 10}, {30, 10}, {30, 20}, {20, 20}, {20, 30}, {10, 30}, {10, 40}, {0, 40}}},
    };
}

// Every test gets a fresh triangulator, seeded in SetUp so its results repeat from run to run.
class TriangulationTest : public ::testing::Test {
protected:
    void SetUp() override { triangulator_.SetSeed(12345); }

    vlx::VLTriangulator triangulator_;
};

TEST_F(TriangulationTest, SimpleOutlinesGiveNMinusTwoTrianglesThatTileThem)
{
    for (const ShapeCase& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        // A clockwise outline is refused, as the refused-outline test shows, so this assertion
        // separates a bad fixture from a failing triangulator.
        ASSERT_GT(DoubledArea(shape.outline), 0) << "fixture must run counter-clockwise";
        // Several insertion orders per shape, and every starting point.
        for (std::size_t start = 0; start < shape.outline.size(); ++start) {
            // The same outline rotated to start at point start: a square with start 1 becomes
            // (10,0), (10,10), (0,10), (0,0).
            Outline outline(shape.outline.begin() + static_cast<long>(start), shape.outline.end());
            outline.insert(outline.end(), shape.outline.begin(), shape.outline.begin() + static_cast<long>(start));
            Outline triangles;
            // 0 means the outline was accepted and triangulated.
            ASSERT_EQ(triangulator_.Triangulate(&outline, &triangles), 0) << "start " << start;
            EXPECT_TRUE(IsTriangulationOf(outline, triangles)) << "start " << start;
        }
    }
}

TEST_F(TriangulationTest, TriangleAndSquareGiveTheirOwnCorners)
{
    const Outline triangle{{0, 0}, {10, 0}, {0, 10}};
    Outline out;
    ASSERT_EQ(triangulator_.Triangulate(&triangle, &out), 0);
    ASSERT_EQ(out.size(), 3u);
    // Three outputs that contain all three distinct corners must hold each corner exactly once.
    for (const VLPos2D& p : triangle) EXPECT_NE(std::find(out.begin(), out.end(), p), out.end());

    const Outline square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // out still holds the triangle's 3 points, so a size of 6 (two triangles, n - 2 for four
    // corners) also shows the old content was dropped.
    ASSERT_EQ(triangulator_.Triangulate(&square, &out), 0);
    EXPECT_EQ(out.size(), 6u);
}

TEST_F(TriangulationTest, OutputIsReplacedNotAppended)
{
    const Outline square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // If the output were appended to, 30 points at (99,99) would remain and fail the tiling check.
    Outline out(30, VLPos2D{99, 99});
    ASSERT_EQ(triangulator_.Triangulate(&square, &out), 0);
    EXPECT_TRUE(IsTriangulationOf(square, out));
}

TEST_F(TriangulationTest, RefusedOutlinesReturnOneAndLeaveTheOutputAlone)
{
    const Outline square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<ShapeCase> refused = {
        {"no points", {}},
        {"one point", {{1, 1}}},
        {"two points", {{0, 0}, {10, 0}}},
        {"clockwise square", Reversed(square)},
        {"clockwise spiral", Reversed(SpiralOutline(16, 2.5))},
        {"clockwise comb", Reversed(CombOutline(5))},
        {"repeated point", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"last point repeats the first", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        {"runs back along its edge", {{0, 0}, {10, 0}, {5, 0}, {5, 5}}},
        {"runs back on a slant", {{0, 0}, {9, 21}, {3, 7}, {10, 0}}},
        {"three points on a line", {{0, 0}, {5, 0}, {10, 0}}},
    };
    // Four points is not a multiple of 3, so any triangles written over it would show up as a
    // difference.
    const Outline before(4, VLPos2D{-7, 7});
    for (const ShapeCase& shape : refused) {
        SCOPED_TRACE(shape.name);
        Outline out = before;
        EXPECT_EQ(triangulator_.Triangulate(&shape.outline, &out), 1);
        EXPECT_EQ(out, before);
    }
    Outline out;
    // Null input or null output is refused the same way.
    EXPECT_EQ(triangulator_.Triangulate(nullptr, &out), 1);
    EXPECT_EQ(triangulator_.Triangulate(&square, nullptr), 1);
}

TEST_F(TriangulationTest, OutlineCheckFollowsTheCornerAngles)
{
    struct CheckCase {
        const char* name;
        Outline outline;
        bool passes;
    };
    // Straight corners are points in the middle of a collinear run, whose corner angle is 180
    // degrees.
    const std::vector<CheckCase> cases = {
        {"straight corner on an axis", {{0, 0}, {5, 0}, {10, 0}, {10, 10}}, true},
        {"straight corner on a slant", {{0, 0}, {3, 7}, {6, 14}, {-5, 14}}, true},
        // Its unit vectors in single precision have a dot product below -1.
        {"straight corner on a steeper slant", {{0, 0}, {1, 4}, {2, 8}, {-5, 8}}, true},
        {"nearly straight corners of a fine circle", ConvexOutline(20000, 1.0e8), true},
        {"the same circle clockwise", Reversed(ConvexOutline(20000, 1.0e8)), false},
        {"extreme coordinates", {{-2147483647 - 1, -2147483647 - 1}, {2147483647, -2147483647 - 1}, {0, 2147483647}},
         true},
    };
    for (const CheckCase& c : cases)
        EXPECT_EQ(vlx::VLTriangulator::PassesOutlineCheck(c.outline), c.passes) << c.name;
}

// The corner angles of these add up as those of a simple outline, so they
// reach the trapezoidation; whatever the insertion order, the call ends with
// 0 or 1 and hands back only outline points.
TEST_F(TriangulationTest, CrossingOutlinesThatPassTheCheckEndWithoutHarm)
{
    // Each outline crosses or touches itself, yet its corner angles sum as a simple outline's
    // would.
    const std::vector<ShapeCase> crossing = {
        {"crossed notch", {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {4, 4}, {6, 4}, {4, 10}, {0, 10}}},
        {"edge through a corner", {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}},
        {"corner on an edge", {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 0}, {4, 10}, {0, 10}}},
    };
    for (const ShapeCase& shape : crossing) {
        SCOPED_TRACE(shape.name);
        ASSERT_TRUE(vlx::VLTriangulator::PassesOutlineCheck(shape.outline));
        // Each seed may give a different insertion order; each one must end with 0 or 1.
        for (vlx::u32 seed = 0; seed < 64; ++seed) {
            triangulator_.SetSeed(seed);
            Outline out;
            const int result = triangulator_.Triangulate(&shape.outline, &out);
            ASSERT_TRUE(result == 0 || result == 1);
            // Whatever the result, the output holds whole triangles only, all made of outline
            // points.
            ASSERT_EQ(out.size() % 3, 0u);
            for (const VLPos2D& p : out)
                EXPECT_NE(std::find(shape.outline.begin(), shape.outline.end(), p), shape.outline.end());
        }
    }
}

TEST_F(TriangulationTest, LongOutlinesAreTriangulatedToo)
{
    std::mt19937 random(11);
    for (const int n : {199, 200, 2000}) {
        SCOPED_TRACE(n);
        // One generator serves all three sizes in turn.
        const Outline outline = StarOutline(n, random);
        Outline triangles;
        ASSERT_EQ(triangulator_.Triangulate(&outline, &triangles), 0);
        EXPECT_TRUE(IsTriangulationOf(outline, triangles, 200));
    }
}

TEST_F(TriangulationTest, ClockSeededOrdersGiveValidTriangulations)
{
    // No SetSeed call, so the orders may differ between runs; every one of the 20 calls must still
    // succeed and tile the spiral.
    vlx::VLTriangulator unseeded;
    const Outline outline = SpiralOutline(24, 3.0);
    for (int i = 0; i < 20; ++i) {
        Outline triangles;
        ASSERT_EQ(unseeded.Triangulate(&outline, &triangles), 0);
        EXPECT_TRUE(IsTriangulationOf(outline, triangles));
    }
}

TEST_F(TriangulationTest, SameSeedSameTriangles)
{
    std::mt19937 random(3);
    const Outline outline = StarOutline(50, random);
    vlx::VLTriangulator first;
    vlx::VLTriangulator second;
    first.SetSeed(99);
    second.SetSeed(99);
    Outline a;
    Outline b;
    // Two separately built triangulators with the same seed give equal triangles at each of the
    // five calls, so whatever state one call leaves for the next develops the same way in both.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(first.Triangulate(&outline, &a), 0);
        ASSERT_EQ(second.Triangulate(&outline, &b), 0);
        EXPECT_EQ(a, b);
    }
}

} // namespace
} // namespace vlxtest
