/*
 * Drives the scene manager's render pass over a recording device and test units: list order and
 * draw indices, sorters, custom draw objects, cameras and viewports, the 2D transform, picking,
 * ray casts through the collision interface, profiling samples, and hierarchies loaded from
 * projects whose child lists share or loop. Each test builds units through UnitsFixture, calls
 * Frame to clear the shared call log and render once, then compares the entries that the device,
 * units, cameras and draw objects write through Note. g_calls points at the fixture's log only
 * between SetUp and TearDown, so a note outside that window is dropped.
 */
#include <climits>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "core/VLProfiler.h"
#include "core/VLTimer.h"
#include "scene/VLSceneCamera.h"
#include "scene/VLSceneManager.h"
#include "scene/VLSceneMeshTarget.h"
#include "vlx/IVLSceneCollisionManager.h"
#include "units/tests/GeneratedProjects.h"
#include "units/tests/UnitsFixture.h"
#include "vlx/IVLCustomDrawObject.h"
#include "vlx/IVLUnitSystemizer.h"

namespace {

using vlx::VLSceneManager;

// Set to the fixture's call list in SetUp and cleared in TearDown, so a note after TearDown is
// dropped.
std::vector<std::string>* g_calls = nullptr;

void Note(const std::string& call)
{
    if (g_calls) g_calls->push_back(call);
}

// For example {0,0,800,600} gives "0,0,800,600", the form the expected SetViewport entries use.
std::string RectText(const vlx::VLRect4* r)
{
    return std::to_string((*r)[0]) + "," + std::to_string((*r)[1]) + "," + std::to_string((*r)[2]) + "," +
           std::to_string((*r)[3]);
}

// A device that records the calls of the render pass.
class RecordingDevice : public vlx::IVLGraphicDevice {
public:
    vlx::VLScreenMode mode;
    // BeginScene returns this; the camera test sets 1 and expects no Present that frame.
    int beginResult = 0;

