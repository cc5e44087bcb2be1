// Files queued by Include or LoadVLX, loaded by a real core (here, as the
// core's managers register every built-in unit class for the whole program):
// their units start with the load that brings them (references resolved,
// images taken, roots and parents set, enabled), and a project unload forgets
// what was queued.
#include <gtest/gtest.h>
#include <lua.hpp>
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include "units/tests/GeneratedProjects.h"
#include "core/VLCore.h"
#include "files/VLSerialize.h"
#include "platform/os/OsPath.h"
#include "tests/support/CoreFixture.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"

namespace {

using namespace vlxtest;
using vlx::VLUnit;
using vlx::VLUnitFactory;

class IncludeTest : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        StartCore();
        vlx::VLSerialize* serialize = vlx::VLSerialize::Instance();
        serialize->ResetFileList();
        serialize->GetVLXEntry(0)->directory = Engine("");
        factory = VLUnitFactory::Instance();
        factory->Init(2);
        // Saved by the engine, so that references go by UID as in real files.
        VLUnit* a = Running("A");
        VLUnit* a2 = Running("A2");
        const std::string children = "Children";
        a->SetAttributeByName(&children, std::to_string(a2->GetIndex()).c_str());
        ASSERT_EQ(core_->SaveFile(Engine("first.vlx"), 0, 1), 0);
        a->Release();
        VLUnit* b = Running("B");
        ASSERT_EQ(core_->SaveFile(Engine("second.vlx"), 0, 1), 0);
        b->Release();
        ASSERT_EQ(factory->Units().Count(), 0);
    }

    std::string Engine(const std::string& name) const { return vlos::ToEnginePath(dir_.File(name)); }

    void Queue(const std::string& file, const std::string& parent = std::string())
    {
        VLUnitFactory::PendingInclude include;
        include.path = Engine(file);
        include.parentName = parent;
        factory->QueueInclude(include);
    }

    VLUnit* Named(const std::string& name)
    {
        vlx::IVLUnit* out = nullptr;
        factory->FindUnit(name.c_str(), nullptr, &out);
        return dynamic_cast<VLUnit*>(out);
    }

    // An active unit of the running project, as after its own load.
    VLUnit* Running(const std::string& name)
    {
        VLUnit* unit = nullptr;
        factory->CreateUnitOfClass(factory->FindClassByName("Unit"), &unit, 0, 0, 0);
        const std::string attribute = "Name";
        unit->SetAttributeByName(&attribute, name.c_str());
        unit->SetParentActive(true);
        unit->UpdateActive();
        return unit;
    }

    // Gives the unit a script whose OnInit runs body with the factory's library.
    void GiveScript(VLUnit* unit, const std::string& file, const std::string& body)
    {
        // A script left by an earlier case must not run as the attribute is set.
        std::filesystem::remove(dir_.File(file));
        const std::string script = "Script";
        unit->SetAttributeByName(&script, file.c_str());
        dir_.Write(file, "function OnInit()\n"
                         "  VLLua.LoadLibrary('VLUnitFactory')\n" + body + "end");
    }

    // Saves a main file of one unit "Starter" whose OnInit runs body, then
    // loads that main file's units.
    void LoadMainWhoseStarterRuns(const std::string& body, const std::string& main = "main.vlx")
    {
        VLUnit* starter = Running("Starter");
        GiveScript(starter, "starter.lua", body);
        ASSERT_EQ(core_->SaveFile(Engine(main), 0, 1), 0);
        starter->Release();
        vlx::VLSerialize* serialize = vlx::VLSerialize::Instance();
        ASSERT_EQ(serialize->Open(Engine(main), 0), 0);
        // The units part follows the properties and the module list.
        if (serialize->IsXML()) {
            for (const char* block : {"Properties", "Modules"}) {
                std::string name;
                serialize->GetElementName(&name, serialize->GetCurrentElement());
                ASSERT_EQ(name, block);
                serialize->SetCurrentElement(serialize->NextSiblingElement(serialize->GetCurrentElement()));
            }
        } else {
            ASSERT_EQ(serialize->SkipChunk(), 0);
            ASSERT_EQ(serialize->SkipChunk(), 0);
        }
        EXPECT_EQ(factory->LoadUnits(false, 0), 0);
        serialize->Close();
    }

    // The same, the starter including `file` under it.
    void LoadMainWhoseStarterIncludes(const std::string& file)
    {
        LoadMainWhoseStarterRuns("  VLUnitFactory.Include('" + file + "', 'Starter')\n");
    }

    // The unit, by its index, that the UID index gives first for its UID.
    bool FoundByUid(VLUnit* unit) const
    {
        return factory->UidIndex().FindIf(unit->Uid(), [](vlx::s32) { return true; }) == unit->GetIndex();
    }

    std::vector<vlx::s32> RootIndexes() const
    {
        std::vector<vlx::s32> roots;
        for (vlx::s32 slot = factory->Roots().Head(); slot != -1; slot = factory->Roots().NextOf(slot))
            roots.push_back(factory->Roots().At(slot)->GetIndex());
        return roots;
    }

    // The root table as it stands, and as a rebuild of the whole table makes it.
    void ExpectRootsAsARebuildMakesThem()
    {
        const std::vector<vlx::s32> roots = RootIndexes();
        factory->RebuildRoots();
        EXPECT_EQ(roots, RootIndexes());
    }

    // Loads the file as a script's LoadVLX and EndLoad do.
    void LoadFromScript(const std::string& file)
    {
        Queue(file);
        core_->EndScriptLoad();
    }

    VLUnitFactory* factory = nullptr;
};

