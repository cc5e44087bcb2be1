// The 3D module's unit sorter over the host's real unit factory and scene
// manager: 3D units from the farthest to the nearest as the active camera
// sees them, depth-only meshes first, then the markers and then the other
// units, each in the order they were met.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "VL3DInterface.h"
#include "VL3DUnitSorter.h"
#include "units3d/VLUnitDisplay3D.h"
#include "units3d/tests/Units3DFixture.h"
#include "vlx/IVLUnitMesh.h"
#include "vlx/SUnitClassInfos.h"

namespace {

using namespace vlx;

// A 3D unit that answers as a mesh and hands out a material the test chooses.
class MaterialMesh : public VLUnitDisplay3D, public virtual IVLUnitMesh {
public:
    // Set by Mesh after the unit is made; null gives a mesh with no override, which the cases
    // expect to be sorted by its distance like any 3D unit.
    const VLRenderStates* material = nullptr;

    // Returns 0 once it has answered IVLUnitMesh itself; any other id goes to the display unit's
    // own answer.
    int QueryInterface(const u64* id, void** out) override
    {
        if (AnswerInterface<IVLUnitMesh>(id, out, this)) return 0;
        return VLUnitDisplay3D::QueryInterface(id, out);
    }
    // Stubs for the mesh interface: of these, only GetMaterialOverride carries a value the test
    // sets, and the animated position, rotation and scale are the unit's own.
    int IntersectRay(const VLVector3*, const VLVector3*, VLVector3*, s32*, bool) override { return 1; }
    int GetChannelAnimation(int) override { return -1; }
    int SetAnimation(int, const VLAnimationParams*) override { return 1; }
    int StopChannel(int, const VLAnimationParams*) override { return 1; }
    int SetAnimationSpeed(int, float) override { return 1; }
    int GetChannelTime(int, float*) override { return 1; }
    int SetChannelTime(int, float) override { return 1; }
    int GetAnimationDuration(int, float*) override { return 1; }
    const VLBox* UpdateBounds() override { return &box_; }
    int GetAnimationIndex(const std::string&) override { return -1; }
    int GetAnimationName(std::string*, int) override { return 1; }
    float GetIllumination() override { return 1; }
    int SetIllumination(float) override { return 0; }
    float GetTransitionDelay() override { return 0; }
    int SetTransitionDelay(float) override { return 0; }
    const VLTransform* GetBaseTransform() override { return &transform_; }
    const VLVector3* GetAnimatedPosition() override { return GetPosition(); }
    const VLVector3* GetAnimatedRotation() override { return GetRotation(); }
    const VLVector3* GetAnimatedScale() override { return GetScale(); }
    int SetBlendshapeWeight(const std::string&, float) override { return 1; }
    const VLRenderStates* GetMaterialOverride() override { return material; }

private:
    VLBox box_{};
    VLTransform transform_;
};

class UnitSorterTest : public vlxtest::Units3DFixture {
protected:
    // The mesh class is a child of Display3D, so the sorter meets its units as 3D units; if
    // registering fails, ASSERT_EQ ends SetUp and the test.
    void SetUp() override
    {
        Units3DFixture::SetUp();
        core.Add(factory);
        SUnitClassInfos infos;
        infos.name = "MaterialMesh";
        infos.description = "test mesh";
        infos.uid = 0x7E57000000000517ull;
        infos.createUnit = [] { return static_cast<VLUnit*>(new MaterialMesh()); };
        infos.parentIndex = ClassIndex("Display3D");
        ASSERT_EQ(factory->RegisterClass(&infos, &meshClass), 0);
        module = new VL3DInterface(&core, nullptr);
        sorter = new VL3DUnitSorter();
        // Init stages 1 and 2 run in order as the host runs them; the registration test checks the
        // scene manager's answers after them.
        sorter->OnInit(1);
        sorter->OnInit(2);
        // At the origin looking along +z, each unit's z is its depth: Node("C", 9) is farther than
        // Node("A", 2). With its Active set to false the scene has no active camera, as the last
        // test checks.
        eye = MakeCamera("Eye", {0, 0, 0}, {0, 0, 1});
        // Colour writes off, with setFlags saying the colour-write field is set: in OrderTables a
        // copy with colourWrite 1 (lit) or with setFlags 0 (plain) is sorted by distance instead.
        depthOnly.colourWrite = 0;
        depthOnly.setFlags = VL_MATERIAL_COLOUR_WRITE;
    }
    void TearDown() override
    {
        // Stage 3 releases the sorter before it is deleted; the registration test runs stage 1
        // again so this release finds it as the other tests leave it.
        sorter->OnRelease(3);
        delete sorter;
        delete module;
        Units3DFixture::TearDown();
    }

    u32 Node(const std::string& name, float z)
    {
        VLUnit3D* unit = Make3D("Node3D", name);
        const VLVector3 at{0, 0, z};
        unit->SetPosition(&at);
        return u32(unit->GetIndex());
    }
    u32 Mesh(const std::string& name, float z, const VLRenderStates* material)
    {
        auto* mesh = Make<MaterialMesh>(meshClass, name);
        const VLVector3 at{0, 0, z};
        mesh->SetPosition(&at);
        mesh->material = material;
        return u32(mesh->GetIndex());
    }
    // A sprite, a 2D unit: the cases keep these after all 3D units and passes, in the order met.
    u32 Flat(const std::string& name) { return u32(MakeSprite(name)->GetIndex()); }