    RecordingDevice()
    {
        mode.width = 800;
        mode.height = 600;
    }
    // Only IVLGraphicDevice is answered; any other id gets null and 2.
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLGraphicDevice>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int GetClearFlags() override { return 0; }
    int SetClearTarget(int) override { return 0; }
    int GetClearTarget() override { return 0; }
    int BeginScene(int flags) override
    {
        Note("BeginScene(" + std::to_string(flags) + ")");
        return beginResult;
    }
    int EndScene() override
    {
        Note("EndScene");
        return 0;
    }
    int Clear() override
    {
        Note("Clear");
        return 0;
    }
    int Present() override
    {
        Note("Present");
        return 0;
    }
    const vlx::VLRect4* GetScreenRect() override { return nullptr; }
    int SetViewport(const vlx::VLRect4* rect) override
    {
        Note("SetViewport(" + RectText(rect) + ")");
        return 0;
    }
    int CaptureScreen(void*, bool) override { return 1; }
    int Reset() override { return 0; }
    int GetAdapterDescription(std::string*) override { return 0; }
    // Stores the mode so GetScreenMode returns it; the 800x600 from the constructor is what the
    // full-screen cameras in these tests match.
    int SetScreenMode(const vlx::VLScreenMode* value) override
    {
        mode = *value;
        return 0;
    }
    const vlx::VLScreenMode* GetScreenMode() override { return &mode; }
    const std::vector<vlx::VLScreenMode>* GetScreenModes() override { return &modes_; }
    int GetVideoMemory(vlx::VLVideoMemory*) override { return 1; }

private:
    std::vector<vlx::VLScreenMode> modes_;
};

// A drawable unit that notes its draws and is hit inside its rectangle.
class DrawnUnit : public vlx::VLUnit {
public:
    int rect[4] = {0, 0, 0, 0};
    static vlx::VLUnit* Create() { return new DrawnUnit(); }
    // Hits are half-open: with rect {0,0,10,10} the point 5,5 hits and 10,5 misses. A hit writes
    // -1 as the distance when one is asked for.
    bool Pick(const int* p, float* distance, vlx::IVLUnit*) override
    {
        const bool hit = p[0] >= rect[0] && p[0] < rect[2] && p[1] >= rect[1] && p[1] < rect[3];
        if (hit && distance) *distance = -1.0f;
        return hit;
    }
    // The base Init runs first, then the unit makes itself drawable so the render pass collects
    // it.
    int Init() override
    {
        VLUnit::Init();
        SetDrawable(true);
        return 0;
    }
    int Draw() override
    {
        Note("Draw " + *GetName());
        return 0;
    }
};

// A camera standing on a unit.
class TestCamera : public vlx::VLSceneCamera {
public:
    // Copies up to four values into the viewport rect; the name prefixes the camera's notes.
    TestCamera(vlx::VLUnit* unit, const std::string& name, std::initializer_list<int> rect) : unit_(unit), name_(name)
    {
        std::copy(rect.begin(), rect.end(), rect_);
    }
    bool replaceable = true;
    bool exclusive = false;
    bool active = true;
    vlx::IVLUnit* CameraUnit() override { return unit_; }
    vlx::IVLUnitCamera* CameraFace() override { return nullptr; }
    const vlx::VLRect4* ViewportRect() override { return &rect_; }
    // Only the exact rect 0,0,800,600, the recording device's mode, counts as covering the screen.
    bool CoversScreen() override { return rect_[0] == 0 && rect_[1] == 0 && rect_[2] == 800 && rect_[3] == 600; }
    bool IsReplaceable() override { return replaceable; }
    bool IsViewportExclusive() override { return exclusive; }
    bool IsAutoClip() override { return false; }
    float NearClip() override { return 1.0f; }
    float FarClip() override { return 100.0f; }
    const vlx::VLMatrix4* ViewMatrix() override { return &view_; }
    void SetFrameClip(float, float) override {}
    void Deactivate() override { active = false; }
    void InvalidateProjection() override { Note(name_ + ".InvalidateProjection"); }
    void InvalidateAll() override { Note(name_ + ".InvalidateAll"); }
    void UpdateMatrices() override { Note(name_ + ".UpdateMatrices"); }
    void RefreshViewport() override {}
    // Always 7,9, so a 7 in the result shows a camera answered the projection.
    int ProjectToScreen(const float*, int* screen) override
    {
        screen[0] = 7;
        screen[1] = 9;
        return 0;
    }
    // The ray runs from (x, y, 0) to (x, y, 2), along z; point 3,4 gives 3,4,0 to 3,4,2.
    int ScreenToRay(const int* point, vlx::VLSegment* ray) override
    {
        *ray = {float(point[0]), float(point[1]), 0, float(point[0]), float(point[1]), 2};
        return 0;
    }

private:
    vlx::VLUnit* unit_;
    std::string name_;
    vlx::VLRect4 rect_;
    vlx::VLMatrix4 view_;
};

// A mesh stand-in that meets every ray at a fixed depth.
class MeshUnit : public vlx::VLUnit, public vlx::VLSceneMeshTarget {
public:
    float depth = 0.0f;
    static vlx::VLUnit* Create() { return new MeshUnit(); }
    // Hit = origin + direction x depth; for the camera's ray with a unit direction along z, the
    // hit's z equals depth, which the ray-cast test expects as 9 or 1.
    int IntersectRay(const float* origin, const float* direction, float* position, int, int) override
    {
        for (int i = 0; i < 3; ++i) position[i] = origin[i] + direction[i] * depth;
        return 0;
    }
};

class NotingDrawObject : public vlx::IVLCustomDrawObject {
public:
    explicit NotingDrawObject(const std::string& name) : name_(name) {}
    int Draw() override
    {
        Note("Custom " + name_);
        return 0;
    }

private:
    std::string name_;
};

// A sorter that reverses list 2 and notes what it saw.
class ReversingSorter : public vlx::IVLUnitSystemizer {
public:
    int runs = 0;
    // A copy of list 2 as it arrived, before the reversal.
    std::vector<vlx::u32> seen;
    // The reversal shows in the frame as the units of list 2 drawn in the opposite order.
    int Systemize(std::vector<vlx::u32>* lists) override
    {
        ++runs;
        seen = lists[2];
        std::reverse(lists[2].begin(), lists[2].end());
        return 0;
    }
};

class SceneManagerTest : public vlxtest::UnitsFixture {
protected:
    // UnitsFixture comes up first; the device and scene join the core before the scene's Init
    // calls, and Drawn is registered under the base unit class.
    void SetUp() override
    {
        UnitsFixture::SetUp();
        g_calls = &calls;
        core.Add(&device);
        core.Add(&scene);
        scene.Init(0);
        scene.Init(3);
        vlx::SUnitClassInfos infos;
        infos.name = "Drawn";
        infos.uid = 0x00112233445566AAull;
        infos.parentIndex = unitClass;
        infos.createUnit = &DrawnUnit::Create;
        factory->RegisterClass(&infos, &drawnClass);
    }
    void TearDown() override
    {
        g_calls = nullptr;
        UnitsFixture::TearDown();
    }
    vlx::VLUnit* Drawn(const std::string& name) { return MakeUnit(drawnClass, name); }
    // Clears the call log, then renders one frame.
    void Frame()
    {
        calls.clear();
        scene.Render();
    }