// "EndLoad" after two LoadVLX calls: both files load, and their units go
// through the steps after a load.
TEST_F(IncludeTest, FilesQueuedBeforeEndLoadStartWithIt)
{
    VLUnit* holder = Running("Holder");
    Queue("first.vlx");
    Queue("second.vlx", "Holder");
    core_->EndScriptLoad();

    VLUnit* a = Named("A");
    VLUnit* a2 = Named("A2");
    VLUnit* b = Named("B");
    ASSERT_TRUE(a && a2 && b);
    for (VLUnit* unit : {a, a2, b}) {
        EXPECT_TRUE(unit->IsActive()) << *unit->GetName();
        EXPECT_FALSE(unit->Image().empty()) << *unit->GetName();
    }
    EXPECT_EQ(a->GetParent(), -1);
    EXPECT_NE(a->RootSlot(), -1);
    EXPECT_EQ(a2->GetParent(), a->GetIndex());
    EXPECT_EQ(b->GetParent(), holder->GetIndex());
    ASSERT_EQ(a->GetChildren()->Count(), 1);
    EXPECT_EQ(*a->GetChildren()->At(0)->GetTargetUid(), a2->Uid());
}

// A main file's load runs the includes queued during it before its own steps.
TEST_F(IncludeTest, FilesQueuedDuringALoadStartWithIt)
{
    dir_.Write("main.vlx", UnitProject({{"M", {}}}));
    vlx::VLSerialize* serialize = vlx::VLSerialize::Instance();
    ASSERT_EQ(serialize->Open(Engine("main.vlx"), 0), 0);
    Queue("second.vlx", "M");
    EXPECT_EQ(factory->LoadUnits(false, 0), 0);
    serialize->Close();
    VLUnit* m = Named("M");
    VLUnit* b = Named("B");
    ASSERT_TRUE(m && b);
    EXPECT_TRUE(m->IsActive());
    EXPECT_TRUE(b->IsActive());
    EXPECT_FALSE(b->Image().empty());
    EXPECT_EQ(b->GetParent(), m->GetIndex());
}

// A file that a starting unit's script includes (from its OnInit) while the
// main file loads comes with that load: its units start before it returns.
TEST_F(IncludeTest, FilesAStartingScriptIncludesLoadWithTheMainFile)
{
    LoadMainWhoseStarterIncludes("second.vlx");
    VLUnit* starter = Named("Starter");
    VLUnit* b = Named("B");
    ASSERT_TRUE(starter && b);
    EXPECT_TRUE(b->IsActive());
    EXPECT_FALSE(b->Image().empty());
    EXPECT_EQ(b->GetParent(), starter->GetIndex());
}

