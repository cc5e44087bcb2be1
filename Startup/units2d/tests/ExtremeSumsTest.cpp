// Positions, sizes and offsets a script can set anywhere in the int range:
// every sum of them that the 2D units draw, pick or place with stays at the
// ends of the range instead of wrapping (the sanitizer build stops at a wrap).
#include <climits>
#include <cmath>
#include "Scene2DFixture.h"
#include "units2d/VLUnitArea.h"
#include "units2d/VLUnitMouseCursor.h"
#include "units2d/VLUnitNode2D.h"
#include "units2d/VLUnitRect.h"

namespace {

using namespace vlxtest;
using vlx::s32;

const std::string kMax = std::to_string(INT_MAX);
const std::string kMin = std::to_string(INT_MIN);

class ExtremeSumsTest : public Scene2DFixture {
protected:
    // The drawing calls of one Draw of the unit.
    std::vector<std::string> DrawOf(vlx::VLUnit* unit)
    {
        device.calls.clear();
        unit->Draw();
        std::vector<std::string> draws;
        for (const std::string& call : device.calls)
            if (call.compare(0, 4, "Draw") == 0) draws.push_back(call);
        return draws;
    }
    // The numbers of a recorded call, in order.
    static std::vector<long long> Numbers(const std::string& call)
    {
        std::vector<long long> numbers;
        std::size_t at = call.find(' ');
        while (at != std::string::npos && at + 1 < call.size()) {
            std::size_t used = 0;
            numbers.push_back(std::stoll(call.substr(at + 1), &used));
            at = call.find_first_of(", ", at + 1 + used);
        }
        return numbers;
    }
    void Place(vlx::VLUnit2D* unit, s32 x, s32 y)
    {
        const s32 position[2] = {x, y};
        unit->SetPosition(position);
    }
    void SetOutline(vlx::VLUnitArea* area, const std::vector<vlx::VLPos2D>& outline)
    {
        vlx::SAttributeEntry* entry = &factory->GetClass(area->GetClassIndex())->attributes[Attr(area, "Outline")];
        void* value = nullptr;
        ASSERT_EQ(factory->GetValuePointer(entry, area, &value), 0);
        *static_cast<std::vector<vlx::VLPos2D>*>(value) = outline;
        area->OnOutlineChanged();
    }
};

TEST_F(ExtremeSumsTest, RectsDrawTheirRectangleHeldToTheIntRange)
{
    auto* rect = MakeOf<vlx::VLUnitRect>("Rect", "rect");
    const struct {
        s32 position[2], dimension[2];
        const char* drawn;
    } rows[] = {
        {{INT_MAX - 5, INT_MIN + 5}, {100, -100}, "DrawRect2D 2147483642,-2147483643,2147483647,-2147483648"},
        {{INT_MIN, INT_MAX}, {INT_MIN, INT_MAX}, "DrawRect2D -2147483648,2147483647,-2147483648,2147483647"},
        {{-10, 10}, {INT_MAX, INT_MIN}, "DrawRect2D -10,10,2147483637,-2147483638"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.drawn);
        rect->SetPosition(row.position);
        rect->SetDimension(row.dimension);
        EXPECT_EQ(DrawOf(rect), std::vector<std::string>{row.drawn});
    }
}

TEST_F(ExtremeSumsTest, NodesDrawTheirCrossHeldToTheIntRange)
{
    auto* node = MakeOf<vlx::VLUnitNode2D>("Node2D", "node");
    const struct {
        s32 x, y;
        const char* size;
        const char* degrees;
        std::vector<std::string> lines;
    } rows[] = {
        {INT_MAX, INT_MIN, "8", "0",
         {"DrawLine2D 2147483639,-2147483648 2147483647,-2147483648",
          "DrawLine2D 2147483647,-2147483640 2147483647,-2147483648"}},
        // Arms longer than the int range reach from end to end.
        {0, 0, "4294967295", "0", {"DrawLine2D -2147483648,0 2147483647,0", "DrawLine2D 0,2147483647 0,-2147483648"}},
        // A rotation that is not a number turns the arms to nothing.
        {5, 6, "8", "nan", {"DrawLine2D 5,6 5,6", "DrawLine2D 5,6 5,6"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.size) + " " + row.degrees);
        Place(node, row.x, row.y);
        Set(node, "Size", row.size);
        if (std::string(row.degrees) == "nan") node->SetRotation(std::nanf(""));
        else Set(node, "Rotation", row.degrees);
        EXPECT_EQ(DrawOf(node), row.lines);
    }
}

TEST_F(ExtremeSumsTest, AreasDrawPickAndCentreAtTheIntEnds)
{
    auto* area = MakeOf<vlx::VLUnitArea>("Area", "area");
    // The default outline, 80 x 60, placed at the far end: its right side
    // is held at the end of the range.
    Place(area, INT_MAX - 40, INT_MIN);
    const std::vector<std::string> drawn = DrawOf(area);
    ASSERT_EQ(drawn.size(), 2u);
    for (const std::string& call : drawn) {
        const std::vector<long long> n = Numbers(call);
        ASSERT_EQ(n.size(), 6u) << call;
        for (std::size_t i = 0; i < 6; i += 2) {
            EXPECT_TRUE(n[i] == INT_MAX - 40 || n[i] == INT_MAX) << call;
            EXPECT_TRUE(n[i + 1] == INT_MIN || n[i + 1] == INT_MIN + 60) << call;
        }
    }
    // GetCenter sums the points (160, 120): held at the end.
    lua_State* L = ScriptFor(area);
    ASSERT_EQ(Run(L, "local c = u.GetCenter() x, y = c.x, c.y"), "");
    lua_getglobal(L, "x");
    lua_getglobal(L, "y");
    EXPECT_EQ(lua_tonumber(L, -2), INT_MAX);
    EXPECT_EQ(lua_tonumber(L, -1), INT_MIN + 120);
    lua_pop(L, 2);
    // A triangle spanning the whole range, tested from its far corner: the
    // winding sums pass the 64-bit range there.
    SetOutline(area, {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}});
    Place(area, 0, 0);
    const struct {
        int x, y;
        bool hit;
    } picks[] = {{INT_MAX - 2, INT_MAX - 1, true}, {INT_MAX - 1, INT_MAX - 2, false}, {0, 1, true}, {1, 0, false}};
    for (const auto& p : picks) {
        const int point[2] = {p.x, p.y};
        EXPECT_EQ(area->Pick(point, nullptr, nullptr), p.hit) << p.x << "," << p.y;
    }
}

