/*
 * Tests the unit factory's per-frame update: the order in which scripts and external objects of
 * hooked units hear each pass, how often a script without OnUpdate is asked, and how disabled
 * parents affect a frame. It also covers units closed, created or given a reused index during that
 * frame. Each test builds units through the fixture and runs factory->Update. It then checks
 * either the script calls the fixture logged or one order vector that both the script hook and
 * RecordingExternal append to.
 */
#include <algorithm>
#include "UnitsFixture.h"

namespace {

using namespace vlxtest;
using vlx::VLUnit;
typedef std::vector<std::string> Names;

class UpdateTest : public UnitsFixture {
protected:
    // Every script starts out offering all events, and external events go to this fixture's vector
    // until a test points them elsewhere.
    void SetUp() override
    {
        UnitsFixture::SetUp();
        scripts.missing.clear();
        RecordingExternal::s_events = &externalEvents;
    }
    void TearDown() override
    {
        // Cleared before the base teardown: some tests point it at a local vector that no longer
        // exists by now.
        RecordingExternal::s_events = nullptr;
        UnitsFixture::TearDown();
    }
    // Names of units whose logged calls end in ":OnUpdate", in call order. 9 is the suffix length,
    // so "Idle:OnUpdate" gives "Idle", and a call with an empty name is skipped.
    std::vector<std::string> Updates()
    {
        std::vector<std::string> names;
        for (const std::string& c : scripts.calls) {
            if (c.size() > 9 && c.compare(c.size() - 9, 9, ":OnUpdate") == 0) names.push_back(c.substr(0, c.size() - 9));
        }
        return names;
    }
    std::vector<std::string> externalEvents;
};

TEST_F(UpdateTest, ListsRunInOrderWithThreePassesEach)
{
    vlx::SUnitClassInfos infos;
    infos.name = "Hooked";
    infos.uid = 0x9001;
    infos.parentIndex = unitClass;
    infos.createExternal = &RecordingExternal::Create;
    int cls = -1;
    factory->RegisterClass(&infos, &cls);
    VLUnit* camera = MakeUnit(cls, "Camera");
    VLUnit* sprite = MakeUnit(cls, "Sprite");
    camera->SetUpdateList(0);
    std::vector<std::string> order;
    scripts.onCall = [&](VLUnit* u, const std::string& event) {
        if (event == "OnUpdate") order.push_back(*u->GetName() + ":Update");
    };
    externalEvents.clear();
    // Both hooks now write into one vector, so each unit's OnUpdate must sit between its own
    // PreUpdate and PostUpdate.
    RecordingExternal::s_events = &order;
    factory->Update(0.1f);
    EXPECT_EQ(order, (Names{"PreUpdate", "Camera:Update", "PostUpdate", "PreUpdate", "Sprite:Update", "PostUpdate"}));
    (void)sprite;
}

TEST_F(UpdateTest, ScriptWithoutOnUpdateIsAskedOnce)
{
    // The script is asked for OnUpdate in the first frame only, and that attempt is still logged.
    scripts.missing = {"OnUpdate"};
    MakeUnit(unitClass, "Idle");
    factory->Update(0.1f);
    factory->Update(0.1f);
    EXPECT_EQ(Updates(), Names{"Idle"});
}

TEST_F(UpdateTest, UnitsBelowAnInactiveParentAreNotUpdated)
{
    VLUnit* parent = MakeUnit(unitClass, "Parent");
    VLUnit* child = MakeUnit(unitClass, "Child");
    child->SetParent(parent->GetIndex());
    parent->SetEnabled(false);
    // The child's own flag stays set; only the disabled ancestor keeps it out of the frame.
    EXPECT_TRUE(child->IsEnabled());
    factory->Update(0.1f);
    EXPECT_EQ(Updates(), Names{});
    parent->SetEnabled(true);
    factory->Update(0.1f);
    EXPECT_EQ(Updates(), (Names{"Parent", "Child"}));
}

TEST_F(UpdateTest, UnitClosingItselfMissesItsLastPassAndOthersGoOn)
{
    vlx::SUnitClassInfos infos;
    infos.name = "Hooked";
    infos.uid = 0x9001;
    infos.parentIndex = unitClass;
    infos.createExternal = &RecordingExternal::Create;
    int cls = -1;
    factory->RegisterClass(&infos, &cls);
    VLUnit* quitter = MakeUnit(cls, "Quitter");
    MakeUnit(cls, "Stayer");
    std::vector<std::string> order;
    scripts.onCall = [&](VLUnit* u, const std::string& event) {
        order.push_back(*u->GetName() + ":" + event);
        // Closing inside its own OnUpdate runs the disable and close steps at once, before Stayer
        // updates. Quitter gets no PostUpdate.
        if (u == quitter && event == "OnUpdate") u->Release();
    };
    RecordingExternal::s_events = &order;
    factory->Update(0.1f);
    EXPECT_EQ(order, (Names{"PreUpdate", "PreUpdate", "Quitter:OnUpdate", "Quitter:OnDisable", "Disabled",
                            "Quitter:OnClose", "Detach", "Stayer:OnUpdate", "PostUpdate"}));
}

TEST_F(UpdateTest, UnitMadeDuringTheUpdateWaitsForTheNextFrame)
{
    VLUnit* maker = MakeUnit(unitClass, "Maker");
    VLUnit* made = nullptr;
    scripts.onCall = [&](VLUnit* u, const std::string& event) {
        if (u == maker && event == "OnUpdate" && !made) made = MakeUnit(unitClass, "Made");
    };
    factory->Update(0.1f);
    EXPECT_EQ(Updates(), Names{"Maker"});
    // Cleared so the second check sees only the second frame's calls.
    scripts.calls.clear();
    factory->Update(0.1f);
    EXPECT_EQ(Updates(), (Names{"Maker", "Made"}));
}

TEST_F(UpdateTest, UnitReusingAClosedIndexIsNotUpdatedInThatFrame)
{
    std::vector<VLUnit*> units;
    for (int i = 0; i < 40; ++i) units.push_back(MakeUnit(unitClass, "U" + std::to_string(i)));
    // 40 units made, 30 released, leaving 10 live units in 40 slots.
    for (int i = 0; i < 30; ++i) units[i]->Release();
    // 10 units in 40 slots: the next unit takes a freed index.
    VLUnit* victim = units[35];
    const int freed = victim->GetIndex();
    VLUnit* reborn = nullptr;
    scripts.onCall = [&](VLUnit* u, const std::string& event) {
        if (u == units[30] && event == "OnUpdate" && !reborn) {
            // Freeing U35 mid-frame and making a unit at once lets Reborn take a free index before
            // the frame reaches it; neither may be updated.
            victim->Release();
            reborn = MakeUnit(unitClass, "Reborn");
        }
    };
    factory->Update(0.1f);
    // Fails here if units[30]'s hook never ran, rather than passing on empty counts.
    ASSERT_NE(reborn, nullptr);
    const std::vector<std::string> updated = Updates();
    EXPECT_EQ(std::count(updated.begin(), updated.end(), "Reborn"), 0);
    EXPECT_EQ(std::count(updated.begin(), updated.end(), "U35"), 0);
    (void)freed;
}

} // namespace
