// Areas: their outline cut into triangles by the triangulation code and drawn
// unscaled, picked by winding inside, outside and on the edges of convex and
// concave outlines. Node2D: the rotated cross and its pick box.
#include <climits>
#include <cmath>
#include <cstdio>
#include <set>
#include "Scene2DFixture.h"
#include "units2d/VLUnitArea.h"
#include "units2d/VLUnitNode2D.h"

namespace {

using namespace vlxtest;
using vlx::s32;

class AreaNode2DTest : public Scene2DFixture {
protected:
    vlx::VLUnitArea* Area(const std::vector<vlx::VLPos2D>& outline, s32 x, s32 y)
    {
        auto* area = MakeOf<vlx::VLUnitArea>("Area", "area");
        if (!outline.empty()) SetOutline(area, outline);
        const s32 position[2] = {x, y};
        area->SetPosition(position);
        return area;
    }
    // The Outline attribute has no text form: its value is written as a file
    // read or the editor would, then its hook runs.
    void SetOutline(vlx::VLUnitArea* area, const std::vector<vlx::VLPos2D>& outline)
    {
        vlx::SAttributeEntry* entry = &factory->GetClass(area->GetClassIndex())->attributes[Attr(area, "Outline")];
        void* value = nullptr;
        ASSERT_EQ(factory->GetValuePointer(entry, area, &value), 0);
        *static_cast<std::vector<vlx::VLPos2D>*>(value) = outline;
        area->OnOutlineChanged();
    }
    static double TriangleArea(const std::vector<vlx::VLPos2D>& t)
    {
        double sum = 0;
        for (std::size_t i = 0; i + 2 < t.size(); i += 3)
            sum += std::fabs(double(t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) -
                             double(t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y)) /
                   2;
        return sum;
    }
};

TEST_F(AreaNode2DTest, TheDefaultAreaIsAnInvisibleRectangleCutInTwoThatStillPicks)
{
    vlx::VLUnitArea* area = Area({}, 10, 10);
    EXPECT_FALSE(area->GetFlags() & vlx::UNIT_VISIBLE);
    EXPECT_EQ(area->GetRenderList(), 3);
    EXPECT_EQ(area->Outline().size(), 4u);
    ASSERT_EQ(area->Triangles().size(), 6u);
    EXPECT_DOUBLE_EQ(TriangleArea(area->Triangles()), 80.0 * 60.0);
    const int inside[2] = {50, 40}, outside[2] = {95, 40};
    float distance = 0;
    EXPECT_TRUE(area->IsDrawn());
    EXPECT_TRUE(scene.HitTestUnit(area, inside, true, &distance, nullptr));
    EXPECT_EQ(distance, -1.0f);
    EXPECT_FALSE(area->Pick(outside, nullptr, nullptr));
    area->SetEnabled(false);
    EXPECT_FALSE(area->IsDrawn());

    // GetCenter is the position plus the sum of the outline points.
    lua_State* L = ScriptFor(area);
    area->SetEnabled(true);
    EXPECT_EQ(Run(L, "c = u.GetCenter() cx = c.x cy = c.y"), "");
    lua_getglobal(L, "cx");
    lua_getglobal(L, "cy");
    EXPECT_EQ(lua_tointeger(L, -2), 170);
    EXPECT_EQ(lua_tointeger(L, -1), 130);
    lua_pop(L, 2);
}

// A script can set the position and the points to the int ends: GetCenter's
// sum stops at them, point by point.
TEST_F(AreaNode2DTest, GetCenterStopsAtTheIntEnds)
{
    vlx::VLUnitArea* area = Area({{-5, -5}, {100, -100}, {-100, 100}}, INT_MAX, INT_MIN);
    lua_State* L = ScriptFor(area);
    EXPECT_EQ(Run(L, "c = u.GetCenter() cx = c.x cy = c.y"), "");
    lua_getglobal(L, "cx");
    lua_getglobal(L, "cy");
    // The points' own sum is taken whole, then held to the int range.
    EXPECT_EQ(lua_tonumber(L, -2), INT_MAX - 5.0);
    EXPECT_EQ(lua_tonumber(L, -1), static_cast<double>(INT_MIN));
    lua_pop(L, 2);
}

TEST_F(AreaNode2DTest, PointsPickByWindingInConvexAndConcaveOutlines)
{
    // The winding count takes the right and bottom edges in and leaves the
    // left and top ones out. A square, and a U open at the top (clockwise on the screen):
    //   (0,0)  (10,0)        (20,0)  (30,0)
    //      |    |              |      |
    //      |    (10,20)--(20,20)      |
    //   (0,30)---------------------(30,30)
    const struct {
        const char* name;
        std::vector<vlx::VLPos2D> outline;
        std::vector<std::pair<std::pair<int, int>, bool>> points;
    } rows[] = {
        {"square", {{0, 0}, {40, 0}, {40, 40}, {0, 40}},
         {{{20, 20}, true}, {{39, 39}, true}, {{40, 20}, true}, {{20, 40}, true}, {{40, 40}, true},
          {{0, 0}, false}, {{0, 20}, false}, {{20, 0}, false}, {{41, 20}, false}, {{20, -1}, false}}},
        {"U", {{0, 0}, {10, 0}, {10, 20}, {20, 20}, {20, 0}, {30, 0}, {30, 30}, {0, 30}},
         {{{5, 5}, true}, {{25, 5}, true}, {{15, 25}, true}, {{9, 10}, true}, {{10, 10}, true}, {{30, 10}, true},
          {{15, 30}, true}, {{15, 10}, false}, {{15, 19}, false}, {{15, 20}, false}, {{19, 10}, false},
          {{20, 10}, false}, {{0, 10}, false}, {{31, 10}, false}, {{15, 31}, false}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vlx::VLUnitArea* area = Area(row.outline, 100, 200);
        const std::size_t n = area->Outline().size();
        EXPECT_EQ(area->Triangles().size(), 3 * (n - 2));
        for (const auto& p : row.points) {
            const int point[2] = {100 + p.first.first, 200 + p.first.second};
            EXPECT_EQ(area->Pick(point, nullptr, nullptr), p.second) << p.first.first << "," << p.first.second;
        }
        area->Release();
    }
}

TEST_F(AreaNode2DTest, TrianglesAreDrawnUnscaledAndARefusedOutlineLeavesNone)
{
    vlx::VLUnitArea* area = Area({{0, 0}, {10, 0}, {10, 10}}, 5, 5);
    area->SetFlags(area->GetFlags() | vlx::UNIT_VISIBLE);
    const float scale[2] = {2.0f, 2.0f};
    graphic.SetScale2D(scale);
    const std::vector<std::string> calls = Frame();
    ASSERT_EQ(calls.size(), 1u);
    int points[6] = {};
    ASSERT_EQ(std::sscanf(calls[0].c_str(), "DrawTriangle2D %d,%d,%d,%d,%d,%d", &points[0], &points[1], &points[2],
                          &points[3], &points[4], &points[5]),
              6);
    std::set<std::pair<int, int>> corners;
    for (int i = 0; i < 6; i += 2) corners.insert({points[i], points[i + 1]});
    EXPECT_EQ(corners, (std::set<std::pair<int, int>>{{5, 5}, {15, 5}, {15, 15}}));

    // Anticlockwise on the screen is refused; two points pick nothing.
    SetOutline(area, {{0, 0}, {0, 10}, {10, 10}});
    EXPECT_TRUE(area->Triangles().empty());
    EXPECT_EQ(Frame(), std::vector<std::string>{});
    SetOutline(area, {{0, 0}, {10, 10}});
    const int point[2] = {6, 6};
    EXPECT_FALSE(area->Pick(point, nullptr, nullptr));
}

TEST_F(AreaNode2DTest, ANodeDrawsARotatedCrossAndPicksInItsBox)
{
    auto* node = MakeOf<vlx::VLUnitNode2D>("Node2D", "node");
    EXPECT_FALSE(node->GetFlags() & vlx::UNIT_VISIBLE);
    EXPECT_TRUE(node->GetFlags() & vlx::UNIT_EDITOR_VISIBLE);
    const s32 position[2] = {100, 100};
    node->SetPosition(position);
    const struct {
        const char* degrees;
        std::vector<std::string> lines;
    } rows[] = {
        {"0", {"DrawLine2D 92,100 108,100", "DrawLine2D 100,108 100,92"}},
        {"90", {"DrawLine2D 100,92 100,108", "DrawLine2D 92,100 108,100"}},
        {"45", {"DrawLine2D 94,94 106,106", "DrawLine2D 94,106 106,94"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.degrees);
        Set(node, "Rotation", row.degrees);
        device.calls.clear();
        node->Draw();
        EXPECT_EQ(device.calls, row.lines);
    }
    const struct {
        int x, y;
        bool hit;
    } picks[] = {{92, 92, true}, {107, 107, true}, {108, 100, false}, {100, 91, false}};
    for (const auto& p : picks) {
        const int point[2] = {p.x, p.y};
        EXPECT_EQ(node->Pick(point, nullptr, nullptr), p.hit) << p.x << "," << p.y;
    }
}

} // namespace
