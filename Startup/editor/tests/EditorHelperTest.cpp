// The editor helpers on a test-made core in editor mode: which units get
// one, what they draw per tool, handle picks at known screen points, drags
// and the attribute changes they record, and area point edits.
#include <algorithm>
#include <climits>
#include <cmath>
#include "editor/VLEditorContext.h"
#include "editor/VLUnit2DEditor.h"
#include "editor/VLUnit3DEditor.h"
#include "editor/VLUnitAreaEditor.h"
#include "editor/VLUnitLightEditor.h"
#include "editor/VLUnitMeshEditor.h"
#include "editor/VLUnitNode2DEditor.h"
#include "editor/VLUnitNode3DEditor.h"
#include "units2d/VLUnitArea.h"
#include "units2d/VLUnitNode2D.h"
#include "units2d/tests/Scene2DFixture.h"
#include "units3d/VLUnitLight.h"
#include "units3d/tests/Units3DFixture.h"

namespace {

using namespace vlxtest;
using vlx::VLVector3;

class EditorHelperTest : public Units3DFixture {
protected:
    void SetUp() override
    {
        triangulation.triangulator.SetSeed(7);
        core.Add(&triangulation);
        core.SetEditorMode(true);
        Units3DFixture::SetUp();
    }

    // The screen point of a world point through the camera.
    std::array<int, 2> Screen(vlx::VLUnitCamera* camera, const VLVector3& p)
    {
        vlx::VLProjectedPoint projected;
        camera->ProjectToScreen(&p, &projected);
        return {projected.x, projected.y};
    }
    bool Changed(vlx::VLUnit* unit, const std::string& attribute)
    {
        const std::vector<bool>& changed = unit->ChangedAttributes();
        const std::size_t index = static_cast<std::size_t>(Attr(unit, attribute));
        return index < changed.size() && changed[index];
    }
    static std::vector<float> Xyz(const VLVector3& v) { return {v.x, v.y, v.z}; }
    vlx::VLUnitLight* LightAt(const VLVector3& p)
    {
        vlx::VLUnitLight* light = Make3D<vlx::VLUnitLight>("Light", "L");
        light->SetPosition(&p);
        return light;
    }