    std::vector<std::string> calls;
    RecordingDevice device;
    VLSceneManager scene;
    int drawnClass = -1;
};

TEST_F(SceneManagerTest, AnEmptySceneWithoutCameraDrawsOnceAndLogsTheMissingCameraOnce)
{
    Frame();
    Frame();
    // Each frame of an empty scene still begins, ends and presents.
    EXPECT_EQ(calls, (std::vector<std::string>{"BeginScene(1)", "EndScene", "Present"}));
    int reports = 0;
    // The missing camera is logged at level 2 once over two frames.
    for (const auto& line : log.lines) reports += line.first == "No active camera" && line.second == 2;
    EXPECT_EQ(reports, 1);
}

TEST_F(SceneManagerTest, UnitsAreDrawnInListOrderParentsBeforeChildrenWithRunningDrawIndices)
{
    vlx::VLUnit* a = Drawn("a");
    vlx::VLUnit* b = Drawn("b");
    vlx::VLUnit* child = Drawn("child");
    child->SetParent(a->GetIndex());
    // b goes to list 0 and draws first; child follows its parent a; hidden and underHidden are
    // left out.
    b->SetRenderList(0);
    // There are five lists: a unit that names another is not collected.
    for (int list : {5, -1}) Drawn("list" + std::to_string(list))->SetRenderList(list);
    vlx::VLUnit* hidden = Drawn("hidden");
    vlx::VLUnit* underHidden = Drawn("underHidden");
    underHidden->SetParent(hidden->GetIndex());
    hidden->SetFlags(hidden->GetFlags() & ~vlx::UNIT_VISIBLE);

    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"BeginScene(1)", "Draw b", "Draw a", "Draw child", "EndScene",
                                               "Present"}));
    // Draw indices count up from 0 in drawing order, and a unit not drawn keeps -1.
    EXPECT_EQ(b->DrawIndex(), 0);
    EXPECT_EQ(a->DrawIndex(), 1);
    EXPECT_EQ(child->DrawIndex(), 2);
    EXPECT_EQ(hidden->DrawIndex(), -1);
    EXPECT_EQ(scene.DrawnUnits(), (std::vector<vlx::u32>{vlx::u32(b->GetIndex()), vlx::u32(a->GetIndex()),
                                                         vlx::u32(child->GetIndex())}));
}

TEST_F(SceneManagerTest, SortersSeeTheMarkersOnceRegisteredAndRunOncePerFrame)
{
    vlx::VLUnit* a = Drawn("a");
    vlx::VLUnit* b = Drawn("b");
    ReversingSorter sorter;
    EXPECT_EQ(scene.AddUnitSystemizer(&sorter), 0);
    // Adding the same sorter again returns 1 and does not make it run twice.
    EXPECT_EQ(scene.AddUnitSystemizer(&sorter), 1);
    Frame();
    EXPECT_EQ(sorter.runs, 1);
    // After the two unit indices the list holds three pass markers: late, mirrors and shadows.
    EXPECT_EQ(sorter.seen, (std::vector<vlx::u32>{vlx::u32(a->GetIndex()), vlx::u32(b->GetIndex()), vlx::VL_PASS_LATE,
                                                  vlx::VL_PASS_MIRRORS, vlx::VL_PASS_SHADOWS}));
    EXPECT_EQ(calls, (std::vector<std::string>{"BeginScene(1)", "Draw b", "Draw a", "EndScene", "Present"}));
    EXPECT_EQ(scene.RemoveUnitSystemizer(&sorter), 0);
    // Removing a sorter no longer registered returns 1.
    EXPECT_EQ(scene.RemoveUnitSystemizer(&sorter), 1);
}