// A file put under a running unit keeps its own hierarchy and starts whole:
// only its top unit goes under the named one, and the child it lists stays its
// child and starts with it, whether the file was queued before EndLoad or by
// a starting unit's script while the main file loads.
TEST_F(IncludeTest, AFileUnderARunningUnitStartsWithItsChildren)
{
    VLUnit* holder = Running("Holder");
    Queue("first.vlx", "Holder");
    core_->EndScriptLoad();
    VLUnit* a = Named("A");
    VLUnit* a2 = Named("A2");
    ASSERT_TRUE(a && a2);
    EXPECT_EQ(a->GetParent(), holder->GetIndex());
    EXPECT_EQ(a2->GetParent(), a->GetIndex());
    EXPECT_TRUE(a->IsActive());
    EXPECT_TRUE(a2->IsActive());

    factory->Release(2);
    factory->Init(2);
    LoadMainWhoseStarterIncludes("first.vlx");
    VLUnit* starter = Named("Starter");
    a = Named("A");
    a2 = Named("A2");
    ASSERT_TRUE(starter && a && a2);
    EXPECT_EQ(a->GetParent(), starter->GetIndex());
    EXPECT_EQ(a2->GetParent(), a->GetIndex());
    EXPECT_TRUE(a->IsActive());
    EXPECT_TRUE(a2->IsActive());
}

// A file whose unit includes a file that led to it, or itself, would load
// round after round without end: that inclusion is refused with one log line
// naming the file, and the rest of the load goes on. A file included twice,
// by files that do not lead to each other, is no such loop and loads twice.
// XML files are caught the same way, although the file list names them with
// the extension "vlx".
TEST_F(IncludeTest, AnInclusionAlreadyInTheChainIsRefused)
{
    struct Case {
        const char* name;
        const char* main;
        std::vector<std::string> starterIncludes;
        std::vector<std::pair<std::string, std::vector<std::string>>> files; // file, the files its unit includes
        std::vector<std::string> expectedUnits;
        const char* refused;
    };
    const std::vector<Case> cases = {
        {"itself", "main.vlx", {"self.vlx"}, {{"self.vlx", {"self.vlx"}}}, {"Starter", "self"}, "self.vlx"},
        {"through another",
         "main.vlx",
         {"ring_a.vlx"},
         {{"ring_a.vlx", {"ring_b.vlx"}}, {"ring_b.vlx", {"ring_a.vlx"}}},
         {"Starter", "ring_a", "ring_b"},
         "ring_a.vlx"},
        {"the main file", "main.vlx", {"back.vlx"}, {{"back.vlx", {"main.vlx"}}}, {"Starter", "back"}, "main.vlx"},
        {"twice, no loop",
         "main.vlx",
         {"leaf.vlx", "mid.vlx"},
         {{"leaf.vlx", {}}, {"mid.vlx", {"leaf.vlx"}}},
         {"Starter", "leaf", "mid", "leaf"},
         nullptr},
        {"XML, itself", "main.xvlx", {"self.xvlx"}, {{"self.xvlx", {"self.xvlx"}}}, {"Starter", "self"},
         "self.xvlx"},
        {"XML, through another",
         "main.xvlx",
         {"ring_a.xvlx"},
         {{"ring_a.xvlx", {"ring_b.xvlx"}}, {"ring_b.xvlx", {"ring_a.xvlx"}}},
         {"Starter", "ring_a", "ring_b"},
         "ring_a.xvlx"},
        {"XML, the main file", "main.xvlx", {"back.xvlx"}, {{"back.xvlx", {"main.xvlx"}}}, {"Starter", "back"},
         "main.xvlx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& file : c.files) {
            const std::string title = file.first.substr(0, file.first.find('.'));
            std::string body;
            for (const std::string& included : file.second) body += "  VLUnitFactory.Include('" + included + "')\n";
            VLUnit* unit = Running(title);
            GiveScript(unit, title + ".lua", body);
            ASSERT_EQ(core_->SaveFile(Engine(file.first), 0, 1), 0);
            unit->Release();
        }
        std::string body;
        for (const std::string& included : c.starterIncludes) body += "  VLUnitFactory.Include('" + included + "')\n";
        s_lines.clear();
        LoadMainWhoseStarterRuns(body, c.main);

        std::vector<std::string> names;
        for (vlx::s32 slot = factory->Units().Head(); slot != -1; slot = factory->Units().NextOf(slot))
            names.push_back(*factory->Units().At(slot)->GetName());
        EXPECT_EQ(names, c.expectedUnits);
        const auto refusals = std::count_if(s_lines.begin(), s_lines.end(), [](const std::string& line) {
            return line.find("includes itself") != std::string::npos;
        });
        EXPECT_EQ(refusals, c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_TRUE(LogHas("Units: " + Engine(c.refused) + " includes itself; the inclusion is refused"));
        }
        factory->Release(2);
        factory->Init(2);
        vlx::VLSerialize::Instance()->ResetFileList();
        vlx::VLSerialize::Instance()->GetVLXEntry(0)->directory = Engine("");
    }
}