    TriangulationService triangulation;
};

TEST_F(EditorHelperTest, EachClassGetsItsHelperOnlyInEditorMode)
{
    vlx::VLUnit* light = Make3D<vlx::VLUnit>("Light", "L");
    vlx::VLUnit* node3D = Make3D<vlx::VLUnit>("Node3D", "N3");
    vlx::VLUnit* node2D = Make<vlx::VLUnit>(ClassIndex("Node2D"), "N2");
    vlx::VLUnit* area = Make<vlx::VLUnit>(ClassIndex("Area"), "A");
    vlx::VLUnit* sprite = MakeSprite("S");
    vlx::VLUnit* camera = Make3D<vlx::VLUnit>("Camera", "C");
    EXPECT_NE(dynamic_cast<vlx::VLUnitLightEditor*>(light->Editor()), nullptr);
    EXPECT_NE(dynamic_cast<vlx::VLUnitNode3DEditor*>(node3D->Editor()), nullptr);
    EXPECT_NE(dynamic_cast<vlx::VLUnitNode2DEditor*>(node2D->Editor()), nullptr);
    EXPECT_NE(dynamic_cast<vlx::VLUnitAreaEditor*>(area->Editor()), nullptr);
    EXPECT_NE(dynamic_cast<vlx::VLUnit2DEditor*>(sprite->Editor()), nullptr);
    EXPECT_EQ(camera->Editor(), nullptr);

    core.SetEditorMode(false);
    EXPECT_EQ(Make3D<vlx::VLUnit>("Light", "Played")->Editor(), nullptr);
    EXPECT_EQ(MakeSprite("Played")->Editor(), nullptr);
}

// What each 3D helper outlines with the move tool on: the decal's square over
// everything in its own space and no gizmo, the emitter's cube and no gizmo.
TEST_F(EditorHelperTest, DecalAndEmitterOutlines)
{
    core.SetUserValue(vlx::EDITOR_TOOL_MOVE);
    vlx::VLUnit3D* decal = Make<vlx::VLUnit3D>(ClassIndex("Decal"), "D");
    const VLVector3 place{5, 0, 0}, twice{2, 2, 2};
    decal->SetPosition(&place);
    decal->SetScale(&twice);
    device3D.lines.clear();
    device3D.lineFlags.clear();
    decal->DrawOverlay();
    ASSERT_EQ(device3D.lines.size(), 4u);
    EXPECT_EQ(device3D.lineFlags, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(device3D.lines[0].first, (std::vector<float>{-1, 0, 1, 1, 0, 1}));
    EXPECT_EQ(device3D.transforms[vlx::VL_TRANSFORM_WORLD].m[12], 5.0f);
    EXPECT_EQ(device3D.transforms[vlx::VL_TRANSFORM_WORLD].m[0], 2.0f);

    vlx::VLUnit3D* emitter = Make<vlx::VLUnit3D>(ClassIndex("ParticleEmitter"), "E");
    emitter->SetPosition(&place);
    device3D.lines.clear();
    device3D.lineFlags.clear();
    emitter->DrawOverlay();
    ASSERT_EQ(device3D.lines.size(), 12u);
    EXPECT_EQ(device3D.lineFlags, std::vector<int>(12, 0));
    EXPECT_EQ(device3D.lines[0].first, (std::vector<float>{4, -1, -1, 6, -1, -1}));
}

TEST_F(EditorHelperTest, AMeshWithoutItsMeshShowsNoOutlineAndNoGizmo)
{
    core.SetUserValue(vlx::EDITOR_TOOL_MOVE);
    vlx::VLUnit* mesh = Make<vlx::VLUnit>(ClassIndex("Mesh"), "M");
    ASSERT_NE(dynamic_cast<vlx::VLUnitMeshEditor*>(mesh->Editor()), nullptr);
    device3D.lines.clear();
    mesh->DrawOverlay();
    EXPECT_TRUE(device3D.lines.empty());
}

TEST_F(EditorHelperTest, ToolModeDecidesWhatTheLightDrawsAndWhatPicks)
{
    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 0, -20}, {0, 0, 0});
    vlx::VLUnitLight* light = LightAt({0, 0, 0});
    const auto tip = Screen(camera, {4, 0, 0});

    core.SetUserValue(vlx::EDITOR_TOOL_NONE);
    device3D.lines.clear();
    light->DrawOverlay();
    EXPECT_EQ(device3D.lines.size(), 12u);
    EXPECT_FALSE(light->Editor()->PickHandle(tip.data(), camera));

    core.SetUserValue(vlx::EDITOR_TOOL_MOVE);
    device3D.lines.clear();
    light->DrawOverlay();
    ASSERT_EQ(device3D.lines.size(), 15u);
    EXPECT_EQ(device3D.lines[12].first, (std::vector<float>{0, 0, 0, 4, 0, 0}));
    EXPECT_EQ(device3D.lines[12].second, 0xFF0000FFu);
    EXPECT_EQ(device3D.lines[14].second, 0xFFFF0000u);
    // The handle's box counts as a hit of the unit, far outside its own cube.
    EXPECT_TRUE(light->Pick(tip.data(), nullptr, camera));
    EXPECT_EQ(static_cast<vlx::VLUnit3DEditor*>(light->Editor())->HandleKind(), vlx::VLUnit3DEditor::HANDLE_MOVE_X);
    const auto up = Screen(camera, {0, 4, 0});
    EXPECT_TRUE(light->Pick(up.data(), nullptr, nullptr));
    EXPECT_EQ(static_cast<vlx::VLUnit3DEditor*>(light->Editor())->HandleKind(), vlx::VLUnit3DEditor::HANDLE_MOVE_Y);
    const int away[2] = {5, 5};
    EXPECT_FALSE(light->Pick(away, nullptr, camera));
    EXPECT_FALSE(light->Editor()->IsDragging());
}