TEST_F(SceneManagerTest, CustomDrawObjectsFrameTheUnitsAndRemovedOnesAreNotDrawn)
{
    Drawn("a");
    NotingDrawObject before("before"), after("after"), gone("gone");
    // false puts an object before the units, true after them; the null add and the removed object
    // draw nothing.
    scene.AddCustomDrawObject(&before, false);
    scene.AddCustomDrawObject(&after, true);
    scene.AddCustomDrawObject(&gone, true);
    scene.AddCustomDrawObject(nullptr, true);
    scene.RemoveCustomDrawObject(&gone);
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"BeginScene(1)", "Custom before", "Draw a", "Custom after", "EndScene",
                                               "Present"}));
}

TEST_F(SceneManagerTest, EachCameraDrawsItsUnitsAndOneFramePresentsOnce)
{
    vlx::VLUnit* leftUnit = Drawn("leftCam");
    vlx::VLUnit* rightUnit = Drawn("rightCam");
    TestCamera left(leftUnit, "L", {0, 0, 400, 600});
    TestCamera right(rightUnit, "R", {400, 0, 800, 600});
    right.exclusive = true;
    scene.AddCamera(&left);
    scene.AddCamera(&right);
    leftUnit->SetDrawable(false);
    rightUnit->SetDrawable(false);
    Drawn("everywhere");
    vlx::VLUnit* onlyLeft = Drawn("onlyLeft");
    const std::string cameras = "Cameras";
    // The Cameras attribute takes the camera unit's index as text; onlyLeft then names one camera.
    onlyLeft->SetAttributeByName(&cameras, std::to_string(leftUnit->GetIndex()).c_str());
    ASSERT_EQ(onlyLeft->Cameras().Count(), 1);

    Frame();
    // The expected log: one full-screen SetViewport and Clear before any camera, L also
    // invalidating its projection, R's pass drawing nothing, and one Present ending the frame.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "SetViewport(0,0,800,600)", "Clear", "L.InvalidateProjection", "L.InvalidateAll",
                         "L.UpdateMatrices", "BeginScene(1)", "Draw everywhere", "Draw onlyLeft", "EndScene",
                         "R.InvalidateAll", "R.UpdateMatrices", "BeginScene(1)", "EndScene", "Present"}));

    // A failing BeginScene leaves the frame without Present.
    device.beginResult = 1;
    Frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Present"), 0);

    // The camera drawn last stays the current one when it leaves the list,
    // until another is drawn: a refresh still recomputes its matrices.
    scene.RemoveCamera(&right);
    calls.clear();
    scene.RefreshCameras();
    EXPECT_EQ(calls, std::vector<std::string>{"R.UpdateMatrices"});
}

TEST_F(SceneManagerTest, UnitsNamingACameraAreNotDrawnWithoutCameras)
{
    vlx::VLUnit* camUnit = Drawn("cam");
    vlx::VLUnit* named = Drawn("named");
    const std::string cameras = "Cameras";
    named->SetAttributeByName(&cameras, std::to_string(camUnit->GetIndex()).c_str());
    Frame();
    // named lists a camera and there is none, so only cam draws.
    EXPECT_EQ(calls, (std::vector<std::string>{"BeginScene(1)", "Draw cam", "EndScene", "Present"}));
}

TEST_F(SceneManagerTest, AFullScreenCameraReplacesTheReplaceableFullScreenOne)
{
    TestCamera first(Drawn("first"), "F", {0, 0, 800, 600});
    TestCamera second(Drawn("second"), "S", {0, 0, 800, 600});
    TestCamera small(Drawn("small"), "M", {10, 10, 100, 100});
    scene.AddCamera(&small);
    scene.AddCamera(&first);
    // A full-screen camera goes ahead of the small one.
    EXPECT_EQ(scene.Cameras(), (std::vector<vlx::VLSceneCamera*>{&first, &small}));
    // second covers the screen and first is replaceable, so second takes first's place and first
    // is deactivated.
    scene.AddCamera(&second);
    EXPECT_FALSE(first.active);
    EXPECT_EQ(scene.Cameras(), (std::vector<vlx::VLSceneCamera*>{&second, &small}));
    EXPECT_EQ(scene.FindActiveCamera(), &second);
    scene.RemoveCamera(&second);
    EXPECT_EQ(scene.FindActiveCamera(), &small);
    int screen[2] = {};
    const float point[3] = {0, 0, 0};
    // Convert3DTo2D goes through the active camera's ProjectToScreen, hence 7.
    EXPECT_EQ(scene.Convert3DTo2D(point, screen), 0);
    EXPECT_EQ(screen[0], 7);
    scene.RemoveCamera(&small);
    // With no camera it returns 1 and writes -10000.
    EXPECT_EQ(scene.Convert3DTo2D(point, screen), 1);
    EXPECT_EQ(screen[0], -10000);
}

