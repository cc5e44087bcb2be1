// Main projects read by a real core on the stand-in device and run for a few
// frames: what unit scripts do to the root table at the load and in their
// frames, and what the units of a shared script state hear when the project
// unloads.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>
#include "core/VLCore.h"
#include "tests/support/CoreFixture.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"

namespace {

using vlx::VLUnit;
using vlx::VLUnitFactory;

struct ScriptedUnit {
    std::string name;
    std::string script;
};

// An xvlx main file of units of the class "Unit"; with a class script, the
// class shares one script state among its units.
std::string ScriptedProject(const std::vector<ScriptedUnit>& units, const std::string& classScript = std::string())
{
    std::ostringstream out;
    out << "<XVLXHeader ID=\"004B4D004C460046\" Version=\"65543\" />\n"
        << "<Properties Version=\"65537\" Number=\"0\">\n</Properties>\n"
        << "<Modules Version=\"65536\" NbModules=\"0\">\n</Modules>\n"
        << "<Units Version=\"131075\" NbUnits=\"" << units.size() << "\" NbClasses=\"1\">\n"
        << "    <Classes>\n"
        << "        <C0 Name=\"Unit\" UID=\"003D29C14B38FBC8\" NbAttrs=\"3\" Script=\"" << classScript
        << "\" ShareLua=\"" << (classScript.empty() ? 0 : 1) << "\" Parent=\"-1\">\n"
        << "            <Attr>\n"
        << "                <Name UID=\"00200979E573C234\" />\n"
        << "                <Enabled UID=\"00183357A5F94083\" />\n"
        << "                <Script UID=\"00062A2EB2239439\" />\n"
        << "            </Attr>\n"
        << "        </C0>\n"
        << "    </Classes>\n";
    for (std::size_t i = 0; i < units.size(); ++i) {
        out << "    <U" << i << " cl=\"0\">\n"
            << "        <Name v=\"" << units[i].name << "\" />\n"
            << "        <Enabled v0=\"1\" />\n"
            << "        <Script v=\"" << units[i].script << "\" />\n"
            << "    </U" << i << ">\n";
    }
    out << "</Units>\n";
    return out.str();
}

class UnitProjectRunTest : public vlxtest::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        InstallTestModules("device");
        StartCore();
    }

    void Frames(int count)
    {
        bool keep = true;
        for (int i = 0; i < count; ++i) ASSERT_EQ(core_->Update(&keep), 0);
    }

    // The names of the root units, in root-table order and in unit-table order.
    static std::pair<std::string, std::string> RootOrders()
    {
        VLUnitFactory* factory = VLUnitFactory::Instance();
        std::string roots;
        for (vlx::s32 slot = factory->Roots().Head(); slot != -1; slot = factory->Roots().NextOf(slot))
            roots += *factory->Roots().At(slot)->GetName() + " ";
        std::string table;
        for (vlx::s32 slot = factory->Units().Head(); slot != -1; slot = factory->Units().NextOf(slot)) {
            VLUnit* unit = factory->Units().At(slot);
            if (unit->RootSlot() != -1) table += *unit->GetName() + " ";
        }
        return {roots, table};
    }

    std::string FileText(const std::string& name) const
    {
        std::ifstream in(dir_.File(name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// A script that switches a root off and on and then makes a unit leaves the
// roots in unit-table order, so the next frame updates them in that order:
// in OnInit during the main load as in OnUpdate. The roots after the one
// whose script did so still start with the load.
TEST_F(UnitProjectRunTest, ScriptsThatSwitchARootThenMakeAUnitLeaveTheRootsInTableOrder)
{
    const std::string make = "local F = VLUnitFactory\n"
                             "local a = F.CreateUnit('Unit') a.Name = '%1'\n"
                             "local b = F.CreateUnit('Unit') b.Name = '%2'\n"
                             "a.Enabled = false a.Enabled = true\n"
                             "local c = F.CreateUnit('Unit') c.Name = '%3'\n";
    auto Make = [&](const std::string& a, const std::string& b, const std::string& c) {
        std::string code = make;
        code.replace(code.find("%1"), 2, a);
        code.replace(code.find("%2"), 2, b);
        code.replace(code.find("%3"), 2, c);
        return code;
    };
    dir_.Write("starter.lua", "VLLua.LoadLibrary('VLUnitFactory')\nfunction OnInit()\n" + Make("A", "B", "C") + "end\n");
    dir_.Write("ticker.lua", "VLLua.LoadLibrary('VLUnitFactory')\nlocal done = false\nfunction OnUpdate()\n"
                             "if done then return end\ndone = true\n" +
                                 Make("D", "E", "F") + "end\n");
    dir_.Write("main.xvlx", ScriptedProject({{"Starter", "starter.lua"}, {"Ticker", "ticker.lua"}}));
    ASSERT_EQ(core_->LoadProject("main.xvlx", 0), 0);
    // The roots after the starter, whose script rebuilt the root table, start too.
    vlx::IVLUnit* ticker = nullptr;
    VLUnitFactory::Instance()->FindUnit("Ticker", nullptr, &ticker);
    ASSERT_NE(ticker, nullptr);
    EXPECT_TRUE(VLUnit::Of(ticker)->IsActive());
    auto [roots, table] = RootOrders();
    EXPECT_EQ(roots, table);
    EXPECT_NE(table.find("A B C"), std::string::npos) << table;

    core_->SetActivation(1);
    Frames(2);
    std::tie(roots, table) = RootOrders();
    EXPECT_EQ(roots, table);
    EXPECT_NE(table.find("D E F"), std::string::npos) << table;
}

// The units of a class that shares one script state hear "OnClose" once when
// the project unloads, as they leave the running scene: the shared state
// closes before the units are released.
TEST_F(UnitProjectRunTest, UnitsOfASharedStateHearOnCloseOnceAtAnUnload)
{
    dir_.Write("shared.lua", "VLLua.LoadLibrary('io')\n"
                             "local function note(text)\n"
                             "  local f = io.open('heard.txt', 'a') f:write(text, '\\n') f:close()\n"
                             "end\n"
                             "function OnClose() note('close ' .. self.Name) end\n"
                             "function OnClassClose() note('class close') end\n");
    dir_.Write("main.xvlx", ScriptedProject({{"One", ""}, {"Two", ""}}, "shared.lua"));
    ASSERT_EQ(core_->LoadProject("main.xvlx", 0), 0);
    core_->SetActivation(1);
    Frames(1);
    dir_.Write("main.xvlx", ScriptedProject({}));
    ASSERT_EQ(core_->LoadProject("main.xvlx", 0), 0);
    const std::string heard = FileText("heard.txt");
    const std::size_t unload = heard.find("class close\n");
    ASSERT_NE(unload, std::string::npos) << heard;
    for (const char* name : {"One", "Two"}) {
        const std::string line = std::string("close ") + name + "\n";
        int count = 0;
        for (std::size_t at = heard.find(line, unload); at != std::string::npos; at = heard.find(line, at + 1)) ++count;
        EXPECT_EQ(count, 1) << heard;
    }
}

// A unit of a class sharing one script state hears "OnClose" only after its
// "OnInit", and once: not when it first becomes active (the state was there
// before it), nor when it closes after its deactivation.
TEST_F(UnitProjectRunTest, UnitsOfASharedStateHearOnCloseOnlyAfterOnInit)
{
    dir_.Write("shared.lua", "VLLua.LoadLibrary('io')\n"
                             "local function note(text)\n"
                             "  local f = io.open('heard.txt', 'a') f:write(text, '\\n') f:close()\n"
                             "end\n"
                             "function OnInit() note('init ' .. self.Name) end\n"
                             "function OnEnable() note('enable ' .. self.Name) end\n"
                             "function OnDisable() note('disable ' .. self.Name) end\n"
                             "function OnClose() note('close ' .. self.Name) end\n"
                             "function OnClassClose() note('class close') end\n");
    // A unit with a script of its own makes, switches off and closes a run-time unit of the class.
    dir_.Write("boss.lua", "VLLua.LoadLibrary('VLUnitFactory')\n"
                           "local frame, made = 0, nil\n"
                           "function OnUpdate()\n"
                           "  frame = frame + 1\n"
                           "  if frame == 1 then made = VLUnitFactory.CreateUnit('Unit') made.Name = 'Three' end\n"
                           "  if frame == 2 then made.Enabled = false end\n"
                           "  if frame == 3 then VLUnitFactory.CloseUnit(made) end\n"
                           "end\n");
    dir_.Write("main.xvlx", ScriptedProject({{"One", ""}, {"Two", ""}, {"Boss", "boss.lua"}}, "shared.lua"));
    ASSERT_EQ(core_->LoadProject("main.xvlx", 0), 0);
    // Boss, whose own script has none of these events, hears them from the class's state.
    EXPECT_EQ(FileText("heard.txt"), "init One\nenable One\ninit Two\nenable Two\ninit Boss\nenable Boss\n");
    vlx::IVLUnit* one = nullptr;
    VLUnitFactory::Instance()->FindUnit("One", nullptr, &one);
    ASSERT_NE(one, nullptr);
    one->SetEnabled(false);
    one->SetEnabled(true);
    core_->SetActivation(1);
    Frames(4);
    dir_.Write("main.xvlx", ScriptedProject({}));
    ASSERT_EQ(core_->LoadProject("main.xvlx", 0), 0);
    // Every class derived from Unit has a shared state running the script: one
    // "class close" each.
    std::string heard = FileText("heard.txt");
    const std::string classClose = "class close\n";
    const std::size_t first = heard.find(classClose);
    ASSERT_NE(first, std::string::npos) << heard;
    std::size_t end = first;
    while (heard.compare(end, classClose.size(), classClose) == 0) end += classClose.size();
    heard.erase(first + classClose.size(), end - first - classClose.size());
    // The run-time unit is named after its OnInit.
    EXPECT_EQ(heard, "init One\nenable One\ninit Two\nenable Two\ninit Boss\nenable Boss\n"
                     "disable One\nclose One\ninit One\nenable One\n"
                     "init Unit001\nenable Unit001\ndisable Three\nclose Three\n"
                     "class close\ndisable One\nclose One\ndisable Two\nclose Two\ndisable Boss\nclose Boss\n");
}

} // namespace