TEST_F(ExtremeSumsTest, TheCursorsHotspotIsHeldToTheIntRange)
{
    auto* cursor = MakeOf<vlx::VLUnitMouseCursor>("Cursor", "cursor");
    const struct {
        std::string hotspot;
        int mouse;
        s32 expected;
    } rows[] = {{kMin, 100, INT_MAX}, {kMax, -100, INT_MIN}, {"10", INT_MIN, INT_MIN}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hotspot);
        Set(cursor, "Hotspot~X~Y", row.hotspot);
        unsigned bits = vlx::VLUnitMouseCursor::kMouseMove;
        cursor->OnInput(&bits, row.mouse, row.mouse);
        EXPECT_EQ(cursor->GetPosition()[0], row.expected);
    }
    // A new hotspot a whole range away moves the cursor to the end.
    Set(cursor, "Hotspot~X~Y", "0");
    unsigned move = vlx::VLUnitMouseCursor::kMouseMove;
    cursor->OnInput(&move, 0, 0);
    Set(cursor, "Hotspot~X~Y", kMin);
    EXPECT_EQ(cursor->GetPosition()[0], INT_MAX);
}

// The scene's script library takes screen points far off the screen as
// points at the ends of the int range: no mesh lies under them.
TEST_F(ExtremeSumsTest, ScreenPointsOffTheIntRangeMissEveryMesh)
{
    scene.Init(1);
    lua_State* L = ScriptFor(MakeSprite());
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('VLScene')"), "");
    for (const char* call : {"VLScene.Convert2DTo3D(1e10, 0)", "VLScene.Convert2DTo3D(-1e300, 1e300)",
                             "VLScene.Convert2DTo3D(0/0, 1/0)"}) {
        SCOPED_TRACE(call);
        ASSERT_EQ(Run(L, std::string("hit, p = ") + call + " x = p.x"), "");
        lua_getglobal(L, "hit");
        lua_getglobal(L, "x");
        EXPECT_TRUE(lua_isboolean(L, -2) && !lua_toboolean(L, -2));
        EXPECT_EQ(lua_tonumber(L, -1), 0);
        lua_pop(L, 2);
    }
}

} // namespace