// Viewports a script sets at the ends of the int range are never taken for
// the screen's: their sizes are held at the ends rather than wrapped.
TEST_F(SceneManagerTest, ViewportsAtTheIntEndsAreNotFullScreen)
{
    TestCamera tall(Drawn("tall"), "T", {0, INT_MIN, 800, INT_MAX});
    TestCamera wide(Drawn("wide"), "W", {INT_MIN, 0, INT_MAX, 600});
    TestCamera upside(Drawn("upside"), "U", {0, INT_MAX, 800, INT_MIN});
    scene.AddCamera(&tall);
    scene.AddCamera(&wide);
    scene.AddCamera(&upside);
    EXPECT_EQ(scene.Cameras(), (std::vector<vlx::VLSceneCamera*>{&tall, &wide, &upside}));
    // None of the three is full-screen, so they stay in add order and the first is active.
    EXPECT_EQ(scene.FindActiveCamera(), &tall);
    TestCamera screen(Drawn("screen"), "S", {0, 0, 800, 600});
    scene.AddCamera(&screen);
    // The full-screen camera becomes active without deactivating tall, which is not full-screen.
    EXPECT_EQ(scene.FindActiveCamera(), &screen);
    EXPECT_TRUE(tall.active);
}

TEST_F(SceneManagerTest, TheTwoDimensionalTransformRoundsHalfUp)
{
    int point[2] = {10, 10};
    scene.TransformPoint2D(point);
    // Before any transform is set the point stays put.
    EXPECT_EQ(point[1], 10);
    vlx::VLMatrix4 translation;
    // m[12] and m[13] hold the x and y translation: 10.4 rounds to 10 and 10.6 to 11.
    translation.m[12] = 0.4f;
    translation.m[13] = 0.6f;
    scene.SetTransform2D(&translation);
    scene.TransformPoint2D(point);
    EXPECT_EQ(point[0], 10);
    EXPECT_EQ(point[1], 11);
    scene.ClearTransform2D();
    scene.TransformPoint2D(point);
    // After ClearTransform2D the point is left as it is.
    EXPECT_EQ(point[1], 11);
}

TEST_F(SceneManagerTest, PickingAnswersTheLastDrawnVisiblePickableUnit)
{
    auto* under = static_cast<DrawnUnit*>(Drawn("under"));
    auto* top = static_cast<DrawnUnit*>(Drawn("top"));
    // Both units get rect {0,0,10,10}, so only the drawing order decides.
    for (int i = 0; i < 4; ++i) under->rect[i] = top->rect[i] = i < 2 ? 0 : 10;
    Frame();
    const int inside[2] = {5, 5}, outside[2] = {50, 5};
    vlx::IVLUnit* picked = nullptr;
    // top is drawn later, so it wins.
    EXPECT_EQ(scene.PickUnit(inside, &picked, nullptr), 0);
    EXPECT_EQ(picked, top);
    // A miss returns 4 and nulls the out.
    EXPECT_EQ(scene.PickUnit(outside, &picked, nullptr), 4);
    EXPECT_EQ(picked, nullptr);

    // An unpickable unit is passed over for the one below it, and an invisible unit is not hit at
    // all.
    top->SetFlags(top->GetFlags() | vlx::UNIT_UNPICKABLE);
    EXPECT_EQ(scene.PickUnit(inside, &picked, nullptr), 0);
    EXPECT_EQ(picked, under);
    under->SetFlags(under->GetFlags() & ~vlx::UNIT_VISIBLE);
    EXPECT_EQ(scene.PickUnit(inside, &picked, nullptr), 4);
}

