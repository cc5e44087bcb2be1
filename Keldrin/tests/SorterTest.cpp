// The game's unit sorter: far to near, warps by SizeFactor and layer, markers
// and 2D units after the sorted units in the order they came.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "KdUnitSorter.h"
#include "KeldrinFixture.h"
#include "vlx/IVLSceneManager.h"

namespace keldrintest {

using namespace vlx;

// Builds units in the fixture's factory and names the sorter's output, so each test states its
// expected order as names.
class SorterTest : public KeldrinFixture {
protected:
    // A 3D unit at distance d from the origin (the camera's place before any frame).
    u32 At(const std::string& name, float d, const std::string& className = "Display3D")
    {
        // Display3D units come from Make3D, other classes through MakeWarp so they carry the warp
        // state; only z is set, so the distance is d.
        VLUnit3D* unit = className == "Display3D" ? Make3D(className, name) : MakeWarp(className, name);
        const VLVector3 position{0, 0, d};
        unit->SetPosition(&position);
        return static_cast<u32>(unit->GetIndex());
    }
    u32 WarpOf(const std::string& className, const std::string& name, float sizeFactor, int layer)
    {
        VLUnit3D* unit = MakeWarp(className, name);
        // Set straight on the warp object; no position is set here.
        Warp(unit)->sizeFactor_ = sizeFactor;
        Warp(unit)->layer_ = layer;
        return static_cast<u32>(unit->GetIndex());
    }
    std::vector<std::string> Sorted(std::vector<u32> list)
    {
        // The sorter's singleton sorts the list in place.
        KdUnitSorter::Instance()->SortList(list);
        std::vector<std::string> names;
        for (u32 index : list) {
            // An index that is negative as s32 is a marker, named by its low four bits; an index
            // with no unit is named the same way.
            IVLUnit* unit = static_cast<s32>(index) < 0 ? nullptr : factory->GetUnit(static_cast<int>(index));
            names.push_back(unit ? *unit->GetName() : "marker " + std::to_string(index & 0xF));
        }
        return names;
    }
};

TEST_F(SorterTest, DrawsFarthestFirstInAnyOrderOfArrival)
{
    const u32 far = At("Far60", 60), near = At("Near40", 40);
    const u32 warp = WarpOf("WarpBackground", "Warp50", 0.5f, 0);
    const std::vector<std::string> expected{"Far60", "Warp50", "Near40"};
    std::vector<u32> list{far, warp, near};
    std::sort(list.begin(), list.end());
    // All six arrival orders must give the one expected result.
    do
        EXPECT_EQ(Sorted(list), expected);
    while (std::next_permutation(list.begin(), list.end()));
}

TEST_F(SorterTest, WarpsGoBySizeFactorThenLayer)
{
    // Worked from the cases: a larger SizeFactor goes first, so in the third case 3.0 leads and
    // 0.5 ends; equal ones go by lower layer first, so -2 precedes -1.
    const struct {
        std::vector<std::pair<float, int>> warps; // SizeFactor, layer of W0, W1, ...
        std::vector<std::string> order;
    } cases[] = {
        {{{1.0f, 2}, {1.0f, 1}, {1.0f, 3}}, {"W1", "W0", "W2"}},
        {{{1.0f, 0}, {2.0f, 5}}, {"W1", "W0"}},
        {{{0.5f, 0}, {3.0f, 0}, {1.0f, -1}, {1.0f, -2}}, {"W1", "W3", "W2", "W0"}},
    };
    int made = 0;
    for (const auto& c : cases) {
        std::vector<u32> list;
        std::map<std::string, std::string> names;
        for (std::size_t i = 0; i < c.warps.size(); ++i) {
            // Every unit across the cases gets a fresh name, mapped back to its place as W0, W1
            // and so on.
            const std::string unique = "C" + std::to_string(made++);
            names[unique] = "W" + std::to_string(i);
            // Classes alternate, so the order cannot come from the class.
            const char* cls = i % 2 ? "WarpSprite" : "WarpBink";
            list.push_back(WarpOf(cls, unique, c.warps[i].first, c.warps[i].second));
        }
        std::vector<std::string> order;
        for (const std::string& n : Sorted(list)) order.push_back(names[n]);
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(SorterTest, ABackgroundOfSizeTwoSortsBeforeASpriteOfSizeOne)
{
    const u32 sprite = WarpOf("WarpSprite", "Sprite", 1.0f, 0);
    // Layer 9 against 0 does not matter here: SizeFactor 2 against 1 decides.
    const u32 background = WarpOf("WarpBackground", "Background", 2.0f, 9);
    EXPECT_EQ(Sorted({sprite, background}), (std::vector<std::string>{"Background", "Sprite"}));
}

TEST_F(SorterTest, MarkersAndTwoDUnitsFollowInTheirOrder)
{
    const u32 sprite = static_cast<u32>(MakeSprite("Sprite2D")->GetIndex());
    const u32 near = At("Near", 5), far = At("Far", 500);
    // An area is sorted as any 3D unit, by its distance.
    const u32 area = At("Area", 50, "WarpArea");
    // Expected: the 3D units, the area included, far to near, then the markers and the 2D unit in
    // arrival order, the pass markers named 1, 3 and 2.
    const u32 list[] = {VL_PASS_SHADOWS, sprite, near, VL_PASS_LATE, area, far, VL_PASS_MIRRORS};
    EXPECT_EQ(Sorted(std::vector<u32>(std::begin(list), std::end(list))),
              (std::vector<std::string>{"Far", "Area", "Near", "marker 1", "Sprite2D", "marker 3", "marker 2"}));
    // With no 3D unit at all, the order stays as given.
    EXPECT_EQ(Sorted({VL_PASS_MIRRORS, sprite}), (std::vector<std::string>{"marker 2", "Sprite2D"}));
}

TEST_F(SorterTest, DistancesThatAreNoNumberStillSortStrictly)
{
    std::vector<u32> list;
    for (int i = 0; i < 40; ++i) {
        // Every third distance is NaN; the rest are multiples of 10 from 0 to 60.
        const u32 index = At("U" + std::to_string(i), i % 3 == 0 ? NAN : float(i % 7) * 10.0f);
        list.push_back(index);
        // Every fifth unit also brings a warp, with SizeFactor from 0 to 0.3 and layer 0 or 1.
        if (i % 5 == 0) list.push_back(WarpOf("WarpSprite", "W" + std::to_string(i), float(i % 4) * 0.1f, i % 2));
    }
    const std::vector<std::string> names = Sorted(list);
    // The sort keeps the number of entries.
    EXPECT_EQ(names.size(), list.size());
    EXPECT_EQ(names.front().substr(0, 1), "U"); // 60 units away comes first
    EXPECT_EQ(names.back().substr(0, 1), "U");  // the distances that are no number come last
}

TEST_F(SorterTest, RegisteredWithTheSceneAndSortsEveryList)
{
    // Without lists there is nothing to sort, and it answers 0.
    EXPECT_EQ(KdUnitSorter::Instance()->Systemize(nullptr), 0);
    // A module needs its create info; none gives null.
    EXPECT_EQ(DllCreateModule(nullptr), nullptr);
    // A second registration is refused: the module's one is already there.
    EXPECT_EQ(scene.AddUnitSystemizer(KdUnitSorter::Instance()), 1);
    const u32 near = At("Near", 1), far = At("Far", 2);
    std::vector<u32> lists[VL_RENDER_LIST_COUNT];
    // Every render list is sorted, each to far before near.
    for (auto& list : lists) list = {near, far};
    KdUnitSorter::Instance()->Systemize(lists);
    for (auto& list : lists) EXPECT_EQ(list, (std::vector<u32>{far, near}));
}

// The scene manager lives on after the module's last stage: it keeps no
// pointer to the sorter that stage deletes.
TEST_F(SorterTest, TheLastReleaseTakesTheSorterOffTheScene)
{
    const IVLUnitSystemizer* sorter = KdUnitSorter::Instance();
    ASSERT_NE(sorter, nullptr);
    // Stage 3 deletes the sorter; the scene's answer of 1 below shows it no longer holds it, and
    // the old pointer is only handed to the scene.
    module->Release(3);
    EXPECT_EQ(KdUnitSorter::Instance(), nullptr);
    EXPECT_EQ(scene.RemoveUnitSystemizer(const_cast<IVLUnitSystemizer*>(sorter)), 1);
}

} // namespace keldrintest
