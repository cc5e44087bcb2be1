// Where 2D units end up: anchors, parents, scales, the graphic manager's 2D
// offset and scale, rotations, windows, picking rectangles and collisions,
// and the conversions of values stored by older project files.
#include <climits>
#include <cmath>
#include <functional>
#include "Units2DFixture.h"
#include "vlx/IVLUnit2D.h"
#include "vlx/VLDraw2DParams.h"

namespace {

using namespace vlxtest;
using vlx::s32;
using vlx::VLUnit2D;

class PlacementTest : public Units2DFixture {
protected:
    // The parent at (100, 200), the child at (5, 7) below it.
    void PlaceBelow(VLUnit2D* child, VLUnit2D* parent)
    {
        const s32 at[2] = {100, 200};
        parent->SetPosition(at);
        const s32 position[2] = {5, 7};
        child->SetPosition(position);
        SetParent(child, parent);
        ASSERT_EQ(Pos(child), "105,207");
    }
    std::string Pos(const VLUnit2D* unit)
    {
        return std::to_string(unit->AbsolutePosition()[0]) + "," + std::to_string(unit->AbsolutePosition()[1]);
    }
    static std::string Rect(const s32* r)
    {
        return std::to_string(r[0]) + "," + std::to_string(r[1]) + "," + std::to_string(r[2]) + "," +
               std::to_string(r[3]);
    }
};

TEST_F(PlacementTest, AbsolutePositionFollowsAnchorsScalesParentsAndTheOffset)
{
    struct Case {
        const char* what;
        bool parent;         // a sprite parent at (100, 50), 300 x 200, Scale (2, 1)
        const char* anchors; // "Right|Bottom" flags as text
        const char* scale;   // the child's Scale
        bool noOffset;
        int offset[2];
        const char* expected;
    } cases[] = {
        {"plain", false, "false", "1", false, {0, 0}, "10,20"},
        {"plain plus the offset", false, "false", "1", false, {5, 7}, "15,27"},
        {"plain, no offset", false, "false", "1", true, {5, 7}, "10,20"},
        {"right edge of an 800 px buffer", false, "right", "1", false, {0, 0}, "690,20"},
        {"right edge plus the offset", false, "right", "1", false, {5, 7}, "695,27"},
        {"both edges, scaled", false, "both", "2", false, {0, 0}, "590,480"},
        {"no offset", false, "right", "1", true, {5, 7}, "690,20"},
        // The parent's own scaled size: 600 x 200; its absolute position already holds the offset.
        {"right edge of a scaled parent", true, "right", "1", false, {0, 0}, "590,70"},
        {"parent and offset: the offset counts once", true, "both", "1", false, {5, 7}, "595,187"},
        {"parent, child scaled", true, "right", "2", false, {0, 0}, "490,70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int offset[2] = {c.offset[0], c.offset[1]};
        graphic.SetOffset2D(offset);
        vlx::VLUnitSprite* parent = nullptr;
        if (c.parent) {
            parent = MakeSprite("P");
            Set(parent, "Position~X~Y", "100");
            factory->SetAttributeFromText(parent->GetIndex(), Attr(parent, "Position~X~Y"), 1, "50", false);
            const s32 size[2] = {300, 200};
            parent->SetDimension(size);
            const float scale[2] = {2.0f, 1.0f};
            parent->SetScale(scale);
        }
        vlx::VLUnitSprite* child = MakeSprite("C");
        const s32 size[2] = {100, 50};
        child->SetDimension(size);
        const float s = std::stof(c.scale);
        const float scale[2] = {s, s};
        child->SetScale(scale);
        const s32 position[2] = {10, 20};
        child->SetPosition(position);
        const std::string anchors = c.anchors;
        factory->SetAttributeFromText(child->GetIndex(), Attr(child, "Anchors~Right~Bottom"), 0,
                                      anchors == "right" || anchors == "both" ? "true" : "false", false);
        factory->SetAttributeFromText(child->GetIndex(), Attr(child, "Anchors~Right~Bottom"), 1,
                                      anchors == "both" ? "true" : "false", false);
        child->SetNoOffset(c.noOffset);
        if (parent) SetParent(child, parent);
        EXPECT_EQ(Pos(child), c.expected);
        child->Release();
        if (parent) parent->Release();
    }
}

TEST_F(PlacementTest, ChangesReachTheWholeSubtreeAtOnce)
{
    VLUnit2D* a = Make(unit2DClass, "A");
    VLUnit2D* b = Make(unit2DClass, "B");
    VLUnit2D* c = Make(unit2DClass, "C");
    SetChildren(a, std::to_string(b->GetIndex()));
    SetChildren(b, std::to_string(c->GetIndex()));
    const s32 pa[2] = {100, 200}, pb[2] = {10, 20}, pc[2] = {1, 2};
    b->SetPosition(pb);
    c->SetPosition(pc);
    a->SetPosition(pa);
    EXPECT_EQ(Pos(c), "111,222");
    a->SetRotation(1.0f);
    c->SetRotation(0.5f);
    EXPECT_FLOAT_EQ(c->AbsoluteRotation(), 1.5f);
    // The offset reaches every unit through the graphic manager, each once.
    const int offset[2] = {3, 4};
    graphic.SetOffset2D(offset);
    EXPECT_EQ(Pos(a), "103,204");
    // A unit that leaves its parent is placed on its own at once.
    SetChildren(b, "");
    EXPECT_EQ(Pos(c), "4,6");
    EXPECT_FLOAT_EQ(c->AbsoluteRotation(), 0.5f);
}

// Only a 2D parent places a 2D unit; a parent of another kind leaves it
// placed on its own, and a parent changed between two moves places it anew.
TEST_F(PlacementTest, OnlyA2DParentPlacesItsChild)
{
    const struct {
        const char* what;
        bool plainParent;
        const char* expected;
    } rows[] = {{"2D parent", false, "105,207"}, {"plain unit as parent", true, "5,7"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        vlx::VLUnit* parent = row.plainParent ? MakeUnit(unitClass, "P") : Make(unit2DClass, "P");
        if (!row.plainParent) {
            const s32 position[2] = {100, 200};
            static_cast<VLUnit2D*>(parent)->SetPosition(position);
        }
        VLUnit2D* child = Make(unit2DClass, "C");
        const s32 position[2] = {5, 7};
        child->SetPosition(position);
        EXPECT_EQ(Pos(child), "5,7");
        SetParent(child, parent);
        child->SetPosition(position);
        EXPECT_EQ(Pos(child), row.expected);
        SetChildren(parent, "");
        child->SetPosition(position);
        EXPECT_EQ(Pos(child), "5,7");
        child->Release();
        parent->Release();
    }
}

// A copy of a child takes its source's parent, and its place below it, be
// it a unit of the run or one saved with the file.
TEST_F(PlacementTest, ACopyOfAChildIsPlacedBelowItsParent)
{
    for (const bool runTime : {true, false}) {
        SCOPED_TRACE(runTime ? "run-time copy" : "permanent copy");
        VLUnit2D* parent = Make(unit2DClass, "P");
        VLUnit2D* child = Make(unit2DClass, "C");
        ASSERT_NO_FATAL_FAILURE(PlaceBelow(child, parent));
        factory->TakeUnitImage(child, true, nullptr);
        vlx::VLUnit* copy = nullptr;
        ASSERT_EQ(factory->CopyUnitInternal(child, &copy, runTime), 0);
        VLUnit2D* copy2D = dynamic_cast<VLUnit2D*>(copy);
        ASSERT_NE(copy2D, nullptr);
        EXPECT_EQ(copy2D->GetParent(), parent->GetIndex());
        EXPECT_EQ(Pos(copy2D), "105,207");
        copy->Release();
        child->Release();
        parent->Release();
    }
}

// A unit moved below its own child: the child, lifted to the top, is placed
// from no parent, and the unit from the child where it now stands.
TEST_F(PlacementTest, AChildLiftedToTheTopByItsParentMovingBelowItIsPlacedFromTheTop)
{
    VLUnit2D* parent = Make(unit2DClass, "P");
    VLUnit2D* child = Make(unit2DClass, "C");
    ASSERT_NO_FATAL_FAILURE(PlaceBelow(child, parent));
    SetParent(parent, child);
    EXPECT_EQ(child->GetParent(), -1);
    EXPECT_EQ(Pos(child), "5,7");
    EXPECT_EQ(Pos(parent), "105,207");
    parent->Release();
    child->Release();
}

// A unit cannot be its own parent or child, whichever way it is asked (the
// unit layer refuses it): it stays a root, placed from its own position
// alone, rather than adding its own place to itself without end.
TEST_F(PlacementTest, AUnitNamedAsItsOwnParentOrChildStaysARoot)
{
    VLUnit2D* unit = Make(unit2DClass, "Self");
    const s32 position[2] = {5, 7};
    unit->SetPosition(position);
    lua_State* L = ScriptFor(unit);
    const struct {
        const char* what;
        std::function<void()> ask;
    } rows[] = {
        {"its Parent attribute", [&] { SetParent(unit, unit); }},
        {"SetParent", [&] { unit->SetParent(unit->GetIndex()); }},
        {"a script's Parent", [&] { EXPECT_EQ(Run(L, "u.Parent = u"), ""); }},
        {"its Children list", [&] { EXPECT_EQ(Run(L, "u.Children[0] = u"), ""); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.ask();
        EXPECT_EQ(unit->GetParent(), -1);
        EXPECT_EQ(unit->GetChildren()->Count(), 0);
        unit->SetPosition(position);
        const s32 size[2] = {2, 2};
        unit->SetDimension(size);
        unit->SetRotation(1.0f);
        EXPECT_EQ(Pos(unit), "5,7");
        EXPECT_FLOAT_EQ(unit->AbsoluteRotation(), 1.0f);
    }
    unit->Release();
}

TEST_F(PlacementTest, TheOffsetReachesChildrenMadeBeforeTheirParents)
{
    VLUnit2D* child = Make(unit2DClass, "C");
    VLUnit2D* parent = Make(unit2DClass, "P");
    SetParent(child, parent);
    const s32 pp[2] = {100, 50}, pc[2] = {1, 2};
    parent->SetPosition(pp);
    child->SetPosition(pc);
    // The offset moves the chain once: the child keeps its place on its parent.
    const struct {
        int offset[2];
        const char* parent;
        const char* child;
    } cases[] = {{{3, 4}, "103,54", "104,56"}, {{-3, 0}, "97,50", "98,52"}, {{0, 0}, "100,50", "101,52"}};
    for (const auto& c : cases) {
        graphic.SetOffset2D(c.offset);
        EXPECT_EQ(Pos(parent), c.parent);
        EXPECT_EQ(Pos(child), c.child);
    }
    // A parent's new size does not move its anchored child by itself; a new
    // 2D scale places every unit again, from the parent down.
    const s32 childSize[2] = {20, 10};
    child->SetDimension(childSize);
    Set(child, "Anchors~Right~Bottom", "true");
    EXPECT_EQ(Pos(child), "79,52"); // parent width 0: 0 - 20 - 1
    const s32 size[2] = {200, 100};
    parent->SetDimension(size);
    EXPECT_EQ(Pos(child), "79,52");
    const float scale[2] = {2.0f, 2.0f};
    graphic.SetScale2D(scale);
    EXPECT_EQ(Pos(child), "279,52");
}

TEST_F(PlacementTest, RotationWrapsIntoHalfTurnsEachWay)
{
    VLUnit2D* parent = Make(unit2DClass, "P");
    VLUnit2D* child = Make(unit2DClass, "C");
    SetParent(child, parent);
    const struct {
        float parent, own, expected;
    } cases[] = {
        {1.0f, 3.0f, 4.0f - 6.2831855f},
        {-1.0f, -3.0f, -4.0f + 6.2831855f},
        {0.0f, 3.1415927f, 3.1415927f},
        {3.0f, 3.0f, 6.0f - 6.2831855f},
    };
    for (const auto& c : cases) {
        parent->SetRotation(c.parent);
        child->SetRotation(c.own);
        EXPECT_FLOAT_EQ(child->AbsoluteRotation(), c.expected) << c.parent << " + " << c.own;
    }
}

TEST_F(PlacementTest, NegativeScaleMirrorsTheDisplayRectangleAndThePick)
{
    vlx::VLUnitSprite* sprite = MakeSprite();
    const s32 position[2] = {100, 100}, size[2] = {50, 10};
    sprite->SetPosition(position);
    sprite->SetDimension(size);
    const struct {
        float x, y;
        const char* display;
        int inside, outside; // x picked and x not picked on row 105
    } cases[] = {
        {1.0f, 1.0f, "0,0,50,10", 100, 99},
        {-1.0f, 1.0f, "-50,0,0,10", 99, 100},
        {-0.5f, 1.0f, "-25,0,0,10", 75, 74},
        {1.5f, -1.0f, "0,-10,75,0", 174, 175},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        const float scale[2] = {c.x, c.y};
        sprite->SetScale(scale);
        EXPECT_EQ(Rect(sprite->DisplayRect()), c.display);
        const int y = c.y < 0 ? 95 : 105;
        const int in[2] = {c.inside, y}, out[2] = {c.outside, y};
        float distance = 0;
        EXPECT_TRUE(sprite->VLUnit2D::Pick(in, &distance, nullptr));
        EXPECT_EQ(distance, -1.0f);
        EXPECT_FALSE(sprite->VLUnit2D::Pick(out, nullptr, nullptr));
    }
}

// The source rectangle of a windowed unit is its window divided by its scale:
// a unit scaled to nothing on either axis is culled rather than given a
// rectangle made of infinities and NaN (0 / 0 where it starts at the window).
TEST_F(PlacementTest, AWindowedUnitScaledToNothingIsNotDrawn)
{
    vlx::VLUnitSprite* sprite = MakeSprite();
    const s32 position[2] = {100, 100}, size[2] = {50, 10}, window[4] = {100, 100, 400, 300};
    sprite->SetPosition(position);
    sprite->SetDimension(size);
    sprite->SetWindow(window);
    const struct {
        float x, y;
        bool drawn;
    } cases[] = {{1.0f, 1.0f, true}, {0.0f, 1.0f, false}, {1.0f, 0.0f, false}, {0.0f, 0.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        const float scale[2] = {c.x, c.y};
        sprite->SetScale(scale);
        vlx::VLDraw2DParams record;
        EXPECT_EQ(sprite->FillPlacement(&record), c.drawn);
    }
}

TEST_F(PlacementTest, WindowsNestRelativeToTheParentWindow)
{
    VLUnit2D* parent = Make(unit2DClass, "P");
    VLUnit2D* child = Make(unit2DClass, "C");
    SetParent(child, parent);
    const struct {
        s32 parent[4];
        s32 own[4];
        const char* expected;
    } cases[] = {
        {{100, 100, 300, 300}, {10, 10, 500, 500}, "110,110,300,300"},
        {{100, 100, 300, 300}, {10, 10, 50, 60}, "110,110,150,160"},
        {{0, 0, 0, 0}, {10, 10, 500, 500}, "10,10,500,500"},
        {{100, 100, 300, 300}, {0, 0, 0, 0}, "100,100,300,300"},
    };
    for (const auto& c : cases) {
        child->SetWindow(c.own);
        parent->SetWindow(c.parent);
        EXPECT_EQ(Rect(child->AbsoluteWindow()), c.expected);
    }
}

TEST_F(PlacementTest, PicksAreHalfOpenAndClippedByTheWindow)
{
    VLUnit2D* unit = Make(unit2DClass);
    const s32 position[2] = {10, 20}, size[2] = {30, 40};
    unit->SetPosition(position);
    unit->SetDimension(size);
    const struct {
        int x, y;
        bool hit;
    } open[] = {{10, 20, true}, {39, 59, true}, {40, 30, false}, {20, 60, false}, {9, 30, false}};
    for (const auto& c : open) {
        const int point[2] = {c.x, c.y};
        EXPECT_EQ(unit->Pick(point, nullptr, nullptr), c.hit) << c.x << "," << c.y;
    }
    const s32 window[4] = {15, 0, 25, 30};
    unit->SetWindow(window);
    const struct {
        int x, y;
        bool hit;
    } clipped[] = {{15, 20, true}, {14, 20, false}, {24, 29, true}, {25, 25, false}, {20, 30, false}};
    for (const auto& c : clipped) {
        const int point[2] = {c.x, c.y};
        EXPECT_EQ(unit->Pick(point, nullptr, nullptr), c.hit) << c.x << "," << c.y;
    }
}

TEST_F(PlacementTest, CollisionsOverlapTheUnscaledRectangles)
{
    VLUnit2D* a = Make(unit2DClass, "A");
    VLUnit2D* b = Make(unit2DClass, "B");
    vlx::VLUnit* plain = MakeUnit(unitClass, "Plain");
    const s32 size[2] = {10, 10};
    a->SetDimension(size);
    b->SetDimension(size);
    const struct {
        s32 b[2];
        bool test;
        bool expected;
    } cases[] = {
        {{5, 5}, true, true}, {{10, 0}, true, false}, {{9, 9}, true, true}, {{500, 500}, false, true},
        {{0, -10}, true, false},
    };
    for (const auto& c : cases) {
        b->SetPosition(c.b);
        EXPECT_EQ(a->HitTest(b, c.test), c.expected) << c.b[0] << "," << c.b[1] << " test " << c.test;
    }
    EXPECT_FALSE(a->HitTest(plain, true));
    EXPECT_TRUE(a->HitTest(plain, false));
}

// Positions at the ends of the int range (a cutscene target read from a file)
// saturate: the unit is culled or placed, never wrapped round.
TEST_F(PlacementTest, PositionsAtTheEndsOfTheIntRangeSaturate)
{
    const int offset[2] = {50, 50};
    graphic.SetOffset2D(offset);
    VLUnit2D* parent = Make(unit2DClass, "P");
    VLUnit2D* child = Make(unit2DClass, "C");
    SetParent(child, parent);
    const s32 size[2] = {40, 30};
    parent->SetDimension(size);
    child->SetDimension(size);
    const struct {
        s32 parent, child;
        s32 window[4];
        const char* position;
        bool drawn;
    } cases[] = {
        {INT_MAX, INT_MAX, {0, 0, 0, 0}, "2147483647,2147483647", false},
        {INT_MIN, INT_MIN, {0, 0, 0, 0}, "-2147483648,-2147483648", false},
        {INT_MAX, INT_MIN, {0, 0, 0, 0}, "-1,-1", true},
        {0, INT_MAX - 10, {0, 0, 800, 600}, "2147483647,2147483647", false},
        {0, INT_MIN, {-100, -100, 800, 600}, "-2147483598,-2147483598", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.parent) + " " + std::to_string(c.child));
        const s32 p[2] = {c.parent, c.parent}, q[2] = {c.child, c.child};
        child->SetWindow(c.window);
        parent->SetPosition(p);
        child->SetPosition(q);
        EXPECT_EQ(Pos(child), c.position);
        vlx::VLDraw2DParams record;
        EXPECT_EQ(child->FillPlacement(&record), c.drawn);
        const int point[2] = {INT_MAX, INT_MAX};
        EXPECT_FALSE(child->Pick(point, nullptr, nullptr));
        EXPECT_FALSE(child->HitTest(parent, true));
    }
}

// A root's own position plus the offset is held at the ends of the int
// range, whichever way either of them points.
TEST_F(PlacementTest, ARootPlusTheOffsetIsHeldToTheIntRange)
{
    VLUnit2D* root = Make(unit2DClass, "R");
    const struct {
        s32 position[2];
        int offset[2];
        const char* expected;
    } cases[] = {
        {{INT_MAX - 10, INT_MIN + 10}, {50, -50}, "2147483647,-2147483648"},
        {{INT_MIN + 10, INT_MAX - 10}, {-50, 50}, "-2147483648,2147483647"},
        {{INT_MAX, INT_MIN}, {-50, 50}, "2147483597,-2147483598"},
        {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, "-1,-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        graphic.SetOffset2D(c.offset);
        root->SetPosition(c.position);
        EXPECT_EQ(Pos(root), c.expected);
    }
}

TEST_F(PlacementTest, InterfacesAnswerByClass)
{
    VLUnit2D* unit = Make(unit2DClass);
    VLUnit2D* display = Make(display2DClass, "D");
    vlx::VLUnitSprite* sprite = MakeSprite();
    EXPECT_NE(vlx::QueryInterfaceT<vlx::IVLUnit2D>(static_cast<vlx::IVLUnit*>(unit)), nullptr);
    EXPECT_EQ(vlx::QueryInterfaceT<vlx::IVLUnitDisplay2D>(static_cast<vlx::IVLUnit*>(unit)), nullptr);
    EXPECT_NE(vlx::QueryInterfaceT<vlx::IVLUnitDisplay2D>(static_cast<vlx::IVLUnit*>(display)), nullptr);
    EXPECT_EQ(vlx::QueryInterfaceT<vlx::IVLUnitSprite>(static_cast<vlx::IVLUnit*>(display)), nullptr);
    vlx::IVLUnitSprite* face = vlx::QueryInterfaceT<vlx::IVLUnitSprite>(static_cast<vlx::IVLUnit*>(sprite));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetIndex(), sprite->GetIndex());
    EXPECT_NE(vlx::QueryInterfaceT<vlx::IVLUnit2D>(static_cast<vlx::IVLUnit*>(sprite)), nullptr);
    // A unit tells whether it is a 2D unit, whatever its class below; the
    // unit whose change callback runs is answered by its face, and only by it.
    vlx::VLUnit* plain = MakeUnit(unitClass, "P");
    EXPECT_EQ(plain->As2D(), nullptr);
    EXPECT_EQ(unit->As2D(), unit);
    EXPECT_EQ(display->As2D(), display);
    EXPECT_EQ(sprite->As2D(), sprite);
    const auto faceOf = [](vlx::VLUnit* of) { return static_cast<vlx::IVLUnknown*>(static_cast<vlx::IVLUnit*>(of)); };
    for (vlx::VLUnit* changed : {plain, static_cast<vlx::VLUnit*>(sprite)}) {
        vlx::VLUnit* before = vlx::VLUnitChangeTarget::Set(changed);
        for (vlx::VLUnit* asked : {plain, static_cast<vlx::VLUnit*>(unit), static_cast<vlx::VLUnit*>(sprite)})
            EXPECT_EQ(vlx::VLUnit::Of(faceOf(asked)), asked);
        vlx::VLUnitChangeTarget::Set(before);
    }
    // The attributes reach the fields the interfaces show.
    Set(sprite, "Position~X~Y", "42");
    Set(sprite, "Window~Left~Top~Right~Bottom", "7");
    Set(sprite, "Scale~X~Y", "3");
    Set(sprite, "Color", "80112233");
    EXPECT_EQ(face->GetPosition()[0], 42);
    EXPECT_EQ(face->GetWindow()[0], 7);
    EXPECT_EQ(face->GetScale()[0], 3.0f);
    EXPECT_EQ(sprite->Color(), 0x80112233u);
}

// Files up to 0x10005 stored the anchors inverted; 0x10003 and 0x10004 the
// sprite colour's transparency in place of its opacity.
TEST_F(PlacementTest, OldFilesConvertAnchorsAndColour)
{
    const struct {
        vlx::u32 version;
        const char* anchors;
        const char* color;
    } cases[] = {
        {0x10003, "false|true", "ffffffff"}, {0x10004, "false|true", "ffffffff"},
        {0x10005, "false|true", "00ffffff"}, {0x10006, "true|false", "00ffffff"},
        {0x10007, "true|false", "00ffffff"},
    };
    vlx::VLUnitSprite* sprite = MakeSprite("Old");
    factory->SetAttributeFromText(sprite->GetIndex(), Attr(sprite, "Anchors~Right~Bottom"), 0, "true", false);
    Set(sprite, "Color", "00ffffff");
    factory->TakeUnitImage(sprite, true, nullptr);
    ASSERT_EQ(serialize.BeginSave(Engine("p.vlx"), 0, true), 0);
    ASSERT_EQ(factory->SaveUnits(0), 0);
    ASSERT_EQ(serialize.Close(), 0);
    const std::string saved = dir.Read("p.vlx");
    ASSERT_EQ(saved.substr(4, 4), Le32(0x10007));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        // Files before 0x10007 have the short header.
        const std::string bytes = c.version < 0x10007 ? ShortHeader(c.version) + saved.substr(32) : saved;
        dir.Write("old.vlx", bytes);
        factory->Release(2);
        factory->Init(2);
        ASSERT_EQ(serialize.Open(Engine("old.vlx"), 0), 0);
        ASSERT_EQ(factory->LoadUnits(false, 0), 0);
        serialize.Close();
        vlx::IVLUnit* found = nullptr;
        factory->FindUnit("Old", nullptr, &found);
        vlx::VLUnitSprite* loaded = dynamic_cast<vlx::VLUnitSprite*>(found);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(Text(loaded, "Anchors~Right~Bottom", 0) + "|" + Text(loaded, "Anchors~Right~Bottom", 1), c.anchors);
        EXPECT_EQ(Text(loaded, "Color"), c.color);
    }
}

} // namespace