// Handles show whole from every side and over everything: their boxes and
// filled circles are drawn without culling, and the turn circles' rims and
// radii without depth test, as the move lines are; the outline keeps it.
TEST_F(EditorHelperTest, HandlesAreDrawnWithoutCullingAndTurnLinesOverEverything)
{
    vlx::VLUnitLight* light = LightAt({0, 0, 0});
    for (int tool : {vlx::EDITOR_TOOL_MOVE, vlx::EDITOR_TOOL_ROTATE}) {
        SCOPED_TRACE(tool);
        core.SetUserValue(tool);
        device3D.lines.clear();
        device3D.lineFlags.clear();
        device3D.cullModes.clear();
        light->DrawOverlay();
        ASSERT_FALSE(device3D.cullModes.empty());
        EXPECT_EQ(std::count(device3D.cullModes.begin(), device3D.cullModes.end(), 0),
                  std::ptrdiff_t(device3D.cullModes.size()));
        // Twelve outline edges, then the handles' lines: three circles of 64
        // segments and two lines of each filled circle's radius when turning.
        const std::size_t handleLines = tool == vlx::EDITOR_TOOL_MOVE ? 3u : 3u * 64u + 3u * 2u;
        ASSERT_EQ(device3D.lineFlags.size(), 12u + handleLines);
        EXPECT_EQ(std::count(device3D.lineFlags.begin(), device3D.lineFlags.begin() + 12, 0), 12);
        EXPECT_EQ(std::count(device3D.lineFlags.begin() + 12, device3D.lineFlags.end(), 1),
                  std::ptrdiff_t(handleLines));
    }
}

// A click on a handle alone, far from the unit's own shape, picks the unit
// through the scene: the handle is drawn over everything, so the hit lies in
// front (distance -1), for a 3D and a 2D unit alike.
TEST_F(EditorHelperTest, AHandleAloneIsPickedThroughTheScene)
{
    core.SetUserValue(vlx::EDITOR_TOOL_MOVE);
    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 0, -20}, {0, 0, 0});
    vlx::VLUnitLight* light = LightAt({0, 0, 0});
    vlx::VLUnitNode2D* node = Make<vlx::VLUnitNode2D>(ClassIndex("Node2D"), "N");
    const vlx::s32 at[2] = {100, 200};
    node->SetPosition(at);
    const auto lightHandle = Screen(camera, {4, 0, 0});
    const int nodeHandle[2] = {140, 200};
    ASSERT_EQ(scene.Render(), 0);

    struct Case {
        const char* what;
        vlx::VLUnit* unit;
        const int* point;
    } cases[] = {{"light", light, lightHandle.data()}, {"node", node, nodeHandle}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float distance = 3.0e38f;
        EXPECT_TRUE(c.unit->Pick(c.point, &distance, camera));
        EXPECT_EQ(distance, -1.0f);
        vlx::IVLUnit* picked = nullptr;
        EXPECT_EQ(scene.PickUnit(c.point, &picked, nullptr), 0);
        EXPECT_EQ(picked, c.unit);
    }
    // The unit's own shape keeps its own distance.
    const auto centre = Screen(camera, {0, 0, 0});
    float distance = 3.0e38f;
    EXPECT_TRUE(light->Pick(centre.data(), &distance, camera));
    EXPECT_GT(distance, 0.0f);
}