TEST_F(SceneManagerTest, RayCastsNeedACameraAndTakeTheFirstMeshOfTheTable)
{
    void* found = nullptr;
    const vlx::u64 id = vlx::IVLSceneCollisionManager::IID;
    ASSERT_EQ(scene.QueryInterface(&id, &found), 0);
    auto* collision = static_cast<vlx::IVLSceneCollisionManager*>(found);
    const int point[2] = {3, 4};
    float position[3] = {};
    // Without a camera RayCast returns 1.
    EXPECT_EQ(collision->RayCast(point, position, nullptr), 1);

    TestCamera camera(Drawn("cam"), "C", {0, 0, 800, 600});
    scene.AddCamera(&camera);
    // With a camera but no mesh it returns 4.
    EXPECT_EQ(collision->RayCast(point, position, nullptr), 4);
    vlx::SUnitClassInfos infos;
    infos.name = "TestMesh";
    infos.uid = 0x00112233445566ABull;
    infos.parentIndex = unitClass;
    infos.createUnit = &MeshUnit::Create;
    int meshClass = -1;
    factory->RegisterClass(&infos, &meshClass);
    auto* far = static_cast<MeshUnit*>(MakeUnit(meshClass, "far"));
    auto* near = static_cast<MeshUnit*>(MakeUnit(meshClass, "near"));
    far->depth = 9.0f;
    near->depth = 1.0f;
    // With no target the first mesh in the table answers, far at 9, though near is closer.
    EXPECT_EQ(collision->RayCast(point, position, nullptr), 0);
    EXPECT_EQ(position[2], 9.0f);
    // A target limits the cast to that mesh, and a target that is not a mesh returns 4.
    EXPECT_EQ(collision->RayCast(point, position, near), 0);
    EXPECT_EQ(position[2], 1.0f);
    EXPECT_EQ(collision->RayCast(point, position, Drawn("notAMesh")), 4);
}

TEST_F(SceneManagerTest, ProfilingTimesCollectionSortersEachEntryAndThePresent)
{
    std::unique_ptr<vlx::VLCore> engine(vlx::VLCore::CreateCoreSingleton());
    // The engine core holds the profiling switch; the fake core still answers.
    vlx::SetHostCore(&core);
    vlx::VLTimer timer;
    timer.Init(0);
    vlx::VLProfiler profiler;
    vlx::VLUnit* a = Drawn("a");
    Frame();
    // Profiling is off at first, so a frame leaves no sample.
    EXPECT_TRUE(profiler.Samples().empty());
    // The key press to the engine core switches profiling on for the next frame.
    engine->OnKeyPressed(0x50);
    Frame();
    std::vector<vlx::u32> ids;
    for (const auto& sample : profiler.Samples()) {
        EXPECT_EQ(sample.category, vlx::VLProfiler::kRender);
        ids.push_back(static_cast<vlx::u32>(sample.id));
    }
    // Every sample is in the render category; the expected ids put two fixed ids before the unit
    // and the pass markers, and a third one last.
    EXPECT_EQ(ids, (std::vector<vlx::u32>{0x90000002u, 0x90000001u, vlx::u32(a->GetIndex()), vlx::VL_PASS_LATE,
                                          vlx::VL_PASS_MIRRORS, vlx::VL_PASS_SHADOWS, 0x90000000u}));
}

// Projects whose Children lists share or loop back to units, as a damaged
// or crafted file can hand them over: every drawable unit is drawn once a
// frame, parents before their children, without exhausting the stack.
class SceneHierarchyTest : public SceneManagerTest {
protected:
    void Load(const std::vector<vlxtest::UnitSpec>& units)
    {
        // Opens the written project, loads its units and closes the serializer, then marks every
        // unit drawable so only the Children lists decide what is drawn.
        dir.Write("scene.vlx", vlxtest::UnitProject(units));
        ASSERT_EQ(serialize.Open(Engine("scene.vlx"), 0), 0);
        ASSERT_EQ(factory->LoadUnits(false, 0), 0);
        serialize.Close();
        const vlx::VLUnitTable& table = factory->Units();
        for (vlx::s32 slot = table.Head(); slot != -1; slot = table.NextOf(slot)) table.At(slot)->SetDrawable(true);
    }
    // The names of the units drawn in the last frame, in drawing order.
    std::vector<std::string> DrawnNames()
    {
        std::vector<std::string> names;
        // Each drawn index is looked up in the unit table to get its name.
        for (vlx::u32 index : scene.DrawnUnits()) names.push_back(*Unit(static_cast<int>(index))->GetName());
        return names;
    }
};