    // The five lists after one sort; list 2 holds the given entries, the
    // others hold only what is given for them.
    std::vector<u32> Sorted(const std::vector<u32>& entries, int list = 2)
    {
        // Only list `list` gets entries; Systemize sorts it in place.
        std::vector<u32> lists[VL_RENDER_LIST_COUNT];
        lists[list] = entries;
        EXPECT_EQ(sorter->Systemize(lists), 0);
        return lists[list];
    }

    VL3DInterface* module = nullptr;
    VL3DUnitSorter* sorter = nullptr;
    VLUnitCamera* eye = nullptr;
    VLRenderStates depthOnly;
    int meshClass = -1;
};

TEST_F(UnitSorterTest, RegistersWithTheSceneManagerUntilShutdown)
{
    EXPECT_EQ(scene.AddUnitSystemizer(sorter), 1);
    sorter->OnRelease(3);
    EXPECT_EQ(scene.RemoveUnitSystemizer(sorter), 1);
    sorter->OnInit(1);
}

TEST_F(UnitSorterTest, OrderTables)
{
    // Pass values stand in the list among unit indices; they keep the order met, m3, m2, m1 in the
    // first case, and go after the 3D units.
    const u32 m1 = VL_PASS_SHADOWS, m2 = VL_PASS_MIRRORS, m3 = VL_PASS_LATE;
    const u32 a = Node("A", 2), b = Node("B", 5), c = Node("C", 9);
    const u32 s1 = Flat("S1"), s2 = Flat("S2");
    VLRenderStates colourOn = depthOnly, unmarked = depthOnly;
    colourOn.colourWrite = 1;
    unmarked.setFlags = 0;
    const u32 d1 = Mesh("D1", 1, &depthOnly), d2 = Mesh("D2", 20, &depthOnly);
    // In the sixth case these give plain (z 30), c (9), bare (7), lit (3): farthest first.
    const u32 bare = Mesh("Bare", 7, nullptr), lit = Mesh("Lit", 3, &colourOn), plain = Mesh("Plain", 30, &unmarked);
    struct Case {
        const char* what;
        std::vector<u32> in, out;
    } cases[] = {
        {"without 3D units the passes still come before the 2D units", {s1, m3, s2, m2, m1}, {m3, m2, m1, s1, s2}},
        {"2D units alone stay as they are", {s2, s1}, {s2, s1}},
        {"a marker between 3D units goes behind them", {a, m1, b}, {b, a, m1}},
        {"farthest first", {a, c, b}, {c, b, a}},
        {"depth-only meshes first, in reverse", {d1, a, d2}, {d2, d1, a}},
        {"meshes without a depth-only material sort by distance", {bare, plain, lit, c}, {plain, c, bare, lit}},
        {"the passes come right after the 3D units, before the 2D units", {s1, m3, a, s2, b, m2},
         {b, a, m3, m2, s1, s2}},
    };
    // Every case runs in list 2; its text is printed if the order differs.
    for (const Case& k : cases) EXPECT_EQ(Sorted(k.in), k.out) << k.what;
}

TEST_F(UnitSorterTest, EveryListIsSortedAndKeepsItsLength)
{
    const u32 near = Node("Near", 1), far = Node("Far", 4), flat = Flat("Flat");
    std::vector<u32> lists[VL_RENDER_LIST_COUNT];
    // Each of the VL_RENDER_LIST_COUNT lists gets the same three: near at z 1, far at z 4 and a
    // sprite, and each must come out far, near, flat.
    for (auto& list : lists) list = {near, flat, far};
    sorter->Systemize(lists);
    for (const auto& list : lists) EXPECT_EQ(list, (std::vector<u32>{far, near, flat}));
}

// A unit at a position that is no number (a script's 0/0) is drawn as the
// nearest, after every other 3D unit of its list.
TEST_F(UnitSorterTest, DistancesThatAreNoNumberSortAsTheNearest)
{
    std::vector<u32> list, unplaced;
    for (int i = 0; i < 40; ++i) {
        // Every third unit, 14 of the 40 (i = 0, 3, ..., 39), stands at NaN; the rest at i % 7,
        // from 0 to 6.
        const u32 index = Node("U" + std::to_string(i), i % 3 == 0 ? NAN : float(i % 7));
        list.push_back(index);
        if (i % 3 == 0) unplaced.push_back(index);
    }
    const std::vector<u32> sorted = Sorted(list);
    ASSERT_EQ(sorted.size(), list.size());
    // The last 14 of the sorted list must be the NaN units, in any order, so is_permutation checks
    // only that they are the same set.
    const std::vector<u32> last(sorted.end() - std::ptrdiff_t(unplaced.size()), sorted.end());
    EXPECT_TRUE(std::is_permutation(last.begin(), last.end(), unplaced.begin()));
}

TEST_F(UnitSorterTest, IndicesOfNoUnitStayWithTheOthersAndNoCameraKeepsTheOrderMet)
{
    // 9999 is an index the factory holds no unit for, as the next line checks; it ends after the
    // 3D units: {gone, a, b} gives {b, a, gone}.
    const u32 a = Node("A", 2), b = Node("B", 5), gone = 9999;
    ASSERT_EQ(factory->GetUnit(int(gone)), nullptr);
    EXPECT_EQ(Sorted({gone, a, b}), (std::vector<u32>{b, a, gone}));
    // With no active camera, a and b keep the order met rather than being sorted farthest first.
    Set(eye, "Active", "false");
    ASSERT_EQ(scene.GetActiveCamera(), nullptr);
    EXPECT_EQ(Sorted({a, b}), (std::vector<u32>{a, b}));
}

} // namespace