// A drag moves the unit by the pixels dragged at its depth, along the handle's axis only.
TEST_F(EditorHelperTest, MoveDragsFollowTheMouseAlongTheirAxis)
{
    struct Case {
        int handle;
        int delta[2];
        bool xMoves, yMoves;
    } cases[] = {
        {vlx::VLUnit3DEditor::HANDLE_NONE, {30, -20}, true, true},
        {vlx::VLUnit3DEditor::HANDLE_MOVE_X, {30, -20}, true, false},
        {vlx::VLUnit3DEditor::HANDLE_MOVE_Y, {30, -20}, false, true},
        {vlx::VLUnit3DEditor::HANDLE_MOVE_Z, {30, -20}, false, false},
    };
    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 0, -30}, {0, 0, 0});
    core.SetUserValue(vlx::EDITOR_TOOL_MOVE);
    const VLVector3 axes[4] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        vlx::VLUnitLight* light = LightAt({1, 2, 3});
        light->ChangedAttributes().clear();
        auto* editor = static_cast<vlx::VLUnit3DEditor*>(light->Editor());
        if (c.handle != vlx::VLUnit3DEditor::HANDLE_NONE) {
            const auto handle = Screen(camera, vlx::VectorAdd({1, 2, 3}, axes[c.handle]));
            ASSERT_TRUE(editor->PickHandle(handle.data(), camera));
            ASSERT_EQ(editor->HandleKind(), c.handle);
        }
        const auto before = Screen(camera, *light->GetPosition());
        const int point[2] = {before[0] + c.delta[0], before[1] + c.delta[1]};
        ASSERT_EQ(editor->Drag(point, c.delta, camera), 0);
        const VLVector3 moved = *light->GetPosition();
        EXPECT_EQ(moved.z, 3.0f);
        EXPECT_EQ(moved.x != 1.0f, c.xMoves);
        EXPECT_EQ(moved.y != 2.0f, c.yMoves);
        const auto after = Screen(camera, moved);
        if (c.xMoves) {
            EXPECT_NEAR(after[0] - before[0], c.delta[0], 1);
        }
        if (c.yMoves) {
            EXPECT_NEAR(after[1] - before[1], c.delta[1], 1);
        }
        EXPECT_TRUE(Changed(light, "Position~X~Y~Z"));
        editor->EndDrag();
        EXPECT_FALSE(editor->IsDragging());
        light->Release();
    }
}

// A screen of no width or height has no pixel's worth of world to move by:
// the drag answers 1 and leaves the unit where it was.
TEST_F(EditorHelperTest, MoveDragsOnAScreenOfNoSizeLeaveTheUnit)
{
    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 0, -30}, {0, 0, 0});
    core.SetUserValue(vlx::EDITOR_TOOL_MOVE);
    vlx::VLUnitLight* light = LightAt({1, 2, 3});
    const struct {
        int width, height;
    } modes[] = {{0, 600}, {800, 0}};
    for (const auto& m : modes) {
        SCOPED_TRACE(std::to_string(m.width) + "x" + std::to_string(m.height));
        device3D.mode.width = m.width;
        device3D.mode.height = m.height;
        const int point[2] = {400, 300}, delta[2] = {30, -20};
        EXPECT_EQ(light->Editor()->Drag(point, delta, camera), 1);
        EXPECT_EQ(Xyz(*light->GetPosition()), (std::vector<float>{1, 2, 3}));
    }
}

// A perspective camera whose far clip is 0 gives no depth to scale a move
// by: the drag answers 1 rather than setting a position of infinities.
TEST_F(EditorHelperTest, MoveDragsThroughACameraWithoutAFarClipLeaveTheUnit)
{
    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 0, -30}, {0, 0, 0});
    camera->SetFarClip(0.0f);
    core.SetUserValue(vlx::EDITOR_TOOL_MOVE);
    vlx::VLUnitLight* light = LightAt({1, 2, 3});
    const int point[2] = {400, 300}, delta[2] = {30, -20};
    EXPECT_EQ(light->Editor()->Drag(point, delta, camera), 1);
    EXPECT_EQ(Xyz(*light->GetPosition()), (std::vector<float>{1, 2, 3}));
}

