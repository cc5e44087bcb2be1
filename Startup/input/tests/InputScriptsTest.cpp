// The input manager with the engine's own unit factory and Lua scripts:
// units that scripts close while a mouse event is being handed out.
#include <gtest/gtest.h>
#include <string>
#include "input/VLInput.h"
#include "scene/VLGraphic.h"
#include "scripting/tests/UnitScriptFixture.h"
#include "tests/support/FakeCore.h"
#include "tests/support/InputFixtures.h"

namespace {

// Every listener notes its events and its closing on the unit Rec; what it
// closes, and when, goes by its name.
const char* const kListener = R"(
VLLua.LoadLibrary('VLUnitFactory')
VLLua.LoadLibrary('VLInput')
function Note(text) VLUnitFactory.GetUnit('Rec').Note(self.Name .. ':' .. text) end
function OnInit()
  self.Flags_AcceptAllInput = true
  VLInput.RegisterListener(EVENT_MOUSE_MOVE + EVENT_MOUSE_LDOWN + EVENT_MOUSE_LUP)
end
function OnMouseMove()
  Note('move')
  if self.Name == 'Quitter' or self.Name == 'Son' then VLUnitFactory.CloseUnit(self) end
  if self.Name == 'Son' then VLUnitFactory.CloseUnit(VLUnitFactory.GetUnit('Father')) end
end
function OnMouseLDown()
  Note('ldown')
  if self.Name == 'Closer' then VLUnitFactory.CloseUnit(VLUnitFactory.GetUnit('Victim')) end
end
function OnMouseLUp() Note('lup') end
function OnClose() Note('close') end
)";

class InputScriptsTest : public vlxtest::UnitScriptFixture {
protected:
    void SetUp() override
    {
        UnitScriptFixture::SetUp();
        input = vlx::VLInput::Instance();
        ASSERT_NE(input, nullptr);
        screen.mode.width = 640;
        screen.mode.height = 480;
        vlx::VLGraphic::Instance()->SetDefaultViewport(vlx::VLRect4{0, 0, 640, 480});
        MakeUnit("Rec", "seen = '' function Note(text) seen = seen .. text .. ';' end");
        WriteFile("listener.lua", kListener);
        lua_State* L = NewScript();
        ASSERT_EQ(Run(L, "VLLua.LoadLibrary('VLUnitFactory')\n"
                         "function Make(name, parent)\n"
                         "  local u = VLUnitFactory.CreateUnit('Unit')\n"
                         "  u.Name = name\n"
                         "  if parent then u.Parent = VLUnitFactory.GetUnit(parent) end\n"
                         "  u.Script = 'listener.lua'\n"
                         "end\n"),
                  "");
        maker = L;
    }

    void TearDown() override
    {
        input->Release(2);
        UnitScriptFixture::TearDown();
    }

    void Make(const std::string& name, const std::string& parent = std::string())
    {
        ASSERT_EQ(Run(maker, "Make('" + name + "'" + (parent.empty() ? "" : ", '" + parent + "'") + ")"), "");
    }

    // One move with a left click at (10, 10), the devices answered by fakes.
    void MoveAndClick()
    {
        vlxtest::FakeCore devices;
        devices.SetActivation(1);
        for (vlx::IVLUnknown* provider : std::initializer_list<vlx::IVLUnknown*>{&device, &screen, &graphic, core_})
            devices.Add(provider);
        device.mouse = vlx::VLMouseState();
        device.mouse.x = device.mouse.y = 10;
        device.mouse.dx = 1;
        device.mouse.leftDown = device.mouse.leftUp = 1;
        device.mouseFresh = true;
        input->Update(0.0f);
    }

    std::string Seen()
    {
        vlx::IVLUnit* rec = nullptr;
        factory->FindUnit("Rec", nullptr, &rec);
        return rec ? Eval(vlx::VLUnit::Of(rec)->ScriptState(), "seen") : "no Rec";
    }

    vlx::VLInput* input = nullptr;
    lua_State* maker = nullptr;
    vlxtest::FakeInputDevice device;
    vlxtest::FakeScreen screen;
    vlxtest::FakeGraphic graphic;
};

// A unit closed in its own OnMouseMove, or by an earlier listener's
// OnMouseLDown, or by its child's call, hears nothing more of the dispatch,
// and its OnClose comes as it closes, not after the dispatch.
TEST_F(InputScriptsTest, AUnitClosedDuringTheMouseDispatchHearsNothingMore)
{
    for (const char* name : {"Closer", "Victim", "Quitter", "Father"}) Make(name);
    Make("Son", "Father");
    MoveAndClick();
    EXPECT_EQ(Seen(), "Closer:move;Closer:ldown;Victim:close;Closer:lup;"
                      "Quitter:move;Quitter:close;"
                      "Son:move;Son:close;Father:close;");
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
    for (const char* name : {"Victim", "Quitter", "Father", "Son"}) {
        vlx::IVLUnit* unit = nullptr;
        EXPECT_NE(factory->FindUnit(name, nullptr, &unit), 0) << name;
    }
}

} // namespace