// A chain of files, each file's unit including the next under itself: every
// file loads in a round of its own, and a round settles the units it brought
// alone. The root table is rebuilt whole as often for a chain of six files as
// for a chain of two; the chain hangs whole below the starter and runs.
TEST_F(IncludeTest, ARoundOfIncludesRebuildsNoRootTableOfTheUnitsBefore)
{
    std::vector<std::size_t> rebuilds;
    for (int length : {2, 6}) {
        SCOPED_TRACE(length);
        for (int i = 1; i <= length; ++i) {
            const std::string name = "c" + std::to_string(i);
            const std::string next = "c" + std::to_string(i + 1);
            VLUnit* unit = Running(name);
            GiveScript(unit, name + ".lua",
                       i < length ? "  VLUnitFactory.Include('" + next + ".vlx', '" + name + "')\n" : "");
            ASSERT_EQ(core_->SaveFile(Engine(name + ".vlx"), 0, 1), 0);
            unit->Release();
        }
        const std::size_t before = factory->RootRebuildCount();
        LoadMainWhoseStarterIncludes("c1.vlx");
        rebuilds.push_back(factory->RootRebuildCount() - before);
        VLUnit* above = Named("Starter");
        ASSERT_NE(above, nullptr);
        for (int i = 1; i <= length; ++i) {
            VLUnit* unit = Named("c" + std::to_string(i));
            ASSERT_NE(unit, nullptr) << i;
            EXPECT_EQ(unit->GetParent(), above->GetIndex()) << i;
            EXPECT_TRUE(unit->IsActive()) << i;
            above = unit;
        }
        factory->Release(2);
        factory->Init(2);
        vlx::VLSerialize::Instance()->ResetFileList();
        vlx::VLSerialize::Instance()->GetVLXEntry(0)->directory = Engine("");
    }
    EXPECT_EQ(rebuilds[0], rebuilds[1]);
}

// A later round of includes leaves the units of the rounds before as they
// run: the starter's image keeps the values it was loaded with, not those its
// OnInit set, as after a load without includes, and a save of its file (which
// writes images) writes the loaded ones.
TEST_F(IncludeTest, ALaterRoundLeavesTheImagesOfTheUnitsBefore)
{
    LoadMainWhoseStarterRuns("  self.Name = 'Renamed'\n"
                             "  VLUnitFactory.Include('second.vlx', 'Renamed')\n");
    VLUnit* starter = Named("Renamed");
    VLUnit* b = Named("B");
    ASSERT_TRUE(starter && b);
    EXPECT_EQ(b->GetParent(), starter->GetIndex());
    ASSERT_EQ(core_->SaveFile(Engine("resaved.vlx"), 0, 1), 0);
    const std::string saved = dir_.Read("resaved.vlx");
    EXPECT_NE(saved.find("Starter"), std::string::npos);
    EXPECT_EQ(saved.find("Renamed"), std::string::npos);
}