TEST_F(EditorHelperTest, TurnHandlesPickTheNearerCircleAndSetTheAngleDraggedTo)
{
    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 10, -20}, {0, 0, 0});
    core.SetUserValue(vlx::EDITOR_TOOL_ROTATE);
    vlx::VLUnitLight* light = LightAt({0, 0, 0});
    auto* editor = static_cast<vlx::VLUnit3DEditor*>(light->Editor());
    // Seen from above and behind, a point inside the horizontal circle in
    // front of the centre lies behind the upright z circle's plane: the y
    // circle is nearer and wins.
    const auto inside = Screen(camera, {1, 0, -2});
    ASSERT_TRUE(editor->PickHandle(inside.data(), camera));
    EXPECT_EQ(editor->HandleKind(), vlx::VLUnit3DEditor::HANDLE_TURN_Y);

    const float angle = 0.5f;
    const auto to = Screen(camera, {3 * std::cos(angle), 0, -3 * std::sin(angle)});
    const int delta[2] = {0, 0};
    light->ChangedAttributes().clear();
    ASSERT_EQ(editor->Drag(to.data(), delta, camera), 0);
    EXPECT_NEAR(light->GetRotation()->y, angle, 0.02f);
    EXPECT_EQ(light->GetRotation()->x, 0.0f);
    EXPECT_TRUE(Changed(light, "Rotation~X~Y~Z"));

    core.SetUserValue(vlx::EDITOR_TOOL_NONE);
    EXPECT_FALSE(editor->PickHandle(inside.data(), camera));
}

// Dragged to a point a hair (1e-20) beside the unit's centre, where float
// squares lose their precision, a turn still sets a real angle: here half a
// turn, the point lying on the reference axis's far side.
TEST_F(EditorHelperTest, TurnDraggedBesideTheCentreKeepsARealAngle)
{
    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 10, -20}, {0, 0, 0});
    core.SetUserValue(vlx::EDITOR_TOOL_ROTATE);
    const int centre[2] = {400, 300};
    vlx::VLSegment ray;
    ASSERT_EQ(camera->ScreenToRay(centre, &ray), 0);
    ASSERT_EQ(ray.fromX, 0.0f);
    ASSERT_EQ(ray.toX, 0.0f);
    // Where that ray crosses the plane y = 0, worked out as the drag does.
    const VLVector3 from{ray.fromX, ray.fromY, ray.fromZ};
    const VLVector3 direction{ray.toX - ray.fromX, ray.toY - ray.fromY, ray.toZ - ray.fromZ};
    const VLVector3 hit = vlx::VectorAdd(from, vlx::VectorScale(direction, (0.0f - from.y) / direction.y));
    vlx::VLUnitLight* light = LightAt({1e-20f, 0, hit.z});
    auto* editor = static_cast<vlx::VLUnit3DEditor*>(light->Editor());
    const auto inside = Screen(camera, {1, 0, hit.z - 2});
    ASSERT_TRUE(editor->PickHandle(inside.data(), camera));
    ASSERT_EQ(editor->HandleKind(), vlx::VLUnit3DEditor::HANDLE_TURN_Y);
    const int delta[2] = {0, 0};
    ASSERT_EQ(editor->Drag(centre, delta, camera), 0);
    EXPECT_FLOAT_EQ(light->GetRotation()->y, vlx::VL_PI);
}

// A unit at no number or at an infinity has no handle anywhere on the
// screen, in either tool, and a turn dragged over it leaves its rotation.
TEST_F(EditorHelperTest, HandlesOfAUnitAtNoNumberOrAnInfinityAreNearNothing)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const VLVector3 places[] = {{nan, 0, 0}, {0, nan, 0}, {nan, nan, nan}, {inf, 0, 0}, {0, -inf, 0}, {inf, inf, -inf}};
    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 10, -20}, {0, 0, 0});
    vlx::VLUnitLight* light = LightAt({0, 0, 0});
    auto* editor = static_cast<vlx::VLUnit3DEditor*>(light->Editor());
    for (const VLVector3& place : places) {
        light->SetPosition(&place);
        for (int tool : {vlx::EDITOR_TOOL_MOVE, vlx::EDITOR_TOOL_ROTATE}) {
            core.SetUserValue(tool);
            int picked = 0;
            for (int x = 0; x <= 800; x += 50) {
                for (int y = 0; y <= 600; y += 50) {
                    const int point[2] = {x, y};
                    if (editor->PickHandle(point, camera)) ++picked;
                }
            }
            EXPECT_EQ(picked, 0) << place.x << ", " << place.y << ", " << place.z << " in tool " << tool;
        }
    }
    // Dragged as a turn, a unit of no place keeps its angle.
    core.SetUserValue(vlx::EDITOR_TOOL_ROTATE);
    const VLVector3 centre{0, 0, 0};
    light->SetPosition(&centre);
    const auto inside = Screen(camera, {1, 0, -2});
    ASSERT_TRUE(editor->PickHandle(inside.data(), camera));
    light->SetPosition(&places[0]);
    const int delta[2] = {0, 0};
    EXPECT_EQ(editor->Drag(inside.data(), delta, camera), 0);
    EXPECT_EQ(light->GetRotation()->y, 0.0f);
}

