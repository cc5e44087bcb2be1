// Engine work that runs a script and goes on afterwards: the script closes
// units, declares classes and attributes, or unloads files, and the work
// stops or goes on with what is still there.
#include <gtest/gtest.h>
#include <string>
#include "core/VLCore.h"
#include "files/VLSerialize.h"
#include "UnitScriptFixture.h"

namespace {

using vlxtest::UnitScriptFixture;

class HeldUnitsTest : public UnitScriptFixture {
protected:
    lua_State* Script()
    {
        lua_State* L = NewScript();
        EXPECT_EQ(Run(L, "VLLua.LoadLibrary('VLUnitFactory'); F = VLUnitFactory"), "");
        return L;
    }
    void Push(lua_State* L, const char* name, vlx::VLUnit* unit)
    {
        lua->PushUnit(L, unit->GetIndex());
        lua_setglobal(L, name);
    }
    // A run-time unit whose initial state (what copies are made from) holds
    // its name, its script and, when given, its parent.
    vlx::VLUnit* RunTimeUnit(const std::string& name, const std::string& script, vlx::VLUnit* parent = nullptr)
    {
        vlx::IVLUnit* made = nullptr;
        factory->CreateUnit(unitClass, &made);
        vlx::VLUnit* unit = vlx::VLUnit::Of(made);
        if (!unit) return nullptr;
        Set(unit, "Name", name);
        Set(unit, "Script", script);
        if (parent) unit->SetParent(parent->GetIndex());
        factory->TakeUnitImage(unit, true, nullptr);
        return unit;
    }
    // What the units of the class "Noted" wrote into their shared state.
    std::string Notes(int notedClass)
    {
        lua_State* shared = nullptr;
        if (factory->GetClassData(notedClass, &shared) != 0) return "no state";
        return Eval(shared, "notes");
    }
    // A class whose units share one state: they note their events there,
    // and run `onInit` in their "OnInit" once a unit named "Go" exists.
    int NotedClass(const std::string& onInit)
    {
        WriteFile("noted.lua", "VLLua.LoadLibrary('VLUnitFactory'); F = VLUnitFactory\n"
                               "notes = notes or ''\n"
                               "function OnInit()\n"
                               "  notes = notes .. 'init ' .. self.Name .. ';'\n"
                               "  if F.DoesUnitExist('Go') then " +
                                   onInit +
                                   " end\n"
                                   "end\n"
                                   "function OnClose() notes = notes .. 'close ' .. self.Name .. ';' end\n");
        const int noted = DeclareClass("Noted", 0x00AE0001ull, -1, true, "noted.lua");
        factory->CreateAllClassSharedStates();
        return noted;
    }
};

// A copy's script closes the unit it is copied from: the copy is made
// whole, under the parent its source had when the copy was asked for.
TEST_F(HeldUnitsTest, ACopyWhoseScriptClosesItsSourceStaysWhereTheSourceStood)
{
    WriteFile("bullet.lua", "VLLua.LoadLibrary('VLUnitFactory')\n"
                            "function OnInit()\n"
                            "  local source = VLUnitFactory.GetUnit('Bullet')\n"
                            "  if source.Index ~= self.Index then VLUnitFactory.CloseUnit(source) end\n"
                            "end\n");
    vlx::VLUnit* gun = MakeUnit("Gun");
    ASSERT_NE(RunTimeUnit("Bullet", "bullet.lua", gun), nullptr);
    lua_State* L = Script();
    ASSERT_EQ(Run(L, "c = F.CopyUnit(F.GetUnit('Bullet'))"), "");
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
    EXPECT_EQ(Eval(L, "F.DoesUnitExist('Bullet')"), "false");
    const int copyIndex = std::stoi(Eval(L, "c.Index"));
    vlx::VLUnit* copy = factory->GetUnitObject(copyIndex);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetParent(), gun->GetIndex());
    EXPECT_EQ(Text(gun, "Children"), std::to_string(copyIndex));
    EXPECT_TRUE(copy->IsActive());
    EXPECT_EQ(Text(copy, "Script"), "bullet.lua");
}

// Each copy of a unit whose script declares a class grows the class table
// while the copy's attributes are being restored.
TEST_F(HeldUnitsTest, CopiesWhoseScriptsDeclareClassesAreRestoredWhole)
{
    WriteFile("spark.lua", "VLLua.LoadLibrary('VLUnitFactory')\n"
                           "VLUnitFactory.RegisterClass('Spark', 'Unit', '00ab0001')\n");
    vlx::VLUnit* bullet = RunTimeUnit("Bullet", "spark.lua");
    ASSERT_NE(bullet, nullptr);
    lua_State* L = Script();
    ASSERT_EQ(Run(L, "F.GetUnit('Bullet').Flags_Visible = false"), "");
    factory->TakeUnitImage(bullet, true, nullptr);
    const int before = factory->GetClassCount();
    ASSERT_EQ(Run(L, "copies = {}\n"
                     "for i = 1, 40 do copies[i] = F.CopyUnit(F.GetUnit('Bullet')) end"),
              "");
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
    EXPECT_EQ(factory->GetClassCount(), before + 40);
    for (int i = 1; i <= 40; ++i) {
        const std::string copy = "copies[" + std::to_string(i) + "]";
        EXPECT_EQ(Eval(L, copy + ".Script .. ' ' .. tostring(" + copy + ".Flags_Visible)"), "spark.lua false") << i;
    }
}