// In a checked load, a unit of a later round whose Children list names a unit
// of an earlier round that has its parent already loses it, with the log line
// naming that unit, as a check of the whole table would have it; the unit
// keeps its parent.
TEST_F(IncludeTest, ACheckedRoundRefusesAnEarlierUnitThatHasAParent)
{
    VLUnit* a = Running("A");
    VLUnit* a2 = Running("A2");
    const std::string children = "Children";
    a->SetAttributeByName(&children, std::to_string(a2->GetIndex()).c_str());
    GiveScript(a, "a.lua", "  VLUnitFactory.Include('lister.vlx')\n");
    const vlx::u64 listed = a2->Uid();
    ASSERT_EQ(core_->SaveFile(Engine("chained.vlx"), 0, 1), 0);
    a->Release();
    ASSERT_EQ(factory->Units().Count(), 0);
    dir_.Write("lister.vlx", WholeProject({{"L", {}, 0, {listed}}}));

    core_->SetEditorMode(true);
    s_lines.clear();
    LoadMainWhoseStarterIncludes("chained.vlx");
    core_->SetEditorMode(false);
    a = Named("A");
    a2 = Named("A2");
    VLUnit* lister = Named("L");
    ASSERT_TRUE(a && a2 && lister);
    EXPECT_EQ(a2->GetParent(), a->GetIndex());
    EXPECT_EQ(lister->GetChildren()->Count(), 0);
    EXPECT_TRUE(LogHas("Unit Unit.A2 has more than one parent, but has recovered from this error. Consider saving "
                       "the project to fix this problem."));
}

// A unit of an included file whose OnInit closes the unit the file goes
// under, while that unit's own script is still running the include: the
// parent takes no more of the file, so the rest stays open where it was
// instead of closing with it.
TEST_F(IncludeTest, AParentClosedByAnIncludedUnitTakesNoMoreOfTheFile)
{
    VLUnit* x = Running("X");
    VLUnit* y = Running("Y");
    const std::string script = "Script";
    x->SetAttributeByName(&script, "closer.lua");
    ASSERT_EQ(core_->SaveFile(Engine("pair.vlx"), 0, 1), 0);
    x->Release();
    y->Release();
    dir_.Write("closer.lua", "function OnInit()\n"
                             "  VLLua.LoadLibrary('VLUnitFactory')\n"
                             "  VLUnitFactory.CloseUnit(VLUnitFactory.GetUnit('Holder'))\n"
                             "end");
    dir_.Write("holder.lua", "function OnInit()\n"
                             "  VLLua.LoadLibrary('VLUnitFactory')\n"
                             "  VLLua.LoadLibrary('VLCore')\n"
                             "  VLUnitFactory.Include([[" + Engine("pair.vlx") + "]], 'Holder')\n"
                             "  VLCore.EndLoad()\n"
                             "end");

    VLUnit* holder = nullptr;
    ASSERT_EQ(factory->CreateUnitOfClass(factory->FindClassByName("Unit"), &holder, 0x2, -1, 0), 0);
    const std::string name = "Name";
    holder->SetAttributeByName(&name, "Holder");
    holder->SetAttributeByName(&script, Engine("holder.lua").c_str());
    holder->SetParentActive(true);
    holder->UpdateActive();

    EXPECT_EQ(Named("Holder"), nullptr);
    VLUnit* left = Named("Y");
    ASSERT_NE(left, nullptr) << "closed with a parent it was never put under";
    EXPECT_EQ(left->GetParent(), -1);
    EXPECT_TRUE(left->IsActive());
}