TEST_F(EditorHelperTest, ScreenPositionsRoundTripAndNeedACamera)
{
    vlx::VLUnitLight* light = LightAt({0, 0, 0});
    int out[2] = {0, 0};
    const int point[2] = {200, 150};
    EXPECT_EQ(light->Editor()->GetScreenPosition(out, nullptr), 1);
    EXPECT_EQ(light->Editor()->SetScreenPosition(point, nullptr), 1);
    EXPECT_EQ(light->Editor()->Drag(point, point, nullptr), 1);

    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 0, -50}, {0, 0, 0});
    // The active camera stands in for none: the editor host hands over its own.
    EXPECT_EQ(light->Editor()->GetScreenPosition(out, nullptr), 1);
    EXPECT_EQ(light->Editor()->SetScreenPosition(point, nullptr), 1);
    EXPECT_EQ(light->Editor()->Drag(point, point, nullptr), 1);
    EXPECT_EQ(Xyz(*light->GetPosition()), (std::vector<float>{0, 0, 0}));
    ASSERT_EQ(light->Editor()->SetScreenPosition(point, camera), 0);
    EXPECT_NEAR(vlx::VectorDistance(*light->GetPosition(), *camera->GetPosition()), 40.0f, 0.5f);
    ASSERT_EQ(light->Editor()->GetScreenPosition(out, camera), 0);
    EXPECT_NEAR(out[0], point[0], 1);
    EXPECT_NEAR(out[1], point[1], 1);
}

TEST_F(EditorHelperTest, TwoDimensionalHandlesPickAndDrag)
{
    vlx::VLUnitNode2D* node = Make<vlx::VLUnitNode2D>(ClassIndex("Node2D"), "N");
    const vlx::s32 at[2] = {100, 200};
    node->SetPosition(at);
    auto* editor = static_cast<vlx::VLUnit2DEditor*>(node->Editor());
    struct Case {
        int tool;
        int point[2];
        bool hit;
        int mode;
    } cases[] = {
        {vlx::EDITOR_TOOL_MOVE, {135, 195}, true, vlx::VLUnit2DEditor::DRAG_X},
        {vlx::EDITOR_TOOL_MOVE, {145, 200}, false, vlx::VLUnit2DEditor::DRAG_FREE},
        {vlx::EDITOR_TOOL_MOVE, {95, 160}, true, vlx::VLUnit2DEditor::DRAG_Y},
        {vlx::EDITOR_TOOL_ROTATE, {140, 200}, true, vlx::VLUnit2DEditor::DRAG_TURN},
        {vlx::EDITOR_TOOL_ROTATE, {100, 160}, false, vlx::VLUnit2DEditor::DRAG_FREE},
        {vlx::EDITOR_TOOL_NONE, {140, 200}, false, vlx::VLUnit2DEditor::DRAG_FREE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point[0]) + "," + std::to_string(c.point[1]));
        core.SetUserValue(c.tool);
        // Far outside the node's own box: only the handle can make it a hit.
        EXPECT_EQ(node->Pick(c.point, nullptr, nullptr), c.hit);
        EXPECT_EQ(editor->Mode(), c.mode);
    }

    core.SetUserValue(vlx::EDITOR_TOOL_MOVE);
    const int xHandle[2] = {140, 200};
    ASSERT_TRUE(editor->PickHandle(xHandle, nullptr));
    const int delta[2] = {7, 9};
    ASSERT_EQ(editor->Drag(xHandle, delta, nullptr), 0);
    EXPECT_EQ(node->GetPosition()[0], 107);
    EXPECT_EQ(node->GetPosition()[1], 200);
    EXPECT_TRUE(Changed(node, "Position~X~Y"));

    // Turning: the point above the node (smaller y) gives the angle past pi.
    core.SetUserValue(vlx::EDITOR_TOOL_ROTATE);
    const int turnHandle[2] = {147, 200};
    ASSERT_TRUE(editor->PickHandle(turnHandle, nullptr));
    const int above[2] = {107, 100};
    ASSERT_EQ(editor->Drag(above, delta, nullptr), 0);
    EXPECT_NEAR(node->GetRotation(), 1.5f * vlx::VL_PI, 1e-5f);
}