TEST_F(SceneHierarchyTest, SharedAndLoopingChildrenAreDrawnOnceInOrder)
{
    struct Case {
        const char* what;
        std::vector<vlxtest::UnitSpec> units;
        std::vector<std::string> drawn;
    };
    // Each spec names a unit and the positions of its children in the list; r sits at position 0.
    const Case cases[] = {
        {"r -> a -> b -> a", {{"r", {1}}, {"a", {2}}, {"b", {1}}}, {"r", "a", "b"}},
        {"a unit listed by two parents", {{"r", {1, 2}}, {"a", {3}}, {"b", {3}}, {"c", {}}}, {"r", "a", "c", "b"}},
        // Listed, it has a parent: nothing is left at the top to start.
        {"a unit listing itself", {{"r", {0, 1}}, {"a", {}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The factory is emptied and started again so each case loads into a fresh table.
        factory->Release(2);
        factory->Init(2);
        Load(c.units);
        Frame();
        EXPECT_EQ(DrawnNames(), c.drawn);
        // A second frame must draw the same, so nothing left by the first walk changes the result.
        Frame();
        EXPECT_EQ(DrawnNames(), c.drawn);
    }
}

// A ring of many units, each listing the next and the last the first, below
// a root that lists the first: the first frame draws each unit once.
TEST_F(SceneHierarchyTest, ARingOfAHundredThousandUnitsReachesItsFirstFrame)
{
    const vlx::u32 count = 100000;
    std::vector<vlxtest::UnitSpec> units(count + 1);
    units[0] = {"root", {1}};
    // i % count + 1 gives the next unit, and for i = count gives 1, closing the ring.
    for (vlx::u32 i = 1; i <= count; ++i) units[i] = {"u" + std::to_string(i), {i % count + 1}};
    Load(units);
    Frame();
    std::map<vlx::u32, int> times;
    for (vlx::u32 index : scene.DrawnUnits()) ++times[index];
    // Only active units are counted; the drawn set must hold each of them exactly once.
    int active = 0;
    const vlx::VLUnitTable& table = factory->Units();
    for (vlx::s32 slot = table.Head(); slot != -1; slot = table.NextOf(slot)) active += table.At(slot)->IsActive();
    EXPECT_GT(active, 1);
    EXPECT_EQ(static_cast<int>(times.size()), active);
    for (const auto& entry : times) EXPECT_EQ(entry.second, 1) << entry.first;
}

// A camera unit that counts the refreshes of its viewport.
class RefreshedCamera : public vlx::VLUnit, public TestCamera {
public:
    int refreshes = 0;
    // The unit is its own camera unit, with the full-screen rect and an empty name, so its matrix
    // notes read '.UpdateMatrices'.
    RefreshedCamera() : TestCamera(this, "", {0, 0, 800, 600}) {}
    static vlx::VLUnit* Create() { return new RefreshedCamera(); }
    void RefreshViewport() override { ++refreshes; }
};

// After a screen-mode change every active camera unit fits its viewport
// again, also one no longer listed, so that it is right when listed again.
TEST_F(SceneManagerTest, RefreshingCamerasReachesEveryActiveCameraUnit)
{
    vlx::SUnitClassInfos infos;
    infos.name = "RefreshedCamera";
    infos.uid = 0x00112233445566ACull;
    infos.parentIndex = unitClass;
    infos.createUnit = &RefreshedCamera::Create;
    int cameraClass = -1;
    factory->RegisterClass(&infos, &cameraClass);
    auto* listed = static_cast<RefreshedCamera*>(MakeUnit(cameraClass, "listed"));
    auto* unlisted = static_cast<RefreshedCamera*>(MakeUnit(cameraClass, "unlisted"));
    auto* inactive = static_cast<RefreshedCamera*>(MakeUnit(cameraClass, "inactive"));
    // Only listed is added to the scene; unlisted stays out of the list and inactive is disabled.
    scene.AddCamera(listed);
    inactive->SetEnabled(false);
    ASSERT_FALSE(inactive->IsActive());
    Frame();
    calls.clear();

    EXPECT_EQ(scene.RefreshCameras(), 0);
    EXPECT_EQ(listed->refreshes, 1);
    EXPECT_EQ(unlisted->refreshes, 1);
    EXPECT_EQ(inactive->refreshes, 0);
    // Only the current camera recomputes its matrices.
    EXPECT_EQ(calls, (std::vector<std::string>{".UpdateMatrices"}));
}

} // namespace