// A Parent write switches the unit on, and its "OnInit" declares an
// attribute of the unit's own class while the write still holds the class's
// Parent attribute.
TEST_F(HeldUnitsTest, AParentWriteWhoseCallbackDeclaresAnAttributeOfTheClassEnds)
{
    const int kid = DeclareClass("Kid", 0x00AE0002ull);
    vlx::VLUnit* holder = MakeUnit("Holder");
    vlx::VLUnit* child = MakeUnit("Child",
                                  "VLLua.LoadLibrary('VLUnitFactory'); F = VLUnitFactory\n"
                                  "function OnInit()\n"
                                  "  if F.DoesUnitExist('Go') then\n"
                                  "    F.RegisterAttribute(F.GetClass('Kid') + 1, 'Speed', 1, '0000CC01')\n"
                                  "  end\n"
                                  "end\n",
                                  kid);
    vlx::VLUnit* parent = MakeUnit("Parent");
    Set(holder, "Children", std::to_string(child->GetIndex()));
    holder->SetEnabled(false);
    ASSERT_FALSE(child->IsActive());
    MakeUnit("Go");
    lua_State* L = Script();
    Push(L, "child", child);
    Push(L, "parent", parent);
    const int before = static_cast<int>(factory->GetClass(kid)->attributes.size());
    ASSERT_EQ(Run(L, "child.Parent = parent"), "");
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
    EXPECT_TRUE(child->IsActive());
    EXPECT_EQ(child->GetParent(), parent->GetIndex());
    EXPECT_EQ(static_cast<int>(factory->GetClass(kid)->attributes.size()), before + 1);
}

// The first new child's "OnInit" closes the unit whose Children list is
// being written: the other children close with it, unstarted.
TEST_F(HeldUnitsTest, AChildThatClosesItsNewParentEndsTheChildrenWrite)
{
    const int noted = NotedClass("F.CloseUnit(F.GetUnit('Top'))");
    vlx::VLUnit* holder = MakeUnit("Holder");
    vlx::VLUnit* first = MakeUnit("First", std::string(), noted);
    vlx::VLUnit* second = MakeUnit("Second", std::string(), noted);
    const std::string children = std::to_string(first->GetIndex()) + "|" + std::to_string(second->GetIndex());
    Set(holder, "Children", children);
    holder->SetEnabled(false);
    MakeUnit("Go");
    vlx::IVLUnit* made = nullptr;
    ASSERT_EQ(factory->CreateUnit(unitClass, &made), 0);
    vlx::VLUnit* top = vlx::VLUnit::Of(made);
    Set(top, "Name", "Top");
    const int topIndex = top->GetIndex();
    const int firstIndex = first->GetIndex();
    const int secondIndex = second->GetIndex();
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(noted, &shared), 0);
    ASSERT_EQ(Run(shared, "notes = ''"), "");
    Set(top, "Children", children);
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
    EXPECT_EQ(factory->GetUnitObject(topIndex), nullptr);
    EXPECT_EQ(factory->GetUnitObject(firstIndex), nullptr);
    EXPECT_EQ(factory->GetUnitObject(secondIndex), nullptr);
    EXPECT_EQ(Notes(noted), "init First;close First;");
}

// A unit's "OnClose" unloads another file while its own file unloads: each
// file loses its own units and its own entry, and a later file keeps both.
TEST_F(HeldUnitsTest, AnUnloadInsideAnUnloadFollowsEachFile)
{
    vlx::VLSerialize* serialize = vlx::VLSerialize::Instance();
    for (const char* name : {"b", "a", "c"}) {
        vlx::VLUnit* unit = MakeUnit(std::string("In_") + name);
        if (std::string(name) == "a") {
            WriteFile("a.lua", "VLLua.LoadLibrary('VLUnitFactory')\n"
                               "function OnClose()\n"
                               "  if VLUnitFactory.DoesUnitExist('In_b') then VLUnitFactory.UnloadVLX('b.vlx') end\n"
                               "end\n");
            Set(unit, "Script", "a.lua");
        }
        ASSERT_EQ(core_->SaveFile(EngineDir() + name + ".vlx", 0, 1), 0);
        unit->Release();
        serialize->ResetFileList();
        serialize->GetVLXEntry(0)->directory = EngineDir();
    }
    lua_State* L = Script();
    ASSERT_EQ(Run(L, "F.LoadVLX('b.vlx') F.LoadVLX('a.vlx') F.LoadVLX('c.vlx')"), "");
    factory->ProcessIncludes();
    factory->RebuildRoots();
    factory->EnableRoots();
    ASSERT_EQ(serialize->GetVLXCount(), 4);
    ASSERT_EQ(Eval(L, "F.GetUnit('In_c').Vlx"), "c");
    s_reports.clear();
    ASSERT_EQ(Run(L, "F.UnloadVLX('a.vlx')"), "");
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
    EXPECT_EQ(Eval(L, "F.DoesUnitExist('In_a')"), "false");
    EXPECT_EQ(Eval(L, "F.DoesUnitExist('In_b')"), "false");
    EXPECT_EQ(Eval(L, "F.DoesUnitExist('In_c')"), "true");
    ASSERT_EQ(serialize->GetVLXCount(), 2);
    EXPECT_EQ(Eval(L, "F.GetUnit('In_c').Vlx"), "c");
}

} // namespace