// Positions, sizes and drags at the ends of the int range: the 2D helpers'
// outlines, handles and moves stay at the ends instead of wrapping.
TEST_F(EditorHelperTest, TwoDimensionalHelpersHoldTheirSumsAtTheIntEnds)
{
    vlx::VLUnitNode2D* node = Make<vlx::VLUnitNode2D>(ClassIndex("Node2D"), "N");
    const vlx::s32 corner[2] = {INT_MAX, INT_MIN};
    node->SetPosition(corner);
    Set(node, "Size", "4294967295");
    core.SetUserValue(vlx::EDITOR_TOOL_MOVE);
    device3D.calls.clear();
    node->DrawOverlay();
    const auto drawn = [&](const std::string& call) {
        return std::find(device3D.calls.begin(), device3D.calls.end(), call) != device3D.calls.end();
    };
    // The square of half-size Size, from end to end.
    EXPECT_TRUE(drawn("DrawLine2D -2147483648,-2147483648 2147483647,-2147483648"));
    EXPECT_TRUE(drawn("DrawLine2D 2147483647,2147483647 -2147483648,2147483647"));
    // The x handle's square, 40 pixels right of the end.
    EXPECT_TRUE(drawn("DrawRect2D 2147483642,-2147483648,2147483647,-2147483638"));
    const int delta[2] = {10, -10};
    const int anywhere[2] = {0, 0};
    ASSERT_EQ(node->Editor()->Drag(anywhere, delta, nullptr), 0);
    EXPECT_EQ(node->GetPosition()[0], INT_MAX);
    EXPECT_EQ(node->GetPosition()[1], INT_MIN);
    // A rotation that is not a number leaves the turn handle on the position.
    core.SetUserValue(vlx::EDITOR_TOOL_ROTATE);
    const vlx::s32 at[2] = {100, 200};
    node->SetPosition(at);
    node->SetRotation(std::nanf(""));
    const int onPosition[2] = {100, 200};
    EXPECT_TRUE(node->Editor()->PickHandle(onPosition, nullptr));

    vlx::VLUnitArea* area = Make<vlx::VLUnitArea>(ClassIndex("Area"), "A");
    const vlx::s32 farRight[2] = {INT_MAX - 10, 0};
    area->SetPosition(farRight);
    auto* editor = static_cast<vlx::VLUnitAreaEditor*>(area->Editor());
    device3D.calls.clear();
    area->DrawOverlay();
    EXPECT_TRUE(drawn("DrawLine2D 2147483637,0 2147483647,0"));
    EXPECT_TRUE(drawn("DrawRect2D 2147483644,-3,2147483647,3"));
    // Points a whole range away: the nearest is still found, and nothing lies on an edge.
    const int farLeft[2] = {INT_MIN, INT_MIN};
    ASSERT_EQ(editor->SelectPoint(farLeft), 0);
    EXPECT_EQ(editor->SelectedPoint(), 0);
    EXPECT_FALSE(editor->HitPoint(farLeft));
    ASSERT_EQ(editor->InsertPoint(farLeft), 0);
    EXPECT_EQ(area->Outline().size(), 4u);
    // A point moved past the end stops there.
    const vlx::s32 nearRight[2] = {INT_MAX - 100, 0};
    area->SetPosition(nearRight);
    const int far[2] = {INT_MAX, INT_MAX};
    const int third[2] = {INT_MAX - 20, 60};
    ASSERT_EQ(editor->SelectPoint(third), 0);
    ASSERT_EQ(editor->SelectedPoint(), 2);
    ASSERT_EQ(editor->MovePoint(far), 0);
    ASSERT_EQ(editor->MovePoint(far), 0);
    EXPECT_EQ(area->Outline()[2].x, INT_MAX);
    EXPECT_EQ(area->Outline()[2].y, INT_MAX);
}