// Files a script loads one after another beside running units: each load
// settles and starts the units it brings, which are found by name and by UID.
// The running units keep their state, their parents and their places among
// the roots, and are still updated; one a script switched off stays off. The
// roots are as a rebuild of the whole table makes them, and once they are in
// unit-table order no later load rebuilds them whole.
TEST_F(IncludeTest, AScriptsLoadsLeaveTheRunningUnitsAsTheyRun)
{
    dir_.Write("counter.lua", "function OnUpdate()\n"
                              "  seen = seen or {}\n"
                              "  seen[self.Name] = (seen[self.Name] or 0) + 1\n"
                              "end");
    dir_.Write("two.vlx", WholeProject({{"N2", {}}}));
    dir_.Write("three.vlx", WholeProject({{"N3", {}}}));
    VLUnit* p = Running("P");
    VLUnit* c = Running("C");
    VLUnit* off = Running("Off");
    VLUnit* r = Running("R");
    ASSERT_EQ(c->SetParent(p->GetIndex()), 0);
    const std::string script = "Script";
    for (VLUnit* unit : {p, c, r}) unit->SetAttributeByName(&script, Engine("counter.lua").c_str());
    off->SetEnabled(false);

    LoadFromScript("first.vlx");
    const std::size_t rebuilds = factory->RootRebuildCount();
    LoadFromScript("two.vlx");
    LoadFromScript("three.vlx");
    EXPECT_EQ(factory->RootRebuildCount(), rebuilds);

    EXPECT_TRUE(p->IsActive());
    EXPECT_TRUE(c->IsActive());
    EXPECT_TRUE(r->IsActive());
    EXPECT_FALSE(off->IsActive());
    EXPECT_EQ(c->GetParent(), p->GetIndex());
    VLUnit* a = Named("A");
    VLUnit* a2 = Named("A2");
    VLUnit* n2 = Named("N2");
    VLUnit* n3 = Named("N3");
    ASSERT_TRUE(a && a2 && n2 && n3);
    for (VLUnit* unit : {a, a2, n2, n3}) {
        EXPECT_TRUE(unit->IsActive()) << *unit->GetName();
        EXPECT_TRUE(FoundByUid(unit)) << *unit->GetName();
    }
    EXPECT_EQ(a2->GetParent(), a->GetIndex());
    std::vector<vlx::s32> roots;
    for (VLUnit* unit : {p, off, r, a, n2, n3}) roots.push_back(unit->GetIndex());
    EXPECT_EQ(RootIndexes(), roots);
    ExpectRootsAsARebuildMakesThem();

    factory->Update(0.02f);
    for (VLUnit* unit : {p, c, r}) {
        lua_State* L = unit->ScriptState();
        ASSERT_NE(L, nullptr) << *unit->GetName();
        lua_getglobal(L, "seen");
        ASSERT_TRUE(lua_istable(L, -1)) << *unit->GetName();
        lua_getfield(L, -1, unit->GetName()->c_str());
        EXPECT_EQ(lua_tointeger(L, -1), 1) << *unit->GetName();
        lua_pop(L, 2);
    }

    // A unit closed leaves the roots out of unit-table order: the next load
    // rebuilds them whole.
    r->Release();
    const std::size_t beforeLoad = factory->RootRebuildCount();
    LoadFromScript("two.vlx");
    EXPECT_GT(factory->RootRebuildCount(), beforeLoad);
    ExpectRootsAsARebuildMakesThem();
}

// A file whose unit lists running units as its children gives the result of
// the whole table: a root it lists becomes its child, and a unit that has a
// parent before it keeps that parent.
TEST_F(IncludeTest, AScriptsLoadListingEarlierUnitsTakesTheWholeTablesResult)
{
    VLUnit* p = Running("P");
    VLUnit* c = Running("C");
    VLUnit* e = Running("E");
    ASSERT_EQ(c->SetParent(p->GetIndex()), 0);
    dir_.Write("two.vlx", WholeProject({{"N2", {}}}));
    dir_.Write("lister.vlx", WholeProject({{"L", {}, 0, {e->Uid(), c->Uid()}}}));
    LoadFromScript("two.vlx");
    const std::size_t rebuilds = factory->RootRebuildCount();

    LoadFromScript("lister.vlx");
    EXPECT_GT(factory->RootRebuildCount(), rebuilds);
    VLUnit* lister = Named("L");
    ASSERT_NE(lister, nullptr);
    EXPECT_EQ(e->GetParent(), lister->GetIndex());
    EXPECT_EQ(e->RootSlot(), -1);
    EXPECT_EQ(c->GetParent(), p->GetIndex());
    for (VLUnit* unit : {p, c, e, lister}) EXPECT_TRUE(unit->IsActive()) << *unit->GetName();
    ExpectRootsAsARebuildMakesThem();
}

// An include queued in one project never loads into the next.
TEST_F(IncludeTest, UnloadingTheProjectForgetsQueuedFiles)
{
    Queue("first.vlx");
    factory->Release(2);
    factory->Init(2);
    core_->EndScriptLoad();
    EXPECT_EQ(Named("A"), nullptr);
    EXPECT_EQ(factory->Units().Count(), 0);
}

} // namespace
