/*
 * Pins the host's fixed orders against a started core. It checks the exact dynamic type of each
 * registered manager and the name and parent of every built-in unit class. It also checks that the
 * input manager reads the draw index that a unit was given. Later code leans on these orders:
 * class indexes in files and scripts depend on the class order.
 */
#include <gtest/gtest.h>
#include <string>
#include <typeinfo>
#include <utility>
#include "core/VLCPU.h"
#include "core/VLConfig.h"
#include "core/VLCore.h"
#include "core/VLIniFileFactory.h"
#include "core/VLLog.h"
#include "core/VLModules.h"
#include "core/VLProperties.h"
#include "core/VLRandom.h"
#include "core/VLThreadFactory.h"
#include "core/VLTimer.h"
#include "files/VLFile.h"
#include "files/VLSerialize.h"
#include "gui/VLGUI.h"
#include "input/VLInput.h"
#include "resources/VLImageUtils.h"
#include "resources/VLResources.h"
#include "scene/VLGraphic.h"
#include "scene/VLSceneManager.h"
#include "scripting/VLLua.h"
#include "sound/VLSoundManager.h"
#include "support/CoreFixture.h"
#include "units/SUnitClassEntry.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"

using namespace vlx;

namespace {

// Adds nothing to CoreFixture; StartCore is called inside each test.
class HostManagersTest : public vlxtest::CoreFixture {};

TEST_F(HostManagersTest, ManagersAreRegisteredInTheirFixedOrder)
{
    StartCore();
    const std::vector<const std::type_info*> expected = {
        &typeid(VLFile),          &typeid(VLLog),          &typeid(VLConfig),         &typeid(VLSerialize),
        &typeid(VLProperties),    &typeid(VLTimer),        &typeid(VLResources),      &typeid(VLModules),
        &typeid(VLLua),           &typeid(VLInput),        &typeid(VLSceneManager),   &typeid(VLCPU),
        &typeid(VLThreadFactory), &typeid(VLUnitFactory),  &typeid(VLRandom),         &typeid(VLIniFileFactory),
        &typeid(VLSoundManager),  &typeid(VLImageUtils),   &typeid(VLGraphic),        &typeid(VLGUI),
    };
    const auto& managers = core_->GetManagers();
    // The sizes are asserted first, so a length mismatch stops the test before the loop compares
    // misaligned indexes.
    ASSERT_EQ(managers.size(), expected.size());
    // typeid of the dereferenced pointer gives the object's most-derived type when the manager
    // class is polymorphic, so a subclass would not match its base here.
    for (size_t i = 0; i < managers.size(); ++i) EXPECT_EQ(typeid(*managers[i]), *expected[i]) << i;
}

// The host declares its classes in a fixed order, each under its parent:
// class indexes in files and scripts rest on it.
TEST_F(HostManagersTest, BuiltInClassesAreDeclaredInTheirFixedOrder)
{
    StartCore();
    VLUnitFactory* factory = VLUnitFactory::Instance();
    ASSERT_NE(factory, nullptr);
    // Stage 2 init is what declares the unit classes, which are checked below.
    factory->Init(2);
    // Each pair is a class name and its parent's name; nullptr marks the one root class.
    const std::pair<const char*, const char*> expected[] = {
        {"Unit", nullptr},          {"Unit3D", "Unit"},         {"Display3D", "Unit3D"},
        {"Camera", "Unit3D"},       {"Mesh", "Display3D"},      {"Unit2D", "Unit"},
        {"Display2D", "Unit2D"},    {"Sprite", "Display2D"},    {"Embeddable", "Sprite"},
        {"Rect", "Display2D"},      {"Cursor", "Sprite"},       {"Fader", "Rect"},
        {"Light", "Unit3D"},        {"Sound", "Unit"},          {"GUIButton", "Sprite"},
        {"GUIFont", "Sprite"},      {"GUIText", "Display2D"},   {"GUIUnicodeText", "Embeddable"},
        {"Area", "Unit2D"},         {"Node3D", "Unit3D"},       {"Node2D", "Unit2D"},
        {"Timer", "Unit"},          {"Layer", "Unit"},          {"ParticleEmitter", "Display3D"},
        {"Fog", "Unit"},            {"Mirror", "Display3D"},    {"Shadow", "Unit"},
        {"SoundEffect", "Unit"},    {"RenderTarget", "Embeddable"}, {"Shader", "Unit"},
        {"CollisionGroup", "Unit"}, {"ShadowSpot", "Unit"},     {"PSBlender", "Display2D"},
        {"Decal", "Unit3D"},
    };
    // 34 entries; the built-in count must match exactly, while the total may exceed it with other
    // declared classes.
    const int count = static_cast<int>(sizeof expected / sizeof expected[0]);
    EXPECT_EQ(factory->GetBuiltinClassCount(), count);
    ASSERT_GE(factory->GetClassCount(), count);
    for (int i = 0; i < count; ++i) {
        const SUnitClassEntry* cls = factory->GetClass(i);
        ASSERT_NE(cls, nullptr) << i;
        EXPECT_EQ(cls->name, expected[i].first) << i;
        // For the root class, GetClass on its parent index is expected to give null, compared here
        // as "none".
        const SUnitClassEntry* parent = factory->GetClass(cls->parentIndex);
        EXPECT_EQ(parent ? parent->name : std::string("none"), expected[i].second ? expected[i].second : "none")
            << cls->name;
        // A parent is always declared before its children.
        EXPECT_LT(cls->parentIndex, i) << cls->name;
    }
    factory->Release(3);
}

// The input manager orders the units under the mouse by where the render
// pass last drew them: the draw index each unit keeps.
TEST_F(HostManagersTest, TheInputManagerReadsTheDrawIndexTheRenderPassGave)
{
    StartCore();
    // The unit classes are declared with an empty project.
    core_->Init(2);
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLInput* input = VLInput::Instance();
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(input, nullptr);
    IVLUnit* face = nullptr;
    // 0 means the unit was created, and face is only used after that check.
    ASSERT_EQ(factory->CreateUnit(factory->FindClassByName("Unit"), &face), 0);
    VLUnit* unit = VLUnit::Of(face);
    ASSERT_NE(unit, nullptr);
    // -1 before any draw index has been set on the unit; after SetDrawIndex, the input manager
    // reads the new value straight from the unit.
    EXPECT_EQ(input->DrawIndexOf(unit), -1);
    unit->SetDrawIndex(7);
    EXPECT_EQ(input->DrawIndexOf(unit), 7);
}

} // namespace