TEST_F(EditorHelperTest, AreaPointsAreSelectedMovedInsertedAndRemoved)
{
    vlx::VLUnitArea* area = Make<vlx::VLUnitArea>(ClassIndex("Area"), "A");
    const vlx::s32 at[2] = {10, 20};
    area->SetPosition(at);
    auto* editor = static_cast<vlx::VLUnitAreaEditor*>(area->Editor());
    // The default outline is the rectangle (0,0) (80,0) (80,60) (0,60).
    const std::vector<vlx::VLPos2D> rectangle = area->Outline();
    const int outward[2] = {20, -10};
    // Nothing selected yet: nothing to move.
    EXPECT_EQ(editor->MovePoint(outward), 1);
    EXPECT_EQ(area->Outline(), rectangle);
    const int nearSecond[2] = {86, 22};
    EXPECT_TRUE(editor->HitPoint(nearSecond) == false);
    const int onSecond[2] = {92, 22};
    EXPECT_TRUE(editor->HitPoint(onSecond));
    ASSERT_EQ(editor->SelectPoint(nearSecond), 0);
    EXPECT_EQ(editor->SelectedPoint(), 1);

    area->ChangedAttributes().clear();
    ASSERT_EQ(editor->MovePoint(outward), 0);
    EXPECT_EQ(area->Outline()[1].x, 100);
    EXPECT_EQ(area->Outline()[1].y, -10);
    EXPECT_FALSE(area->Triangles().empty());
    EXPECT_TRUE(Changed(area, "Outline"));

    // Onto its neighbour: the triangulation refuses, and the point and the triangles go back.
    const std::vector<vlx::VLPos2D> triangles = area->Triangles();
    const int ontoFirst[2] = {-100, 10};
    ASSERT_EQ(editor->MovePoint(ontoFirst), 0);
    EXPECT_EQ(area->Outline()[1].x, 100);
    EXPECT_EQ(area->Triangles(), triangles);

    // A click beside the bottom edge inserts its foot, rounded, after the edge's start.
    const int belowBottom[2] = {10 + 33, 20 + 64};
    ASSERT_EQ(editor->InsertPoint(belowBottom), 0);
    ASSERT_EQ(area->Outline().size(), 5u);
    EXPECT_EQ(area->Outline()[3].x, 33);
    EXPECT_EQ(area->Outline()[3].y, 60);

    const int onLast[2] = {10, 80};
    ASSERT_EQ(editor->SelectPoint(onLast), 0);
    ASSERT_EQ(editor->SelectedPoint(), 4);
    const int nearInserted[2] = {43, 79};
    ASSERT_EQ(editor->RemovePoint(nearInserted), 0);
    // The selection now lies past the shorter outline: nothing moves.
    const std::vector<vlx::VLPos2D> shorter = area->Outline();
    ASSERT_EQ(shorter.size(), 4u);
    EXPECT_EQ(editor->MovePoint(outward), 1);
    EXPECT_EQ(area->Outline(), shorter);
    ASSERT_EQ(editor->RemovePoint(nearInserted), 0);
    ASSERT_EQ(area->Outline().size(), 3u);
    EXPECT_EQ(editor->RemovePoint(nearInserted), 1);
    EXPECT_EQ(area->Outline().size(), 3u);
}

} // namespace
