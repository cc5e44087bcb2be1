// Class scripts: what they declare when they run once per unit state, and
// their shared state across the stop of play.
#include <gtest/gtest.h>
#include "UnitScriptFixture.h"

namespace {

using vlxtest::UnitScriptFixture;

class ClassScriptTest : public UnitScriptFixture {};

// A class script runs once in every unit's state, so it declares its
// attributes again for every unit: each keeps its own value.
TEST_F(ClassScriptTest, DynamicAttributesDeclaredAgainKeepTheirOwnValues)
{
    const int enemy = DeclareClass("Enemy", 0x00112233445566ull);
    const std::string declare = "VLLua.LoadLibrary('VLUnitFactory'); F = VLUnitFactory\n"
                                "local enemy = F.GetClass('Enemy') + 1\n"
                                "F.RegisterAttribute(enemy, 'Label', 4, '0000BB01')\n"
                                "F.RegisterAttribute(enemy, 'Speed', 1, '0000BB02')\n";
    lua_State* first = NewScript();
    ASSERT_EQ(Run(first, declare), "");
    lua_State* second = NewScript();
    ASSERT_EQ(Run(second, declare), "");

    vlx::VLUnit* unit = MakeUnit("Boss", std::string(), enemy);
    lua_State* L = StateWithUnit(unit);
    ASSERT_EQ(Run(L, "u.Label = 'boss'; u.Speed = 2.5"), "");
    EXPECT_EQ(Eval(L, "u.Label"), "boss");
    EXPECT_EQ(Eval(L, "u.Speed"), "2.5");
    EXPECT_EQ(Text(unit, "Label"), "boss");
    EXPECT_TRUE(s_reports.empty());
}

// Stopping play brings back the state before play: the shared state of a
// class starts again from its script, forgetting what play changed.
TEST_F(ClassScriptTest, StoppingPlayStartsTheSharedClassStatesAfresh)
{
    WriteFile("enemy.lua", "count = 0; function OnUpdate(dt) count = count + 1 end");
    const int enemy = DeclareClass("Enemy", 0x00112233445566ull, -1, true, "enemy.lua");
    factory->CreateAllClassSharedStates();
    vlx::VLUnit* unit = MakeUnit("A", std::string(), enemy);
    unit->Update(0.1f);
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(enemy, &shared), 0);
    ASSERT_EQ(Eval(shared, "count"), "1");

    factory->Release(1);
    ASSERT_EQ(factory->GetClassData(enemy, &shared), 0);
    EXPECT_EQ(Eval(shared, "count"), "0");
}

} // namespace
